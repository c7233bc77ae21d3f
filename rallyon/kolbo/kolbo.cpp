/*
 * Plays table football by passing velocities between a ball, rods of figures and an AI. Drag
 * events leave a strip name and a direction in Kolbo_UI, and the player's figures read both each
 * frame to set their own velocity, while processAI sets that of the opponent's figures. Kolbo_Rod
 * then pulls a rod back if it has slid too far. A figure's trigger turns the ball round, and a
 * collision with a goal sends the goal's name to updateScore, after which the stumps and the ball
 * reset on separate timers.
 */
#include "rallyon/kolbo/kolbo.h"

#include <cmath>
#include <limits>

#include "engine/tween/tween.h"

namespace rallyon {
namespace {

constexpr double kGrowSeconds = 0.1;
constexpr double kShrinkSeconds = 0.3;
constexpr double kTrailDelay = 0.5;
constexpr double kNextBallDelay = 0.7;
constexpr double kStumpsDown = 0.5;
constexpr float kKickScale = 1.18f;
constexpr std::array<const char*, 3> kLines = {"userLine1", "userLine2", "userLine3"};

}  // namespace

// --- figures and rods

engine::Vec2 Kolbo_PlayerController::kick(engine::Vec2 ball, float figureX, bool upward) {
    const float x = ball.x / 1.7f + figureX / 1.1f;
    const float m = std::max(std::abs(ball.y / 1.5f + 3.5f + figureX / 1.85f), kMinKickSpeed);
    return {x, upward ? m : -m};
}

void Kolbo_PlayerController::awake() {
    player = gameObject().tag();
    // The rod's name must match a strip name in kLines, because update compares it with the
    // dragPanel that OnDrag stores.
    if (engine::Transform* rod = transform().parent()) parentName = rod->gameObject().name();
    if (anim) anim->setBool("kick", false);
    const Kolbo_UI* game = Kolbo_UI::Inst;
    // With no screen set yet, or a team beyond the picture list below, the bat keeps the sprite it
    // has.
    if (!game || !_playerBat) return;
    const bool mine = player == "p1";
    const auto& pictures = mine ? game->youPlayerBat : game->oppPlayerBat;
    const auto team = static_cast<std::size_t>(mine ? game->yourTeam() : game->oppTeam());
    if (team < pictures.size()) _playerBat->sprite = pictures[team];
}

void Kolbo_PlayerController::update() {
    if (_playerBat)
        _playerBat->gameObject().transform().setLocalScale(
            engine::Vec3(anim && anim->getBool("kick") ? kKickScale : 1));
    const Kolbo_UI* game = Kolbo_UI::Inst;
    if (player != "p1" || !playerRB || !game) return;
    // Starts from zero each frame, so the figures stop as soon as OnEndDrag clears dragDir,
    // although dragPanel keeps its last strip. Opponent figures have already returned above; the
    // AI moves them.
    float velocity = 0;
    if (game->dragPanel == parentName && game->dragDir == 1) velocity = speed;
    if (game->dragPanel == parentName && game->dragDir == 2) velocity = -speed;
    playerRB->setVelocity({velocity, 0});
}

void Kolbo_PlayerController::onTriggerEnter2D(engine::GameObject& other) {
    Kolbo_BallController* ball = other.getComponent<Kolbo_BallController>();
    if (!ball || !ball->body) return;
    if (anim) anim->setBool("kick", true);
    const float figureX = playerRB ? playerRB->velocity().x : 0;
    ball->body->setVelocity(kick(ball->body->velocity(), figureX, player == "p1"));
    // Restarts the ball's idle timer, which holds off the automatic push for another kPushSeconds.
    ball->kicked();
}

void Kolbo_PlayerController::onTriggerExit2D(engine::GameObject& other) {
    if (anim && other.getComponent<Kolbo_BallController>()) anim->setBool("kick", false);
}

// Home positions are the world x values at this moment, so the figures must already stand at the
// middle of their travel.
void Kolbo_Rod::awake() {
    for (engine::Transform* child : transform().children())
        if (child->gameObject().getComponent<Kolbo_PlayerController>())
            figures_.push_back({engine::Ref<engine::Transform>(*child), child->position().x});
}

void Kolbo_Rod::lateUpdate() {
    if (figures_.empty() || !figures_.front().at) return;
    // The first figure speaks for the whole rod, which works because the figures of a rod are
    // given the same velocity. With travel 1.6 and a shift of 2, each figure is put at its own
    // home plus 1.6, keeping the spacing.
    const float shift = figures_.front().at->position().x - figures_.front().home;
    const float held = std::clamp(shift, -travel, travel);
    if (held == shift) return;
    for (const Figure& figure : figures_) {
        engine::Transform* at = figure.at.get();
        if (!at) continue;
        const engine::Vec3 now = at->position();
        at->setPosition({figure.home + held, now.y, now.z});
        // Stops the push against the limit; the drag or the AI sets a new velocity on a later
        // frame.
        if (auto* body = at->gameObject().getComponent<engine::Rigidbody2D>())
            body->setVelocity({0, 0});
    }
}

// --- ball

void Kolbo_BallController::awake() {
    Inst = this;
}

void Kolbo_BallController::start() {
    Init();
}

void Kolbo_BallController::Init() {
    transform().setLocalScale(engine::Vec3(0));
    growIn(gameObject(), kGrowSeconds);
    transform().setPosition({app().random().range(-0.5f, 0.5f), -0.4f, 0});
    // The ball is left at rest on purpose of the next step: fixedUpdate sees a velocity of exactly
    // zero and calls updateVelocity to serve it.
    if (body) body->setVelocity({0, 0});
    timer = 0;
    // After a goal the trail stays off until the ball has been moved back, so the jump to the
    // middle draws no line.
    invoke("trail", kTrailDelay, [this] {
        if (_trail) _trail->emitting = true;
    });
}

void Kolbo_BallController::kicked() {
    timer = 0;
    if (_ballSFX) _ballSFX->play();
}

void Kolbo_BallController::update() {
    timer += static_cast<float>(app().time().deltaTime());
    // More than two seconds without a kick replaces the ball's velocity, which frees one that is
    // stuck or bouncing sideways out of reach.
    if (timer > kPushSeconds) {
        timer = 0;
        updateVelocity();
    }
}

void Kolbo_BallController::fixedUpdate() {
    if (body && body->velocity() == engine::Vec2(0)) updateVelocity();
}

void Kolbo_BallController::updateVelocity() {
    app().log().info("updateVelocity");
    engine::Random& random = app().random();
    // The upper ends are excluded: 0 to 5 out of 0 to 9 sends the ball down six times in ten, at a
    // speed of 2, 3 or 4. Sideways speed is dropped.
    const bool down = random.range(0, 10) <= 5;
    const float speed = static_cast<float>(random.range(2, 5));
    if (body) body->setVelocity({0, down ? -speed : speed});
}

void Kolbo_BallController::onCollisionEnter2D(const engine::Collision& collision) {
    const std::string& name = collision.other->name();
    if (name.find("Goal") == std::string::npos) return;
    if (Kolbo_UI* game = Kolbo_UI::Inst) game->updateScore(name);
    if (_trail) {
        _trail->emitting = false;
        _trail->clear();
    }
    engine::tweens(app()).scale(gameObject(), engine::Vec3(0), kShrinkSeconds);
    // The shrink takes 0.3 seconds and the stumps stand up after 0.5, so both are over when the
    // ball returns at 0.7.
    invoke("init", kNextBallDelay, [this] { Init(); });
}

// --- the AI

void Kolbo_AiScript::setup(int difficulty) {
    players.clear();
    for (engine::GameObject* figure : app().findAllWithTag("p2"))
        if (auto* body = figure->getComponent<engine::Rigidbody2D>()) players.emplace_back(*body);
    // Inst is set in the ball's awake, so setup has to run after it; without a ball, processAI
    // does nothing.
    if (const Kolbo_BallController* found = Kolbo_BallController::Inst) ball = found->body;
    speed = 5;
    thinkTime = 0.075f;
    nextProcessTime = 0;
    currentNProcesses = 0;
    switch (difficulty) {
        case 2:
            speed = 10, thinkTime = 0.02f;
            break;
        case 1:
            speed = 10, thinkTime = 0.08f;
            break;
        case 0:
            speed = 8, thinkTime = 0.12f;
            break;
        // Any other level keeps the speed of 5 and the pause of 0.075 set above.
        default:
            break;
    }
}

engine::Rigidbody2D* Kolbo_AiScript::getClosest() const {
    if (!ball) return nullptr;
    const engine::Vec3 at = ball->transform().position();
    engine::Rigidbody2D* closest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& figure : players) {
        if (!figure) continue;
        const engine::Vec3 p = figure->transform().position();
        const float d = glm::length(engine::Vec2(p.x - at.x, p.y - at.y));
        if (d <= best) {  // ties go to the later figure
            best = d;
            closest = figure.get();
        }
    }
    return closest;
}

