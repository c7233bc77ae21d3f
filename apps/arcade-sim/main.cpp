// arcade-sim: plays whole matches headless on the virtual clock (paced to the wall clock with
// --realtime, against a peer on real time) and reports what every client saw. With --json its
// last output line is one JSON object.
#include <cstdio>
#include <string_view>
#include <vector>

#include "sim/rallyon/rallyon_sim.h"
#include "sim/pogwick/pogwick_plugin.h"
#include "sim/runner/sim.h"
#include "sim/quiz/quiz_plugin.h"
#include "sim/referee/server.h"
#include "sim/superover/superover_plugin.h"
#include "sim/tambola/tambola_sim.h"
#include "sim/zandor/zandor_plugin.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        std::fputs(sim::usage().c_str(), stdout);
        std::fputs(sim::rallyon::usage().c_str(), stdout);
        return 0;
    }
    if (!args.empty() && args.front() == "rallyon") return sim::rallyon::run(args);
    if (!args.empty() && args.front() == "tambola") return sim::tambola::run(args);
    engine::Result<sim::MatchOptions> options = sim::parseMatchArguments(args);
    if (!options) {
        std::fprintf(stderr, "arcade-sim: %s\n%s", options.error().c_str(), sim::usage().c_str());
        return 2;
    }
    // Each game registers its scenes and scripted player here as it lands.
    sim::Runner runner;
    runner.addGame("cricket", sim::zandorPlugin());
    runner.addGame("pogwick", sim::pogwickPlugin());
    runner.addGame("quiz", sim::quizPlugin());
    runner.addGame("superover", sim::superoverPlugin());
    // Staked innings are confirmed by a referee that replays them with the same game code.
    sim::MatchOptions match = options.value();
    std::unique_ptr<sim::RefereeServer> referee;
    const engine::Status refereeReady = sim::useReferee(
        match,
        {{"cricket", sim::zandorPlugin()}, {"pogwick", sim::pogwickPlugin()},
         {"superover", sim::superoverPlugin()}},
        referee);
    if (!refereeReady) {
        std::fprintf(stderr, "arcade-sim: %s\n", refereeReady.error().c_str());
        return 2;
    }
    const engine::Result<sim::Report> report = runner.run(match);
    if (!report) {
        std::fprintf(stderr, "arcade-sim: %s\n", report.error().c_str());
        return 1;
    }
    std::fputs(sim::summary(report.value()).c_str(), stdout);
    if (options.value().json) std::fputs((sim::toJson(report.value()) + "\n").c_str(), stdout);
    return report.value().ended ? 0 : 1;
}
