// A scripted tapper for headless runs of Ovrin: it watches the marker and taps as a person
// does, only through the App's input (a click on the play area), never through game code.
// Each ball it picks a target tile (boundaries more often), times its tap for the moment the
// marker stands on it, and misses by a reaction-time jitter that grows with the speed class;
// now and then it hesitates and taps late or not at all. A careful tapper weighs every tile it
// sees by its value and by the chance of landing on it with its own hand.
//
//   superover::attachScriptedTapper(app, {}, seed);   // once per App; it survives scene loads
//   superover::tapperStrategy("careful");               // a style by name, for --player
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "sim/runner/scripted.h"

namespace superover {

class superover_playUI;

struct TapperStyle {
    // Tiles aimed at and how often, by outcome name.
    std::vector<std::pair<std::string, double>> targets{
        {"6", 0.4}, {"4", 0.3}, {"3", 0.1}, {"2", 0.1}, {"1", 0.1}};
    // Spread of the tap around the aimed moment, seconds, by speed class (slow, medium, fast).
    std::array<double, 3> jitter{0.03, 0.045, 0.065};
    // A person taps a little late, the more so the faster the marker, seconds.
    std::array<double, 3> lateBias{0.0, 0.01, 0.02};
    // Chance of missing the window: hesitating into a late tap or no tap at all.
    std::array<double, 3> missChance{0.03, 0.06, 0.12};
    // Seconds a player takes to tap away the ready overlay; past 3 s the timer starts the ball.
    double readyMin = 0.4;
    double readyMax = 3.5;
    // Aims at the tile worth most to it, for its jitter, instead of drawing from `targets`.
    bool weighsTiles = false;
    bool idle = false;       // never taps
    bool anyMoment = false;  // taps at any moment of the sweep
    // Taps this many seconds after the sweep begins, whatever it shows; negative: it aims.
    double fixedDelay = -1;
};

// The style named `name`: "careful", "casual", "random", "idle", or one repeated input:
// "aim:TILE" (always the same tile, with the careful hand) or "tap:SECONDS" (the same moment of
// every sweep).
std::optional<TapperStyle> tapperStrategy(std::string_view name);

class ScriptedTapper : public sim::ScriptedPlayer<TapperStyle> {
public:
    int taps = 0;  // clicks made so far

protected:
    void update() override;

private:
    enum class Phase { Waiting, Ready, Sweep, Done };
    void planReady();
    void planTap();
    std::string chooseTarget(const superover_playUI& play);
    std::string weighTiles(const superover_playUI& play, double spread);
    void click();

    Phase phase_ = Phase::Waiting;
    double tapAt_ = -1;  // scaled seconds; negative: no tap planned
};

// The result codes of the balls played on `app` so far, in order (the runner's ball_results).
std::vector<int> ballCodes(engine::App& app);

// Puts a scripted tapper on `app` on an object that survives scene loads.
ScriptedTapper& attachScriptedTapper(engine::App& app, const TapperStyle& style = {},
                                     std::uint64_t seed = 1);

}  // namespace superover
