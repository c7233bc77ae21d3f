/*
 * Assembles the Zandor plugin from the shared cricket batting plugin, giving it the scene
 * registration and scripted batters, then setting its play and replay functions for
 * match::Cricket.
 */
#include "sim/zandor/zandor_plugin.h"

#include "scenes/cricket/cricket_scenes.h"
#include "sim/runner/match_run.h"
#include "sim/runner/replay_run.h"

namespace sim {

cricket::BatterStrategies zandorBatters() {
    return cricket::batterStrategiesFor(0.55, 30);
}

GamePlugin zandorPlugin() {
    GamePlugin plugin = cricket::battingPlugin(
        [](engine::App& app) { scenes::registerCricketScenes(app); }, zandorBatters());
    plugin.play = playMatchesOf<match::Cricket>();
    plugin.replay = replayInningsOf<match::Cricket>();
    return plugin;
}

}  // namespace sim
