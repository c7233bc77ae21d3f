// What the runner needs to play Pogwick: its match and challenge scenes, the scripted batter of
// the swipe cricket games swiping through each client's input, and the clients' ball results.
#pragma once

#include "sim/batting/scripted_batter.h"
#include "sim/runner/sim.h"

namespace sim {

// The batters of the balance runs: the longest swipe, aimed within 25 degrees of straight,
// where the pads lie thickest.
cricket::BatterStrategies pogwickBatters();
GamePlugin pogwickPlugin();

}  // namespace sim
