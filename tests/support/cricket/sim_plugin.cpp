/*
 * Plays one whole match: both games' plugins are added to a new runner, the game is looked up by
 * name, and the runner's report or refusal is passed back unchanged.
 */
#include "tests/support/cricket/sim_plugin.h"

#include "sim/pogwick/pogwick_plugin.h"
#include "sim/zandor/zandor_plugin.h"

namespace crickettest {

engine::Result<sim::Report> playMatch(sim::Mode mode, int players, std::uint64_t seed,
                                      std::vector<int> overs, const char* game) {
    sim::Runner runner;
    runner.addGame("cricket", sim::zandorPlugin());
    runner.addGame("pogwick", sim::pogwickPlugin());
    sim::MatchOptions options;
    options.game = match::findProfile(game);
    options.mode = mode;
    options.players = players;
    options.seed = seed;
    options.overs = std::move(overs);
    return runner.run(options);
}

}  // namespace crickettest
