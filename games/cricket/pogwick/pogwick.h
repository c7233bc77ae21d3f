// Pogwick, the bounce-batting cricket game: the batting core with scoring pads. Every pad a hit
// ball bounces on adds its printed value, the boundary adds 6 and takes the ball away, so a
// ball's runs are a sum. The batter's swing is animated by side and loft.
//
// Result codes of one ball: any run total of 0 or more, and -1 for a wicket (bowled or caught).
#pragma once

#include <string>

#include "engine/core/app.h"
#include "games/cricket/batting/batting.h"
#include "games/cricket/batting/innings.h"
#include "match/framework/match.h"

namespace cricket {

using match::Pogwick;
using pogwick_GS = match::pogwick_GS;
using pogwick_qPlayer = match::pogwick_qPlayer;

inline constexpr int kPogwickWicket = -1;
inline constexpr const char* kPadTag = "BOUNCERUN";
inline constexpr const char* kBoundaryTag = "GroundBoundary";

// --- the rules, applied once per delivery

// The value printed on a pad: the tag's tenth character; -1 for a tag that names no pad.
int padValue(const std::string& tag);
// The loft drawn at the swing start: one swing in five goes high (50..69 degrees), the others
// 30..49. Draws k (whole 0..99) first, then the angle.
float drawAngleOfHit(engine::Random& random);
// The batter's animation trigger for the swing's side and loft.
std::string swingTrigger(bool offSide, float angleOfHit);
// The bat speed of a hit by a swipe of `force`.
float drawBatSpeed(float force, engine::Random& random);

class pogwick_gameUIController;

class pogwick_UIManager : public DeliveryManager {
public:
    static inline const engine::Instance<pogwick_UIManager> Inst{};
    void OnNewBallBowl() override;
    BattingInnings* innings() const override;

protected:
    void awake() override;
    BallFlight* ball() const override;
    std::string_view hintKey() const override { return "pogwickhint"; }
    bool hasSettings() const override { return pogwick_GS::Inst.get() != nullptr; }
};

class pogwick_ballController : public BallFlight {
public:
    static inline const engine::Instance<pogwick_ballController> Inst{};
    static constexpr double kRunWaitSeconds = 2.5;

    Ref<engine::GameObject> glowObj;  // scene: around the ball in play
    int ballRun = 0;                  // runs collected by the current ball

    void ResetBall() override;
    void ThrowBall() override;
    // The ball leaves play: still, kinematic, no trail, glow or collider, shrunk to nothing.
    void DisAppearBall();
    // The ball can still score and show labels.
    bool canScore() const;
    engine::SphereCollider* sphere() const;

protected:
    void awake() override;
    BattingInnings* innings() const override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onSwingStart() override;
    void onHitMoment() override;
    void onGroundBeforeHit() override { sounds::randomBounce(0); }
    void onFielderTrigger(engine::GameObject& fielder) override;
    void onZoneTrigger(engine::GameObject& zone) override;
    double runWaitSeconds() const override { return kRunWaitSeconds; }
    int settleRuns() override;

private:
    void bounceOnPad(const std::string& tag);
};

// The big label; the most recent one is Inst while it lives.
class pogwick_animateLbl : public ResultLabel {
public:
    static inline const engine::Instance<pogwick_animateLbl> Inst{};
    // scene: "0", "1", "2", "3", "4", "6", "START", "GO", "OUT" (which also shows "CAUGHT")
    int labelIndex(const std::string& text) const override;

protected:
    void awake() override { Inst = this; }
};

// The intro overlay: its animation's events only.
class pogwick_animatorInterface : public IntroOverlay {};

class pogwick_gameUIController : public BattingMatchController<Pogwick> {
public:
    static inline const engine::Instance<pogwick_gameUIController> Inst{};
    static constexpr double kLabelSeconds = 1;       // countdown and miss
    static constexpr double kPadLabelSeconds = 0.2;  // pads and the boundary

    Ref<engine::Animator> batsmanAnimator;  // scene: "offside_1/2", "legside_1/2"

    // Shown only while the ball can still score.
    void AnimateWithTxt(const std::string& text, double dismissTime) override;
    double labelSeconds() const override { return kLabelSeconds; }
    // The single shot record, reset, with a dynamic marker.
    Vec3 getmarkerPoint() override;
    void AnimatePlayer(const std::string& trigger);
    // A swipe just lifted times the hit by where the ball is now, on the named shots' timing
    // rows: the shot record's timing factor scales the hit impulse.
    void timeShot();

protected:
    void awake() override;
    void beforeCounting() override;
    bool mayLeave() const override;
};

}  // namespace cricket
