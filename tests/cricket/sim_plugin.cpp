/*
 * Builds the hooks that let a runner play this game with a scripted batter, then runs one match
 * per call on a fresh runner and passes back its result unchanged.
 */
#include "tests/cricket/sim_plugin.h"

#include "games/cricket/sim/scripted_batter.h"
#include "scenes/cricket/cricket_scenes.h"

namespace crickettest {

sim::GamePlugin zandorPlugin() {
    sim::GamePlugin plugin;
    plugin.scenes = [](engine::App& app) { scenes::registerCricketScenes(app); };
    plugin.preparePlayer = [](sim::Client& client, const sim::MatchOptions& options, int index) {
        // The seed is spread so that neighbouring matches do not share batters: seed 11 gives
        // players 0 and 1 the values 87109 and 87110, seed 12 starts at 95028.
        cricket::attachScriptedBatter(client.app(), {}, options.seed * 7919 + index);
    };
    plugin.ballResults = [](sim::Client& client) { return cricket::ballCodes(client.app()); };
    return plugin;
}

engine::Result<sim::Report> playMatch(sim::Mode mode, int players, std::uint64_t seed,
                                      std::vector<int> overs) {
    sim::Runner runner;
    runner.addGame("cricket", zandorPlugin());
    sim::MatchOptions options;
    options.game = match::findProfile("cricket");
    options.mode = mode;
    options.players = players;
    options.seed = seed;
    options.overs = std::move(overs);
    return runner.run(options);
}

}  // namespace crickettest
