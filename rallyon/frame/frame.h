// The frame every team-battle mini-game stands in: the start overlay, the music fade-in, the
// 30-second clock on game time, the scores and names, the leave dialog and the result report
// (MiniGameFrame); and what several mini-games share: rectangular bounds read from a holder
// object, a pool of free spots, and figures dragged by fingers (one finger each, several at
// once) or, for the upper side of a two-player game on a desktop, by the arrow keys.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/app.h"
#include "engine/input/input.h"
#include "engine/media/media.h"
#include "engine/physics2d/physics2d.h"
#include "engine/ui/ui.h"
#include "rallyon/shell/shell.h"
#include "shell/pictures/pictures.h"

namespace rallyon {

// A rectangle: top and bottom y, left and right x.
struct Vexa_Boundary {
    float Up = 0, Down = 0, Left = 0, Right = 0;

    // From a holder's children: 0's y is Up, 1's y Down, 2's x Left, 3's x Right. A holder
    // with fewer children gives an empty rectangle at the origin and a log line.
    static Vexa_Boundary of(const engine::GameObject* holder);
    engine::Vec2 clamp(engine::Vec2 point) const;
    bool contains(engine::Vec2 point) const;
};

// A world position in the plane of the 2D games.
inline engine::Vec2 flat(engine::Vec3 point) {
    return {point.x, point.y};
}

// The point `maxDistance` along the way from `from` to `to`, or `to` when it is nearer.
engine::Vec2 stepToward(engine::Vec2 from, engine::Vec2 to, float maxDistance);

// Free spots: a spot is drawn from all but the last one (the one freed most recently) while
// others are free, and goes back to the end when freed.
class SpotPool {
public:
    void fill(std::vector<engine::Vec3> spots) { spots_ = std::move(spots); }
    std::optional<engine::Vec3> take(engine::Random& random);
    void give(engine::Vec3 spot) { spots_.push_back(spot); }
    std::size_t size() const { return spots_.size(); }
    const std::vector<engine::Vec3>& spots() const { return spots_; }

private:
    std::vector<engine::Vec3> spots_;
};

class MiniGameFrame : public BattleGame {
public:
    std::int32_t userScore = 0;
    std::int32_t oppScore = 0;
    float totalSecond = 30;
    engine::Ref<engine::Text> timerTxt;
    std::array<engine::Ref<engine::Text>, 2> _Scores;  // 0 the player, 1 the opponent
    std::array<engine::Ref<engine::Text>, 2> _Names;
    std::array<engine::Ref<shell::IMGLoader>, 2> _profileImgs;
    engine::Ref<engine::AudioSource> _bgSFX;
    float _volume = 0.05f;

    void updateUserName() override;
    // Reports once; later calls (the clock and a score in one frame) change nothing.
    void ResultDeclare(RallyonResult result) override;
    void leavePopup() override;
    void onUIClick(const std::string& str) override;
    int howToPlayIndex() const override;

    void refreshScores();
    bool isDeclared() const { return declared_; }
    // The shell's state, made for a direct launch; valid team ids 0 to 7.
    GameMode gameMode() const;
    int yourTeam() const;
    int oppTeam() const;
    virtual bool showsClock() const { return true; }

    // The side templates of a game: the player's, the second person's, the AI's.
    struct Sides {
        std::string player, second, ai;
    };
    // The template of each side the mode fills: the player's and the AI's with the AI, the
    // player's and the second person's in local mode, none for any other mode.
    std::vector<std::string> sideTemplates(const Sides& sides) const;

protected:
    virtual std::string_view sceneName() const = 0;
    virtual bool hasMusicFadeIn() const { return true; }
    // Hooks of the mini-game's own rules, after the frame's part of each step.
    virtual void onGameAwake() {}
    virtual void onGameStart() {}
    virtual void onGameUpdate() {}
    virtual void onOpponentRevealed() {}

    void awake() final;
    void start() final;
    void update() final;

private:
    void tick();
    engine::Routine fadeInMusic();
    bool declared_ = false;
};

// --- finger-driven figures

enum class Pickup {
    OnBegin,        // a finger is taken only by a touch that begins on the figure
    OnBeginOrMove,  // also by one that slides onto it
};

class FingerDriven;

// The live finger-driven figures of one mini-game; drives them every frame.
class FingerController : public engine::Component {
public:
    std::vector<FingerDriven*> Players;
    Pickup pickup = Pickup::OnBegin;
    bool runsWhilePaused = false;

protected:
    void update() override;
};

class FingerDriven : public engine::Component {
public:
    std::optional<int> LockedFingerID;
    engine::Ref<engine::Rigidbody2D> body;
    Vexa_Boundary bounds;
    bool keyboardSteered = false;  // arrow keys move it (the upper side of a 2-player game)
    float keyboardSpeed = 6;       // world units a second

    virtual void MoveToPosition(engine::Vec2 point) = 0;
    // The finger lifted at `point`; by default the figure follows it there.
    virtual void release(engine::Vec2 point) { MoveToPosition(point); }
    bool covers(engine::Vec2 point) const;
    engine::Vec2 position() const;

protected:
    // Where the figure signs in; null leaves it undriven.
    virtual FingerController* controller() const = 0;
    void start() override;
    void onDisable() override;

private:
    bool joined_ = false;
};

// Plays one of the clips, drawn uniformly; nothing without a source or clips.
void playOneOf(engine::AudioSource* source,
               const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
               engine::Random& random);

// Grows from its current scale to full size; shrinks to nothing and is destroyed (an object
// that goes first ends the tween silently).
void growIn(engine::GameObject& object, double seconds);
void shrinkAndDestroy(engine::GameObject& object, double seconds);

// The world point under a screen point, through the main camera.
engine::Vec2 worldPoint(const engine::App& app, engine::Vec2 screen);
// The arrow keys held this frame as a direction (x right, y up).
engine::Vec2 arrowKeys(const engine::App& app);

}  // namespace rallyon
