// Mupo: a tapping push-out on a vertical line. Each tap shoves the tapper's wrestler toward the
// other; a wrestler pushed out of the ring band gives the other side 5 points. The game ends at
// the first score above 20 or when the clock runs out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rallyon/frame/frame.h"

namespace rallyon {

// A tap button of its own touches, so two people can tap at once; on a desktop a key taps too.
class Mupo_TapButton : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    std::function<void()> binding;  // empty between points: a tap does nothing
    std::optional<engine::Key> key;

protected:
    void update() override;
};

class Mupo_PlayerMovement : public engine::Component {
public:
    float min = 0.12f, max = 0.2f;  // the range of one shove
    bool isOpponentPlayer = false;  // stands above, shoves down
    engine::Vec3 initPosition{0};

    void onForceAdd();

protected:
    void awake() override;
    void fixedUpdate() override;
    void onCollisionEnter2D(const engine::Collision& collision) override;
};

class Mupo_AiScript : public engine::Component {
public:
    float min = 0.004f, max = 0.012f;  // the range of its shove per physics step
    float plusFactor = 0;
    engine::Vec3 initPosition{0};
    float thrust = 0;

protected:
    void awake() override;
    void fixedUpdate() override;
};

class Mupo_UI : public MiniGameFrame {
public:
    static inline const engine::Instance<Mupo_UI> Inst{};
    static constexpr float kBandBottom = -3, kBandTop = 2.5f;
    static constexpr int kWinningScore = 20;  // a score above it ends the game

    engine::Ref<engine::AudioSource> mupoGhantSFX, mupoBgSFX, oppsSFX;
    std::vector<std::shared_ptr<const engine::AudioClip>> oppsClips;
    std::array<std::string, 2> wrestlerTemplates;  // 0 the player (below), 1 the second person
    std::string aiWrestlerTemplate;
    std::array<engine::Ref<Mupo_TapButton>, 2> hitBtns;
    std::vector<engine::Sprite> teamHitSprites;
    std::vector<engine::Ref<engine::GameObject>> players;
    bool playSFX = false;
    bool isScoreUpdate = false;

    static bool insideBand(float y) { return y > kBandBottom && y < kBandTop; }
    void updateScore(std::string_view outsider);
    void InitPlayers();
    void removePlayers();
    void playOpppsSFX();
    void ResetSFX() { playSFX = false; }
    bool showsClock() const override { return false; }

protected:
    std::string_view sceneName() const override { return "Rallyon_Mupo"; }
    bool hasMusicFadeIn() const override { return false; }
    void onGameAwake() override { Inst = this; }
    void onGameStart() override { InitPlayers(); }
    void onOpponentRevealed() override;

private:
    engine::GameObject* spawn(const std::string& path, int button);
};

}  // namespace rallyon
