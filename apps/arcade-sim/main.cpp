// arcade-sim: plays whole matches headless on the virtual clock and reports what every client
// saw. With --json its last output line is one JSON object.
#include <cstdio>
#include <string_view>
#include <vector>

#include "apps/arcade-sim/sim.h"
#include "games/cricket/sim/scripted_batter.h"
#include "scenes/cricket/cricket_scenes.h"

namespace {

// Zandor: its match and challenge scenes, played by a scripted batter swiping through the input.
sim::GamePlugin zandor() {
    sim::GamePlugin plugin;
    plugin.scenes = [](engine::App& app) { scenes::registerCricketScenes(app); };
    plugin.preparePlayer = [](sim::Client& client, const sim::MatchOptions& options, int index) {
        cricket::attachScriptedBatter(client.app(), {}, options.seed * 7919 + index);
    };
    plugin.ballResults = [](sim::Client& client) { return cricket::ballCodes(client.app()); };
    return plugin;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const engine::Result<sim::MatchOptions> options = sim::parseMatchArguments(args);
    if (!options) {
        std::fprintf(stderr, "arcade-sim: %s\n%s", options.error().c_str(), sim::usage().c_str());
        return 2;
    }
    // Each game registers its scenes and scripted player here as it lands.
    sim::Runner runner;
    runner.addGame("cricket", zandor());
    const engine::Result<sim::Report> report = runner.run(options.value());
    if (!report) {
        std::fprintf(stderr, "arcade-sim: %s\n", report.error().c_str());
        return 1;
    }
    std::fputs(sim::summary(report.value()).c_str(), stdout);
    if (options.value().json) std::fputs((sim::toJson(report.value()) + "\n").c_str(), stdout);
    return 0;
}
