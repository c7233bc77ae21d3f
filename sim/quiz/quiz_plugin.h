// What the runner needs to play Mindvale: its match and practice scenes, a scripted answerer on
// each client, the questions each client played, and a question service of its own when the
// run names none (arcade-services' question bank and HTTP front, in the process, on a free
// loopback port, its question window fixed by the run's seed so that a run replays).
#pragma once

#include "sim/runner/sim.h"

namespace sim {

GamePlugin quizPlugin();

}  // namespace sim
