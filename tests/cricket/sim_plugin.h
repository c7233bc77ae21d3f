// Whole Zandor matches through the runner, shared by the match tests and the benchmark.
#pragma once

#include "sim/runner/sim.h"

namespace crickettest {

// One whole match of the runner, or the runner's refusal.
engine::Result<sim::Report> playMatch(sim::Mode mode, int players, std::uint64_t seed,
                                      std::vector<int> overs);

}  // namespace crickettest
