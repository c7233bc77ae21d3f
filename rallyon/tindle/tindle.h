// Tindle: a grab race for run tokens on one field. Each side's figure touches tokens to score
// their runs; every grab places a new token on another free spot. In the last 10 seconds
// wicket tokens may appear, and grabbing one costs 50 runs.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "rallyon/frame/frame.h"

namespace rallyon {

class Tindle_GrabberCell : public engine::Component {
public:
    static constexpr int kWicket = -1;
    engine::Ref<engine::SpriteRenderer> runImg;
    // 0 the wicket, 1 to 4 runs 1 to 4, 5 the six.
    std::array<std::shared_ptr<const engine::Sprite>, 6> runSprites;
    int run = 1;
    engine::Vec3 spot{0};

    void initGrab(int value);
    bool isGrabbed() const { return grabbed_; }

protected:
    void start() override;
    void onTriggerEnter2D(engine::GameObject& other) override;

private:
    bool grabbed_ = false;
};

class Tindle_PlayerController : public FingerController {
public:
    static inline const engine::Instance<Tindle_PlayerController> Inst{};

protected:
    void awake() override { Inst = this; }
};

class Tindle_PlayerMovement : public FingerDriven {
public:
    engine::Ref<engine::SpriteRenderer> _playerUniform;
    // Clamped into the bounds, set at once.
    void MoveToPosition(engine::Vec2 point) override;

protected:
    FingerController* controller() const override { return Tindle_PlayerController::Inst; }
    void awake() override;
};

class Tindle_AiScript : public engine::Component {
public:
    engine::Ref<engine::Rigidbody2D> body;
    engine::Ref<engine::SpriteRenderer> picture;
    float min = 2.2f, max = 3.4f;  // its speed range, units a second
    engine::Ref<Tindle_GrabberCell> targetCell;
    engine::Vec2 targetPosition{0};
    float movementSpeed = 0;

protected:
    void fixedUpdate() override;

private:
    void chooseTarget();
};

class Tindle_UI : public MiniGameFrame {
public:
    static inline const engine::Instance<Tindle_UI> Inst{};
    static constexpr int kWicketPenalty = -50;
    static constexpr float kWicketSeconds = 10;  // wickets may show below this much time left

    std::vector<engine::Ref<engine::GameObject>> _grabPositions;
    SpotPool _grabPoints;
    std::array<std::string, 2> figureTemplates;  // 0 the player, 1 the second person
    std::string aiFigureTemplate;
    std::vector<std::shared_ptr<const engine::Sprite>> youPlayerSprites;
    std::string tokenTemplate;
    engine::Ref<engine::Transform> grabParent;
    std::array<int, 6> runs{-1, 1, 2, 3, 4, 6};
    engine::Ref<engine::AudioSource> _sfx;
    std::vector<std::shared_ptr<const engine::AudioClip>> _clips;  // 0-7 runs, 8 the wicket
    engine::Ref<engine::GameObject> boundaryHolder;

    void InitilizeGrab();
    void InitializeGrab();
    void updateScore(std::string_view player, int run);
    void playCollectSound(int run);
    void InitPlayers();
    // A figure touched the token: a new one first, then the score, the sound and the spot.
    void grab(Tindle_GrabberCell& cell, std::string_view player);
    // Live tokens, in the engine's enumeration order.
    std::vector<Tindle_GrabberCell*> tokens() const;

protected:
    std::string_view sceneName() const override { return "Rallyon_Tindle"; }
    void onGameAwake() override { Inst = this; }
    void onGameStart() override;

private:
    void spawnFigure(const std::string& path, const char* name, int team);
};

}  // namespace rallyon
