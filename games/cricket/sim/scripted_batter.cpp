/*
 * Plays the batting games by itself, through touch input alone. Each frame the update reads the
 * active ball and moves through four phases: it plans a swipe when a ball is thrown, waits until
 * the time left falls to the planned lead, moves the finger, then rests until the ball is no
 * longer marked as thrown. One ball therefore gets at most one swipe. The rest attaches such a
 * batter to an App and hands the runner its ball results.
 */
#include "games/cricket/sim/scripted_batter.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "games/cricket/batting/batting.h"

namespace cricket {
namespace {

constexpr double kRadians = 0.017453292519943295;

// A fresh delivery is on its way and nothing has been decided about it yet.
bool inFlight(const BallFlight& ball) {
    return ball.isBallThrown && !ball.isBallHit && !ball.isMiss;
}

double secondsToHitLine(const BallFlight& ball) {
    const float speed = ball.rb ? ball.rb->velocity().z : 0.0f;
    // A ball that is slow or has no body is timed by its nominal speed, held to at least 1 so the
    // division stays finite. 9 units at speed 18 give 0.5 s; past the line the result is negative,
    // which starts a waiting swipe at once.
    const float along = speed > 0.5f ? speed : std::max(ball.ballSpeed, 1.0f);
    return (ball.reachMaxLimit - ball.transform().position().z) / along;
}

}  // namespace

void ScriptedBatter::update() {
    const BallFlight* ball = BallFlight::Active;
    if (!ball) {
        phase_ = Phase::Waiting;
        return;
    }
    switch (phase_) {
        case Phase::Waiting:
            if (inFlight(*ball)) {
                plan();
                phase_ = Phase::Watching;
            }
            break;
        case Phase::Watching:
            if (!inFlight(*ball)) {
                // The ball was hit or missed before the swipe began, so this delivery gets none.
                phase_ = Phase::Done;
            } else if (secondsToHitLine(*ball) <= lead_) {
                begin();
                phase_ = Phase::Swiping;
            }
            break;
        case Phase::Swiping:
            follow();
            break;
        case Phase::Done:
            if (!ball->isBallThrown) phase_ = Phase::Waiting;
            break;
    }
}

// Fixes the whole swipe in advance from random draws. Adding or reordering draws changes what a
// given seed plays.
void ScriptedBatter::plan() {
    const BatterStyle& s = style;
    const double roll = uniform(0, 1);
    if (roll < s.lateChance) {
        // At most 0.05 s, less than the default shortest swipe of 0.08 s, so the finger is still
        // down when the ball arrives.
        lead_ = uniform(0.0, 0.05);
    } else {
        lead_ = std::max(0.05, std::normal_distribution<double>(s.leadMean, s.leadJitter)(random_));
    }
    duration_ = uniform(s.durationMin, s.durationMax);
    const double width = app().screenWidth();
    const double height = app().screenHeight();
    from_ = {static_cast<float>(width * uniform(0.42, 0.58)),
             static_cast<float>(height * uniform(0.16, 0.28))};
    // The density is 1 at the mode and 0 at both ends, which makes the triangle. On a 1000 pixel
    // screen the defaults give 100 to 620 pixels, most often near 340.
    const double length = height * std::piecewise_linear_distribution<double>(
                                       {s.lengthMin, s.lengthMode, s.lengthMax}, [&](double x) {
                                           return x == s.lengthMode ? 1.0 : 0.0;
                                       })(random_);
    double degrees = std::normal_distribution<double>(0, s.aimSpreadDegrees)(random_);
    if (uniform(0, 1) < s.slipChance) {
        // Half the slips go flat, 80 to 100 degrees to either side; the other half point down,
        // between 150 and 210.
        degrees = uniform(0, 1) < 0.5 ? uniform(80, 100) * (uniform(0, 1) < 0.5 ? -1 : 1)
                                      : 180 + uniform(-30, 30);
    }
    const double angle = degrees * kRadians;
    // Angles count from straight up, hence sine for x and cosine for y. The clamp keeps the end a
    // pixel inside the screen, which can shorten or bend a long swipe.
    to_ = {static_cast<float>(std::clamp(from_.x + length * std::sin(angle), 1.0, width - 1)),
           static_cast<float>(std::clamp(from_.y + length * std::cos(angle), 1.0, height - 1))};
}

void ScriptedBatter::begin() {
    startedAt_ = app().time().time();
    ++swipes;
    engine::input(app()).touchBegin(finger, from_);
}

void ScriptedBatter::follow() {
    const double t = std::min(1.0, (app().time().time() - startedAt_) / duration_);
    // Fingers speed up and then slow down along a flick.
    const float eased = static_cast<float>(0.5 - 0.5 * std::cos(t * 3.141592653589793));
    // A quarter of the way through the time, the finger has covered only about 15 percent of the
    // path; at half time it is at the middle.
    const engine::Vec2 at = from_ + (to_ - from_) * eased;
    engine::Input& input = engine::input(app());
    if (t < 1) {
        input.touchMove(finger, at);
        return;
    }
    // The last step lifts the finger exactly at the planned end, however the frames fall.
    input.touchEnd(finger, to_);
    phase_ = Phase::Done;
}

std::vector<int> ballCodes(engine::App& app) {
    std::vector<int> codes;
    for (const BallResult& ball : ballLog(app).results) codes.push_back(ball.code);
    return codes;
}

ScriptedBatter& attachScriptedBatter(engine::App& app, const BatterStyle& style,
                                     std::uint64_t seed) {
    return sim::attachScripted<ScriptedBatter>(app, "scriptedBatter", style, seed);
}

sim::GamePlugin battingPlugin(sim::SceneRegistration scenes) {
    sim::GamePlugin plugin;
    plugin.scenes = std::move(scenes);
    plugin.preparePlayer = [](sim::Client& client, const sim::MatchOptions& options, int index) {
        // The seed depends on the player's index, so clients in one match swipe differently.
        attachScriptedBatter(client.app(), {}, sim::playerSeed(options, index));
    };
    plugin.ballResults = [](sim::Client& client) { return ballCodes(client.app()); };
    return plugin;
}

}  // namespace cricket
