// Vexa: table hockey seen from above. Each side moves a striker in its own half; a ball driven
// into the other side's goal scores 4 runs, once per rally. The opponent's striker is the AI's
// (it shadows the ball while the ball is away and attacks it inside its zone) or a second
// person's.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "rallyon/frame/frame.h"

namespace rallyon {

class Vexa_PlayerController : public FingerController {
public:
    static inline const engine::Instance<Vexa_PlayerController> Inst{};

protected:
    void awake() override {
        Inst = this;
        runsWhilePaused = true;
    }
};

class Vexa_PlayerMovement : public FingerDriven {
public:
    engine::Ref<engine::SpriteRenderer> _playerBat;
    bool isLocalPlayer = false;  // the lower striker; its bounds are "player1_bondaryHolder"
    float movementSpeed = 14;    // units a second

    // Toward the point clamped into the bounds, at most movementSpeed times a physics step.
    void MoveToPosition(engine::Vec2 point) override;

protected:
    FingerController* controller() const override { return Vexa_PlayerController::Inst; }
    void awake() override;
};

class Vexa_AiScript : public engine::Component {
public:
    static inline const engine::Instance<Vexa_AiScript> Inst{};
    float MaxMovementSpeed = 6;
    engine::Ref<engine::Rigidbody2D> body;
    engine::Ref<engine::SpriteRenderer> picture;
    Vexa_Boundary playerBoundary;  // its own bounds
    Vexa_Boundary ballBoundary;    // its attack zone
    engine::Vec2 startingPosition{0};
    engine::Vec2 targetPosition{0};
    bool isFirstTimeInOpponentsHalf = true;
    float offsetXFromTarget = 0;

protected:
    void awake() override;
    void fixedUpdate() override;
};

class Vexa_BallController : public engine::Component {
public:
    static inline const engine::Instance<Vexa_BallController> Inst{};
    engine::Ref<engine::Rigidbody2D> body;
    engine::Ref<engine::AudioSource> _hitSFX;
    Vexa_Boundary ballBoundary;
    bool isGoal = false;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onCollisionEnter2D(const engine::Collision& collision) override;
};

class Vexa_UI : public MiniGameFrame {
public:
    static inline const engine::Instance<Vexa_UI> Inst{};
    static constexpr int kGoalRuns = 4;

    engine::Ref<engine::AudioSource> _goalSFX;
    std::array<std::string, 2> strikerTemplates;  // 0 the player (lower), 1 the second person
    std::string aiStrikerTemplate;
    std::string ballTemplate;
    std::vector<std::shared_ptr<const engine::Sprite>> _teamCircles;
    std::vector<engine::Ref<engine::GameObject>> __players;  // strikers and ball of the rally
    bool isScoreUpdate = false;

    void updateScore(std::string_view outsider);
    void InitPlayers();
    void removePlayers();

protected:
    std::string_view sceneName() const override { return "Rallyon_Vexa"; }
    void onGameAwake() override { Inst = this; }
    void onGameStart() override { InitPlayers(); }

private:
    void spawn(const std::string& path, const char* name, int team);
};

}  // namespace rallyon
