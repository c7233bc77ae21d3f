#include "sim/zandor/zandor_plugin.h"

#include "scenes/cricket/cricket_scenes.h"

namespace sim {

cricket::BatterStrategies zandorBatters() {
    return cricket::batterStrategiesFor(0.55, 30);
}

GamePlugin zandorPlugin() {
    return cricket::battingPlugin([](engine::App& app) { scenes::registerCricketScenes(app); },
                                  zandorBatters());
}

}  // namespace sim
