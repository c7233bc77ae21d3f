/*
 * Builds the cricket batting plugin with a callback that registers the cricket scenes.
 */
#include "sim/zandor/zandor_plugin.h"

#include "games/cricket/sim/scripted_batter.h"
#include "scenes/cricket/cricket_scenes.h"

namespace sim {

GamePlugin zandorPlugin() {
    return cricket::battingPlugin([](engine::App& app) { scenes::registerCricketScenes(app); });
}

}  // namespace sim
