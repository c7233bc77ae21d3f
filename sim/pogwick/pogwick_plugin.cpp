#include "sim/pogwick/pogwick_plugin.h"

#include "games/cricket/sim/scripted_batter.h"
#include "scenes/pogwick/pogwick_scenes.h"

namespace sim {

GamePlugin pogwickPlugin() {
    return cricket::battingPlugin([](engine::App& app) { scenes::registerPogwickScenes(app); },
                                  cricket::batterStrategiesFor(0.3));
}

}  // namespace sim
