// A scripted batter for headless runs of the swipe cricket games: it watches the ball in play
// and swipes as a person does, only through the App's input (touches), never through game
// code. Each delivery it picks a moment, a swipe length, direction and duration, all jittered;
// now and then it reacts late and is still swiping when the ball arrives, or its swipe goes
// wrong (flat or downwards). A batter who reads the field aims between the fielders it sees.
//
//   cricket::attachScriptedBatter(app, {}, seed);   // once per App; it survives scene loads
//   cricket::batterStrategy(strategies, "careful");  // a style by name, for --player
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "sim/runner/scripted.h"
#include "sim/runner/sim.h"

namespace cricket {

struct BatterStyle {
    // When the swipe begins (or, with timesLift, when the finger lifts): seconds before the
    // ball reaches the hit line.
    double leadMean = 0.45;
    double leadJitter = 0.1;
    bool timesLift = false;
    // How long the finger stays down.
    double durationMin = 0.08;
    double durationMax = 0.26;
    // Swipe length as a fraction of the screen height; drawn from a triangle peaking at mode.
    double lengthMin = 0.1;
    double lengthMode = 0.34;
    double lengthMax = 0.62;
    // Where it aims, degrees right of straight up, and the spread either side.
    double aimDegrees = 0;
    double aimSpreadDegrees = 22;
    // Aims into the widest gap between the fielders, within this many degrees of straight
    // down the ground; 0: it does not look at them.
    double gapAimLimitDegrees = 0;
    double loftDegrees = 30;   // the lift it expects of its shots, which turns them straighter
    double lateChance = 0.08;  // reacts so late that the finger is still down at the hit line
    double slipChance = 0.03;  // the swipe goes flat sideways or downwards
    bool idle = false;         // never touches the screen
    bool anything = false;     // any swipe, any length, at any moment of the flight
};

// A game's two skilled styles; the other strategies are made from the careful one.
struct BatterStrategies {
    BatterStyle careful;
    BatterStyle casual;
};

// The careful batter lifts in the good-timing window, swipes about `length` screen heights and
// aims between the fielders within `gapAimLimitDegrees` of straight; the casual one makes the
// same swipe with a person's reaction jitter, aimed anywhere ahead.
BatterStrategies batterStrategiesFor(double length, double gapAimLimitDegrees);

// The style named `name`: "careful", "casual", "random", "idle", or one repeated input
// "swipe:LENGTH:DEGREES:LIFT" (screen heights, degrees right of straight up, seconds before
// the ball reaches the hit line that the finger lifts), played with the careful hand.
std::optional<BatterStyle> batterStrategy(const BatterStrategies& strategies,
                                          std::string_view name);
// The repeated input of a swipe of `length` at `degrees`, lifted `lift` seconds early.
std::string repeatedSwipeName(double length, double degrees, double lift);

class ScriptedBatter : public sim::ScriptedPlayer<BatterStyle> {
public:
    int finger = 0;
    int swipes = 0;  // swipes made so far

protected:
    void update() override;

private:
    enum class Phase { Waiting, Watching, Swiping, Done };
    void plan();
    void planAnything();
    double aim();
    void swipeFrom(double angle, double length);
    void begin();
    void follow();

    Phase phase_ = Phase::Waiting;
    double lead_ = 0;      // seconds before the hit line
    double duration_ = 0;  // seconds
    engine::Vec2 from_{0}, to_{0};
    double startedAt_ = 0;  // scaled seconds
};

// The result codes of the balls played on `app` so far, in order (the runner's ball_results).
std::vector<int> ballCodes(engine::App& app);

// Puts a scripted batter on `app` on an object that survives scene loads.
ScriptedBatter& attachScriptedBatter(engine::App& app, const BatterStyle& style = {},
                                     std::uint64_t seed = 1);

// The runner's plugin for a swipe cricket game with these scenes: a scripted batter on every
// client (the default style, or the strategy --player names), swiping differently on each and
// the same again for the same match seed, and the clients' ball results.
sim::GamePlugin battingPlugin(sim::SceneRegistration scenes, BatterStrategies strategies);

}  // namespace cricket
