/*
 * Builds the runner's plugin for Pogwick by starting from the shared batting plugin and adding
 * match play and innings replay typed to this game's match.
 */
#include "sim/pogwick/pogwick_plugin.h"

#include "scenes/pogwick/pogwick_scenes.h"
#include "sim/runner/match_run.h"
#include "sim/runner/replay_run.h"

namespace sim {

cricket::BatterStrategies pogwickBatters() {
    return cricket::batterStrategiesFor(0.3, 25);
}

GamePlugin pogwickPlugin() {
    GamePlugin plugin = cricket::battingPlugin(
        [](engine::App& app) { scenes::registerPogwickScenes(app); }, pogwickBatters());
    plugin.play = playMatchesOf<match::Pogwick>();
    plugin.replay = replayInningsOf<match::Pogwick>();
    return plugin;
}

}  // namespace sim