void Kolbo_AiScript::applySpeed(float velocityX) {
    for (auto& figure : players)
        if (figure) figure->setVelocity({velocityX, 0});
}

// Alternates steering and resting. After nConsecutiveProcesses steering frames it rests for
// thinkTime: with a pause of 0.08 and frames of 0.03 seconds, two frames steer, then three rest as
// the count falls to 0.05, 0.02 and -0.01. A ball at rest also leads to the resting branch, and
// the count keeps falling there, so the AI can react at once when the ball moves.
void Kolbo_AiScript::processAI(float frameSeconds) {
    if (!ball) return;
    if (nextProcessTime <= 0 && ball->velocity() != engine::Vec2(0)) {
        float velocityX = 0;
        if (const engine::Rigidbody2D* closest = getClosest()) {
            // Inside 0.05 either way the rods stand still, which keeps them from trembling left
            // and right under the ball.
            const float gap = ball->transform().position().x - closest->transform().position().x;
            if (gap > 0.05f) velocityX = speed;
            if (gap < -0.05f) velocityX = -speed;
        }
        applySpeed(velocityX);
        if (++currentNProcesses >= nConsecutiveProcesses) {
            nextProcessTime = thinkTime;
            currentNProcesses = 0;
        }
        return;
    }
    applySpeed(0);
    nextProcessTime -= frameSeconds;
}

