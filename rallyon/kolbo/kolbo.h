// Kolbo: table football in cricket dress. The player slides the own three rods by dragging on
// their strips of the screen (one drag direction and strip at a time for the whole screen);
// a figure the ball runs into kicks it toward the other end. A goal knocks that side's stumps
// over for half a second and gives the other side a point. The opponent's rods move together,
// steered by an AI whose pauses between moves shrink with its difficulty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "rallyon/frame/frame.h"

namespace rallyon {

class Kolbo_PlayerController : public engine::Component {
public:
    static constexpr float kMinKickSpeed = 8.5f;
    engine::Ref<engine::Rigidbody2D> playerRB;
    engine::Ref<engine::Animator> anim;  // the boolean "kick"
    engine::Ref<engine::SpriteRenderer> _playerBat;
    std::string player;      // its tag: "p1" the player's, "p2" the opponent's
    std::string parentName;  // its rod's name
    float speed = 7;

    // The ball's velocity after a kick by a figure moving sideways at `figureX`.
    static engine::Vec2 kick(engine::Vec2 ball, float figureX, bool upward);

protected:
    void awake() override;
    void update() override;
    void onTriggerEnter2D(engine::GameObject& other) override;
    void onTriggerExit2D(engine::GameObject& other) override;
};

// Holds its figures (the children with a Kolbo_PlayerController) on its line and within its
// travel either side; other children, such as the rod's own picture, stay where they are.
class Kolbo_Rod : public engine::Component {
public:
    float travel = 1.6f;

protected:
    void awake() override;
    void lateUpdate() override;

private:
    struct Figure {
        engine::Ref<engine::Transform> at;
        float home = 0;
    };
    std::vector<Figure> figures_;
};

class Kolbo_BallController : public engine::Component {
public:
    static inline const engine::Instance<Kolbo_BallController> Inst{};
    static constexpr double kPushSeconds = 2;
    engine::Ref<engine::Rigidbody2D> body;
    engine::Ref<engine::AudioSource> _ballSFX;
    engine::Ref<engine::TrailRenderer> _trail;
    float timer = 0;

    void Init();
    void updateVelocity();
    void kicked();

protected:
    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter2D(const engine::Collision& collision) override;
};

// The AI's state, one per screen (several Apps may run side by side).
class Kolbo_AiScript : public engine::Component {
public:
    static inline const engine::Instance<Kolbo_AiScript> Inst{};
    std::vector<engine::Ref<engine::Rigidbody2D>> players;  // every "p2" figure
    engine::Ref<engine::Rigidbody2D> ball;
    float speed = 5;
    float thinkTime = 0.075f;
    float nextProcessTime = 0;
    int nConsecutiveProcesses = 2;
    int currentNProcesses = 0;

    void setup(int difficulty);
    void processAI(float frameSeconds);
    engine::Rigidbody2D* getClosest() const;
    void applySpeed(float velocityX);

protected:
    void awake() override { Inst = this; }
};

class Kolbo_UI : public MiniGameFrame {
public:
    static inline const engine::Instance<Kolbo_UI> Inst{};
    engine::Ref<engine::AudioSource> _stumpSFX;
    std::vector<std::shared_ptr<const engine::AudioClip>> stumpoutClips;
    std::vector<std::shared_ptr<const engine::Sprite>> youPlayerBat, oppPlayerBat;
    engine::Ref<engine::GameObject> userStumpOut, oppStumpOut;
    bool isAI = true;
    std::int32_t AiDiffficulty = 1;
    std::int32_t dragDir = 0;  // 0 none, 1 right, 2 left
    std::string dragPanel;     // "userLine1", "userLine2" or "userLine3"
    bool isScoreUpdate = false;

    void OnDrag(const engine::PointerEvent& event);
    void OnEndDrag() { dragDir = 0; }
    void updateScore(std::string_view outsider);
    void InitBall();
    void playStumpOutSfx();

protected:
    std::string_view sceneName() const override { return "Rallyon_Kolbo"; }
    void onGameAwake() override;
    void onGameStart() override;
    void onGameUpdate() override;
};

// The screen area the strips lie on: hands its drag events to the screen.
class Kolbo_DragPad : public engine::Component, public engine::DragHandler {
public:
    void onDrag(const engine::PointerEvent& event) override;
    void onEndDrag(const engine::PointerEvent& event) override;
};

}  // namespace rallyon
