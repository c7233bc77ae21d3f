// What the runner needs to play Ovrin: its match and practice scenes, a scripted tapper that
// taps through each client's input, and the clients' ball results. Shared by arcade-sim, the
// Ovrin match tests and the benchmark.
#pragma once

#include "sim/superover/scripted_tapper.h"
#include "scenes/superover/superover_scenes.h"
#include "sim/runner/sim.h"

namespace sim {

GamePlugin superoverPlugin(const scenes::OvrinField& field = {},
                           const superover::TapperStyle& style = {});

}  // namespace sim
