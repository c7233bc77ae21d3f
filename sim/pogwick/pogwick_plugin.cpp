#include "sim/pogwick/pogwick_plugin.h"

#include "scenes/pogwick/pogwick_scenes.h"

namespace sim {

cricket::BatterStrategies pogwickBatters() {
    return cricket::batterStrategiesFor(0.3, 25);
}

GamePlugin pogwickPlugin() {
    return cricket::battingPlugin([](engine::App& app) { scenes::registerPogwickScenes(app); },
                                  pogwickBatters());
}

}  // namespace sim