// --- the screen

void Kolbo_UI::onGameAwake() {
    Inst = this;
    if (userStumpOut) userStumpOut->setActive(false);
    if (oppStumpOut) oppStumpOut->setActive(false);
}

void Kolbo_UI::onGameStart() {
    if (Kolbo_AiScript* ai = Kolbo_AiScript::Inst) ai->setup(AiDiffficulty);
}

void Kolbo_UI::onGameUpdate() {
    if (!isAI) return;
    if (Kolbo_AiScript* ai = Kolbo_AiScript::Inst)
        ai->processAI(static_cast<float>(app().time().deltaTime()));
}

void Kolbo_UI::OnDrag(const engine::PointerEvent& event) {
    const std::vector<engine::GameObject*> under =
        engine::uiEvents(app()).raycastAll(event.position);
    auto named = [&](std::string_view part) {
        for (const engine::GameObject* object : under)
            if (object->name().find(part) != std::string::npos) return true;
        return false;
    };
    // Off the strips the previous direction and strip stay in force until the drag ends.
    if (!named("userLine")) return;
    dragDir = event.delta.x > 0 ? 1 : 2;
    for (const char* line : kLines) {
        if (named(line)) {
            dragPanel = line;
            break;
        }
    }
}

void Kolbo_UI::updateScore(std::string_view outsider) {
    // A goal counts once: isScoreUpdate blocks further calls until InitBall clears it half a
    // second later.
    if (isScoreUpdate || isDeclared()) return;
    isScoreUpdate = true;
    if (outsider == "Goal_Local") {
        oppScore += 1;
        if (userStumpOut) userStumpOut->setActive(true);
    } else if (outsider == "Goal_Opp") {
        userScore += 1;
        if (oppStumpOut) oppStumpOut->setActive(true);
    }
    refreshScores();
    playStumpOutSfx();
    invoke("standUp", kStumpsDown, [this] { InitBall(); });
}

// Reopens scoring and stands the stumps up. The ball is not touched here; its own timer calls
// Kolbo_BallController::Init.
void Kolbo_UI::InitBall() {
    isScoreUpdate = false;
    if (userStumpOut) userStumpOut->setActive(false);
    if (oppStumpOut) oppStumpOut->setActive(false);
}

void Kolbo_UI::playStumpOutSfx() {
    playOneOf(_stumpSFX.get(), stumpoutClips, app().random());
}

void Kolbo_DragPad::onDrag(const engine::PointerEvent& event) {
    if (Kolbo_UI* game = Kolbo_UI::Inst) game->OnDrag(event);
}

void Kolbo_DragPad::onEndDrag(const engine::PointerEvent&) {
    if (Kolbo_UI* game = Kolbo_UI::Inst) game->OnEndDrag();
}

}  // namespace rallyon
