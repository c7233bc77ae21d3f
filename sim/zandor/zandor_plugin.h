// What the runner needs to play Zandor: its match and challenge scenes, a scripted batter that
// swipes through each client's input, and the clients' ball results. Shared by arcade-sim, the
// arcade program's headless demo, the cricket match tests and the benchmark.
#pragma once

#include "sim/batting/scripted_batter.h"
#include "sim/runner/sim.h"

namespace sim {

// The batters of the balance runs: the longest swipe the swing table pays for, aimed within
// 30 degrees of straight.
cricket::BatterStrategies zandorBatters();
GamePlugin zandorPlugin();

}  // namespace sim
