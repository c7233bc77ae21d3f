// A referee's replay of one innings: a fresh headless client of the game, its match settings
// and the state the match scene was built from restored, then every frame of the log played
// with its own time step and input. What the game sends meanwhile is what the innings really
// scored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "match/referee/innings.h"
#include "match/referee/verdict.h"
#include "sim/runner/sim.h"

namespace sim {

engine::Result<Replayed> replayInnings(const match::InningsLog& log, const GamePlugin& plugin);

// The verdict on a log: confirmed when the replay sent exactly the results the log claims.
match::RefereeVerdict judgeInnings(const match::InningsLog& log, const GamePlugin* plugin);

}  // namespace sim
