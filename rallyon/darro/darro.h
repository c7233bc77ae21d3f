// Darro: a throwing game. Balls appear on free spots once a second; the player drags one and
// lets go to throw it at the opponent's stumps, while the AI throws a ball at the player's
// stumps once a second. Every ball that reaches a goal scores one point for the thrower.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rallyon/frame/frame.h"

namespace rallyon {

class Darro_BallController : public FingerController {
public:
    static inline const engine::Instance<Darro_BallController> Inst{};
    std::string ballTemplate;
    engine::Ref<engine::GameObject> pitchPointHolder;  // "pitchPoisition"
    SpotPool _pitchPoints;

    // Places one new ball on a free spot; none while every spot is taken.
    void BallInit();
    const std::vector<FingerDriven*>& Balls() const { return Players; }

protected:
    void awake() override;
    void start() override;
};

class Darro_BallMovement : public FingerDriven {
public:
    static constexpr float kThrowSpeed = 10;
    // A release nearer the ball than this (stage units, a tenth of a ball's width on the
    // screen) is a tap, not a throw: the screen-to-world conversion alone leaves a trace of a
    // direction that must not become a full-speed throw.
    static constexpr float kReleaseDeadZone = 0.1f;
    float movementSpeed = 18;  // a dragged ball, units a second
    bool isGoal = false;
    engine::Vec3 startPosition{0};

    void MoveToPosition(engine::Vec2 point) override;
    // Thrown toward where the finger was ahead of the ball; a release on the ball (within the
    // dead zone) leaves it standing.
    void releaseBall(engine::Vec2 touchPosition);
    void release(engine::Vec2 point) override { releaseBall(point); }

protected:
    FingerController* controller() const override { return Darro_BallController::Inst; }
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onCollisionEnter2D(const engine::Collision& collision) override;
};

class Darro_AiScript : public engine::Component {
public:
    engine::Ref<engine::GameObject> targetStump;  // the player's stumps
    // Which ball it throws: 0 any live ball, 1 a resting one that no finger holds and that has
    // not scored, 2 of those the one nearest the player's stumps (the shortest throw); with
    // none of those, any.
    int difficulty = 0;
    void ThrowBall();

protected:
    void start() override;

private:
    engine::GameObject* chooseBall();
};

class Darro_UI : public MiniGameFrame {
public:
    static inline const engine::Instance<Darro_UI> Inst{};
    engine::Ref<engine::AudioSource> _stumpSFX;
    std::vector<std::shared_ptr<const engine::AudioClip>> stumpoutClips;
    engine::Ref<engine::GameObject> userHitStumpObj, oppHitStumpObj;

    void updateScore(std::string_view goalie);
    void hideStump();
    void playStumpOutSfx();

protected:
    std::string_view sceneName() const override { return "Rallyon_Darro"; }
    void onGameAwake() override;
};

}  // namespace rallyon
