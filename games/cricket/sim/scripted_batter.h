// A scripted batter for headless runs of the swipe cricket games: it watches the ball in play
// and swipes as a person does, only through the App's input (touches), never through game
// code. Each delivery it picks a moment to start (by the ball's time left to the hit line), a
// swipe length, direction and duration, all jittered; now and then it reacts late and is still
// swiping when the ball arrives, or its swipe goes wrong (flat or downwards).
//
//   cricket::attachScriptedBatter(app, {}, seed);   // once per App; it survives scene loads
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/app.h"
#include "sim/runner/scripted.h"
#include "sim/runner/sim.h"

namespace cricket {

struct BatterStyle {
    // When the swipe begins: seconds before the ball reaches the hit line.
    double leadMean = 0.45;
    double leadJitter = 0.1;
    // How long the finger stays down.
    double durationMin = 0.08;
    double durationMax = 0.26;
    // Swipe length as a fraction of the screen height; drawn from a triangle peaking at mode.
    double lengthMin = 0.1;
    double lengthMode = 0.34;
    double lengthMax = 0.62;
    // Spread of the direction either side of straight up, degrees.
    double aimSpreadDegrees = 22;
    double lateChance = 0.08;  // reacts so late that the finger is still down at the hit line
    double slipChance = 0.03;  // the swipe goes flat sideways or downwards
};

class ScriptedBatter : public sim::ScriptedPlayer<BatterStyle> {
public:
    int finger = 0;
    int swipes = 0;  // swipes made so far

protected:
    void update() override;

private:
    enum class Phase { Waiting, Watching, Swiping, Done };
    void plan();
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
// client, swiping differently on each and the same again for the same match seed, and the
// clients' ball results.
sim::GamePlugin battingPlugin(sim::SceneRegistration scenes);

}  // namespace cricket
