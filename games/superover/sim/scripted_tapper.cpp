/*
 * Plays the tap part of the match by script, sending mouse clicks through the engine's input as a
 * player would. Each frame it compares the play screen's tap status with its own phase; a change
 * of phase drops the old plan and makes one new tap time, either for starting early or for
 * stopping the marker on a chosen tile. The tap time comes from the marker's remaining path and
 * speed, shifted by the style's random error. Once the time is near, a single click is sent and
 * the plan is cleared.
 */
#include "games/superover/sim/scripted_tapper.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/input/input.h"
#include "games/superover/superover.h"

namespace superover {
namespace {

// Where along the sweep a world point lies: 0 at end 0, `length` at end 1.
struct Sweep {
    Vec3 origin{0}, axis{1, 0, 0};
    float length = 0;
    // Projects the point onto the sweep's line and clamps it to the ends. On a sweep from x 0 to x
    // 10, the point (4, 3) lies at 4 and (12, 0) at 10.
    float along(Vec3 point) const {
        return std::clamp(glm::dot(point - origin, axis), 0.0f, length);
    }
};

// Fails when an end is missing or both coincide, since a zero length would make the axis division
// invalid.
bool sweepOf(const superover_playUI& play, Sweep& sweep) {
    if (play.boundaryPoints.size() < 2 || !play.boundaryPoints[0] || !play.boundaryPoints[1])
        return false;
    const Vec3 from = play.boundaryPoints[0]->position();
    const Vec3 span = play.boundaryPoints[1]->position() - from;
    sweep.length = glm::length(span);
    if (sweep.length <= 0) return false;
    sweep.origin = from;
    sweep.axis = span / sweep.length;
    return true;
}

// Path length the marker still travels before it stands on `target`; negative when it will not
// reach it before the sweep ends.
float pathTo(const Sweep& sweep, float at, float target, bool backToOrigin) {
    // On a sweep of length 10 going out, from 2 to a target at 7 is 5, while from 7 to a target at
    // 4 is 3 + 6 = 9, by way of the far end. Coming back from 7, a target at 4 is 3 away and one
    // at 8 is already passed.
    if (backToOrigin) return target <= at ? at - target : -1;
    return target >= at ? target - at : (sweep.length - at) + (sweep.length - target);
}

}  // namespace

void ScriptedTapper::update() {
    const superover_playUI* play = superover_playUI::Inst;
    if (!play) {
        phase_ = Phase::Waiting;
        return;
    }
    const Phase now = play->_tapStatus == TapStatus::GetReady ? Phase::Ready
                      : play->_tapStatus == TapStatus::Play   ? Phase::Sweep
                                                              : Phase::Done;
    if (now != phase_) {
        phase_ = now;
        // A negative time means that no tap is planned, which also covers planTap() returning
        // early.
        tapAt_ = -1;
        if (now == Phase::Ready) planReady();
        if (now == Phase::Sweep) planTap();
    }
    // A click lands two input phases after it is made: press, then release.
    const double frame = app().time().deltaTime();
    // The click is sent one and a half frames ahead: with frames of 0.02 s, a tap planned for 1.00
    // goes out from 0.97 on.
    if (tapAt_ >= 0 && app().time().time() + 1.5 * frame >= tapAt_) {
        tapAt_ = -1;
        click();
    }
}

void ScriptedTapper::planReady() {
    tapAt_ = app().time().time() + uniform(style.readyMin, style.readyMax);
}

// Picks a target by weight, works out when the marker reaches it and adds a timing error. Any
// early return leaves no tap planned, so the sweep runs its course.
void ScriptedTapper::planTap() {
    const superover_playUI* play = superover_playUI::Inst;
    Sweep sweep;
    if (!play || !play->batObj || play->batSpeed <= 0 || !sweepOf(*play, sweep)) return;
    double total = 0;
    for (const auto& [name, weight] : style.targets) total += weight;
    double roll = uniform(0, total);
    // The last target stands in case rounding leaves the roll just above zero after all weights
    // are subtracted.
    std::string aim = style.targets.empty() ? "" : style.targets.back().first;
    for (const auto& [name, weight] : style.targets) {
        // With weights 1 and 3, a roll of 2.5 drops to 1.5 and then to -1.5, which picks the
        // second target.
        if ((roll -= weight) <= 0) {
            aim = name;
            break;
        }
    }
    const engine::GameObject* target = nullptr;
    for (const auto& tile : play->runsObj) {
        if (tile && tile->name() == aim) target = tile.get();
    }
    if (!target) return;
    const float at = sweep.along(play->batObj->transform().position());
    const float path =
        pathTo(sweep, at, sweep.along(target->transform().position()), play->backToOrigin);
    if (path < 0) return;
    // Used as an index into the style's per-class arrays, hence the clamp to 0 to 2.
    const auto speed = static_cast<std::size_t>(std::clamp(play->ballSpeed, 0, 2));
    // The error is in seconds; a positive one makes the tap late.
    double offset = style.lateBias[speed] +
                    std::normal_distribution<double>(0, style.jitter[speed])(random_);
    if (uniform(0, 1) < style.missChance[speed]) {
        if (uniform(0, 1) < 0.5) return;  // froze: the sweep runs out
        // Replaces the usual error with a clearly late tap, which makes the other half of the
        // misses.
        offset = uniform(0.15, 0.35);
    }
    // The marker seen now is where the previous frame's sweep left it.
    const double seen = app().time().time() - app().time().deltaTime();
    // With a path of 5 at speed 10, the tap is due 0.5 s after the seen position, plus the offset.
    tapAt_ = seen + path / play->batSpeed + offset;
}

// Clicks the middle of the play screen; tap() does not use the position, so it only has to hit the
// area. The counter includes early starts as well as shots.
void ScriptedTapper::click() {
    const superover_playUI* play = superover_playUI::Inst;
    const auto* area = play ? play->gameObject().getComponent<engine::RectTransform>() : nullptr;
    if (!area) return;
    const engine::Vec2 centre = area->screenRect().center();
    engine::Input& input = engine::input(app());
    input.mouseDown(centre);
    input.mouseUp(centre);
    ++taps;
}

// One code per logged ball, in the order they were played.
std::vector<int> ballCodes(engine::App& app) {
    std::vector<int> codes;
    for (const BallResult& ball : ballLog(app).results) codes.push_back(ball.code);
    return codes;
}

ScriptedTapper& attachScriptedTapper(engine::App& app, const TapperStyle& style,
                                     std::uint64_t seed) {
    return sim::attachScripted<ScriptedTapper>(app, "scriptedTapper", style, seed);
}

}  // namespace superover
