// Whole matches of the two swipe cricket games through the runner, shared by their match tests
// and the benchmark.
#pragma once

#include "sim/runner/sim.h"

namespace crickettest {

// One whole match of the runner, or the runner's refusal; `game` is "cricket" or "pogwick".
engine::Result<sim::Report> playMatch(sim::Mode mode, int players, std::uint64_t seed,
                                      std::vector<int> overs, const char* game = "cricket");

}  // namespace crickettest
