#include "rallyon/vexa/vexa.h"

namespace rallyon {
namespace {

constexpr double kGrowSeconds = 0.3;
constexpr double kRemoveDelay = 0.3;
constexpr double kNextRallyDelay = 1;

Vexa_Boundary boundsOf(const engine::App& app, std::string_view holder) {
    return Vexa_Boundary::of(app.find(holder));
}

float stepSeconds(const engine::App& app) {
    return static_cast<float>(app.time().fixedDeltaTime());
}

}  // namespace

// --- strikers

void Vexa_PlayerMovement::awake() {
    bounds = boundsOf(app(), isLocalPlayer ? "player1_bondaryHolder" : "player2_bondaryHolder");
}

void Vexa_PlayerMovement::MoveToPosition(engine::Vec2 point) {
    if (!body) return;
    const engine::Vec2 target = bounds.clamp(point);
    // At 14 units a second and a 0.02 s physics step, one call moves the striker at most 0.28
    // units.
    body->movePosition(stepToward(position(), target, movementSpeed * stepSeconds(app())));
}

void Vexa_AiScript::awake() {
    Inst = this;
    startingPosition = flat(transform().position());
    playerBoundary = boundsOf(app(), "player2_bondaryHolder");
    ballBoundary = boundsOf(app(), "ai_ballBoundaryHolder");
}

void Vexa_AiScript::fixedUpdate() {
    const Vexa_BallController* ball = Vexa_BallController::Inst;
    if (!ball || !body) {
        isFirstTimeInOpponentsHalf = true;
        return;
    }
    engine::Random& random = app().random();
    const engine::Vec2 at = flat(ball->transform().position());
    float speed = 0;
    if (at.y < ballBoundary.Down) {
        // Away: shadow the ball sideways on the own line, a little off its line.
        if (isFirstTimeInOpponentsHalf) {
            isFirstTimeInOpponentsHalf = false;
            offsetXFromTarget = random.range(-1.0f, 1.0f);
        }
        const float x =
            std::clamp(at.x + offsetXFromTarget, playerBoundary.Left, playerBoundary.Right);
        targetPosition = {x, startingPosition.y};
        speed = MaxMovementSpeed * random.range(0.5f, 1.5f);
    } else {
        isFirstTimeInOpponentsHalf = true;
        speed = random.range(0.6f * MaxMovementSpeed, MaxMovementSpeed);
        if (random.range(0, 10) == 9) speed = random.range(MaxMovementSpeed, 2 * MaxMovementSpeed);
        targetPosition = playerBoundary.clamp(at);
    }
    const engine::Vec2 from = flat(transform().position());
    body->movePosition(stepToward(from, targetPosition, speed * stepSeconds(app())));
}

// --- ball

void Vexa_BallController::awake() {
    Inst = this;
    ballBoundary = boundsOf(app(), "ballBoundary");
}

void Vexa_BallController::start() {
    growIn(gameObject(), kGrowSeconds);
    if (body) body->setVelocity({0, -app().random().range(1.5f, 2.5f)});
}

void Vexa_BallController::update() {
    const engine::Vec3 at = transform().position();
    const engine::Vec2 inside = ballBoundary.clamp(flat(at));
    if (inside != flat(at)) transform().setPosition({inside.x, inside.y, at.z});
}

void Vexa_BallController::onCollisionEnter2D(const engine::Collision& collision) {
    const std::string& name = collision.other->name();
    if (name.find("Goal") != std::string::npos) {
        // The ball can touch a goal again while it shrinks, and only the first touch may count.
        if (isGoal) return;
        isGoal = true;
        if (body) body->bodyType = engine::RigidbodyType2D::Static;
        if (Vexa_UI* game = Vexa_UI::Inst) game->updateScore(name);
        shrinkAndDestroy(gameObject(), kGrowSeconds);
    } else if ((name == "User" || name == "Opp") && _hitSFX) {
        _hitSFX->play();
    }
}

// --- the screen

void Vexa_UI::spawn(const std::string& path, const char* name, int team) {
    engine::GameObject* made = app().instantiate(path);
    if (!made) {
        app().log().error("rallyon: no Vexa template \"" + path + "\"");
        return;
    }
    made->setName(name);
    __players.emplace_back(*made);
    if (team < 0 || team >= static_cast<int>(_teamCircles.size())) return;
    const auto& circle = _teamCircles[static_cast<std::size_t>(team)];
    if (auto* striker = made->getComponent<Vexa_PlayerMovement>(); striker && striker->_playerBat)
        striker->_playerBat->sprite = circle;
    if (auto* ai = made->getComponent<Vexa_AiScript>(); ai && ai->picture)
        ai->picture->sprite = circle;
}

void Vexa_UI::InitPlayers() {
    isScoreUpdate = false;
    __players.clear();
    const std::vector<std::string> sides =
        sideTemplates({strikerTemplates[0], strikerTemplates[1], aiStrikerTemplate});
    for (std::size_t side = 0; side < sides.size(); ++side)
        spawn(sides[side], side == 0 ? "User" : "Opp", side == 0 ? yourTeam() : oppTeam());
    spawn(ballTemplate, "Ball", -1);
}

void Vexa_UI::removePlayers() {
    for (auto& object : __players)
        if (object && !object->isDestroying()) shrinkAndDestroy(*object, kGrowSeconds);
    __players.clear();
}

void Vexa_UI::updateScore(std::string_view outsider) {
    if (isScoreUpdate || isDeclared()) return;
    if (engine::AudioSource* sound = _goalSFX.get()) sound->play();
    isScoreUpdate = true;
    // The name tells whose goal was hit, so the runs go to the other side.
    if (outsider == "Goal_Local") oppScore += kGoalRuns;
    if (outsider == "Goal_Opp") userScore += kGoalRuns;
    refreshScores();
    // Removal must run before InitPlayers(), which clears the list without destroying anything.
    // The pieces start shrinking at 0.3 s and the new set comes at 1 s.
    invoke("remove", kRemoveDelay, [this] { removePlayers(); });
    invoke("next", kNextRallyDelay, [this] { InitPlayers(); });
}

}  // namespace rallyon
