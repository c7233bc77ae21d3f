// What the runner needs to play Zandor: its match and challenge scenes, a scripted batter that
// swipes through each client's input, and the clients' ball results. Shared by arcade-sim, the
// arcade program's headless demo, the cricket match tests and the benchmark.
#pragma once

#include "sim/runner/sim.h"

namespace sim {

GamePlugin zandorPlugin();

}  // namespace sim
