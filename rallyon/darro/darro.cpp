/*
 * Runs a throwing game from the placing of balls to the score. The controller takes a free spot
 * from its pool for each new ball and the ball gives it back when destroyed, so the number of
 * spots limits the balls on the field. The player and the AI both throw by setting a velocity on
 * the ball's body. A hit on a goal passes the goal's name to Darro_UI, which gives the point to
 * the other side and shows the hit stumps for a moment.
 */
#include "rallyon/darro/darro.h"

#include <algorithm>
#include <functional>

namespace rallyon {
namespace {

constexpr double kGrowSeconds = 0.3;
// Seconds a ball stays after its goal; its spot remains taken for that time.
constexpr double kGoalLinger = 1;
constexpr double kStumpsDown = 0.5;
constexpr const char* kBallTag = "RRBall";

}  // namespace

// --- balls and their spots

void Darro_BallController::awake() {
    Inst = this;
    runsWhilePaused = true;
    pickup = Pickup::OnBeginOrMove;
}

void Darro_BallController::start() {
    // A holder already set is kept; the search by name is the fallback, so the spelling has to
    // match the scene's object.
    if (!pitchPointHolder) {
        if (engine::GameObject* holder = app().find("pitchPoisition")) pitchPointHolder = *holder;
    }
    std::vector<engine::Vec3> spots;
    if (engine::GameObject* holder = pitchPointHolder.get()) {
        spots.push_back(holder->transform().position());
        // Collects descendants at any depth besides the holder itself: three children, one of them
        // with two of its own, make 1 + 3 + 2 = 6 spots. It is a std::function so that it can call
        // itself.
        std::function<void(const engine::Transform&)> below = [&](const engine::Transform& t) {
            for (const engine::Transform* child : t.children()) {
                spots.push_back(child->position());
                below(*child);
            }
        };
        below(holder->transform());
    }
    _pitchPoints.fill(std::move(spots));
    invokeRepeating("ball", 1, 1, [this] { BallInit(); });
}

void Darro_BallController::BallInit() {
    if (_pitchPoints.size() == 0) return;
    const std::optional<engine::Vec3> spot = _pitchPoints.take(app().random());
    engine::GameObject* made = app().instantiate(ballTemplate);
    auto* ball = made ? made->getComponent<Darro_BallMovement>() : nullptr;
    if (!ball) {
        app().log().error("rallyon: no Darro ball template \"" + ballTemplate + "\"");
        // The spot was taken before the template was tried; without giving it back, each failed
        // attempt would shrink the pool.
        _pitchPoints.give(*spot);
        return;
    }
    made->transform().setPosition(*spot);
    // onDestroy() returns this value to the pool, so it has to stay the spot itself, wherever the
    // ball goes later.
    ball->startPosition = *spot;
}

void Darro_BallMovement::awake() {
    bounds = Vexa_Boundary::of(app().find("BallBoundary"));
    gameObject().setTag(kBallTag);
}

void Darro_BallMovement::start() {
    FingerDriven::start();
    growIn(gameObject(), kGrowSeconds);
}

void Darro_BallMovement::update() {
    if (!bounds.contains(position()) && !isDestroying()) app().destroy(gameObject());
}

void Darro_BallMovement::onDestroy() {
    if (Darro_BallController* owner = Darro_BallController::Inst)
        owner->_pitchPoints.give(startPosition);
}

void Darro_BallMovement::MoveToPosition(engine::Vec2 point) {
    if (!body) return;
    // The longest way in one physics step: 18 units a second with a step of 0.02 seconds is 0.36
    // units.
    const float reach = movementSpeed * static_cast<float>(app().time().fixedDeltaTime());
    body->movePosition(stepToward(position(), bounds.clamp(point), reach));
}

void Darro_BallMovement::releaseBall(engine::Vec2 touchPosition) {
    if (!body) return;
    const engine::Vec2 way = touchPosition - position();
    const float length = glm::length(way);
    // The speed does not depend on how far the finger was: a way of (3, 4) has length 5 and gives
    // (6, 8). The dead zone also rules out a division by zero.
    body->setVelocity(length > kReleaseDeadZone ? way / length * kThrowSpeed : engine::Vec2(0));
}

void Darro_BallMovement::onCollisionEnter2D(const engine::Collision& collision) {
    const std::string& name = collision.other->name();
    // The flag makes a ball score once, even if it touches a goal again before it is removed.
    if (isGoal || name.find("Goal") == std::string::npos) return;
    isGoal = true;
    if (Darro_UI* game = Darro_UI::Inst) game->updateScore(name);
    app().destroy(gameObject(), kGoalLinger);
}

// --- the AI

void Darro_AiScript::start() {
    invokeRepeating("throw", 1, 1, [this] { ThrowBall(); });
}

// Any live ball may be thrown, also one in the player's hand: drawn among those the difficulty
// prefers, so that no ball held still keeps the AI from the others.
engine::GameObject* Darro_AiScript::chooseBall() {
    constexpr float kResting = 1.5f;  // units a second
    std::vector<engine::GameObject*> live, resting;
    for (engine::GameObject* candidate : app().findAllWithTag(kBallTag)) {
        const auto* body = candidate->getComponent<engine::Rigidbody2D>();
        const auto* ball = candidate->getComponent<Darro_BallMovement>();
        if (candidate->isDestroying() || !body || !ball) continue;
        live.push_back(candidate);
        if (glm::length(body->velocity()) < kResting && !ball->LockedFingerID && !ball->isGoal)
            resting.push_back(candidate);
    }
    // The innings log stores this source's state for a replay, so the number and order of draws
    // here affect whether a replay matches.
    engine::Random& random = app().random();
    // Needs a list that is not empty; both uses below make sure of that.
    auto drawn = [&](const std::vector<engine::GameObject*>& balls) {
        return balls[static_cast<std::size_t>(random.range(0, static_cast<int>(balls.size())))];
    };
    // Without resting balls or a target this falls through to the easier choices. The nearest ball
    // is found without a random draw.
    if (difficulty >= 2 && !resting.empty() && targetStump) {
        const engine::Vec2 stumps = flat(targetStump->transform().position());
        return *std::min_element(resting.begin(), resting.end(), [&](auto* a, auto* b) {
            return glm::length(flat(a->transform().position()) - stumps) <
                   glm::length(flat(b->transform().position()) - stumps);
        });
    }
    if (difficulty >= 1 && !resting.empty()) return drawn(resting);
    return live.empty() ? nullptr : drawn(live);
}

void Darro_AiScript::ThrowBall() {
    engine::GameObject* ball = chooseBall();
    auto* body = ball ? ball->getComponent<engine::Rigidbody2D>() : nullptr;
    if (!body || !targetStump) return;
    engine::Random& random = app().random();
    const engine::Vec2 aim =
        flat(targetStump->transform().position()) + engine::Vec2(random.range(-0.5f, 0.5f), 0);
    const engine::Vec2 way = aim - flat(ball->transform().position());
    const float length = glm::length(way);
    // A ball exactly at the aim has no direction to divide by, so this throw is skipped.
    if (length <= 0) return;
    body->setVelocity(way / length * static_cast<float>(random.range(15, 30)));
}

// --- the screen

void Darro_UI::onGameAwake() {
    Inst = this;
    hideStump();
}

void Darro_UI::updateScore(std::string_view goalie) {
    // Once the result is declared, a ball still in flight changes nothing.
    if (isDeclared()) return;
    // The name is that of the goal that was hit, so the point goes to the opposite side.
    if (goalie == "Goal_Local") {
        if (userHitStumpObj) userHitStumpObj->setActive(true);
        oppScore += 1;
    } else if (goalie == "Goal_Opp") {
        if (oppHitStumpObj) oppHitStumpObj->setActive(true);
        userScore += 1;
    }
    refreshScores();
    playStumpOutSfx();
    invoke("hide", kStumpsDown, [this] { hideStump(); });
}

void Darro_UI::hideStump() {
    if (userHitStumpObj) userHitStumpObj->setActive(false);
    if (oppHitStumpObj) oppHitStumpObj->setActive(false);
}

void Darro_UI::playStumpOutSfx() {
    // The clip choice gets the same random source as the spots and the AI, so a change to the
    // sounds can shift their later draws.
    playOneOf(_stumpSFX.get(), stumpoutClips, app().random());
}

}  // namespace rallyon
