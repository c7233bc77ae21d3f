// What the runner needs to play Pogwick: its match and challenge scenes, the scripted batter of
// the swipe cricket games swiping through each client's input, and the clients' ball results.
#pragma once

#include "sim/runner/sim.h"

namespace sim {

GamePlugin pogwickPlugin();

}  // namespace sim
