#include "sim/zandor/zandor_plugin.h"

#include "games/cricket/sim/scripted_batter.h"
#include "scenes/cricket/cricket_scenes.h"

namespace sim {

GamePlugin zandorPlugin() {
    // Firm swipes reach the lofting rows of the swing table.
    return cricket::battingPlugin([](engine::App& app) { scenes::registerCricketScenes(app); },
                                  cricket::batterStrategiesFor(0.4));
}

}  // namespace sim
