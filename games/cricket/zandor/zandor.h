// Zandor, the swipe-batting cricket game: its delivery manager, its ball with the scoring
// zones and catches, and the match controller that runs the innings (online against a player
// or a bot, or a challenge level) on the match framework.
//
// Result codes of one ball: runs 0, 1, 2, 3, 4 or 6, and 7 for a wicket (bowled or caught).
#pragma once

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "games/cricket/batting/batting.h"
#include "games/cricket/batting/innings.h"
#include "match/framework/match.h"

namespace cricket {

using match::Cricket;
using cricket_GS = match::cricket_GS;
using cricket_qPlayer = match::cricket_qPlayer;

inline constexpr int kWicket = 7;

// ----------------------------------------------------------------------------------------------
// The swipe-to-shot rules, applied once per delivery at the hit moment.

// The row of the swing table a swipe's force falls in, with its draws made.
struct SwingBand {
    float runWaitTime = 0;  // seconds a hit ball flies before its runs are counted
    float batSpeed = 0;
    float angleOfHit = 0;  // degrees of lift
};
// Draws in the table's order from `random` (offset and angle; k first for forces of 8 or more).
SwingBand drawSwingBand(float force, engine::Random& random);

// A named shot's timing row by the ball's z when it was chosen (both ends of each draw included).
struct NamedShot {
    int hitAngle = 0;  // degrees, before the off/leg sign
    int batAngle = 0;
    float shotTiming = cricket_GS::MISS;
};
NamedShot chooseNamedShot(float ballZ, engine::Random& random);

// The batter's swing at a swipe just played, by its side: lofted ("_1") for a force that
// reaches the lofting rows of the swing table, along the ground ("_2") below. It draws nothing,
// so a swing leaves the match's random stream as it was.
std::string batterSwing(bool offSide, float force);

// ----------------------------------------------------------------------------------------------

class cricket_gameUIController;
class cricket_ballController;

class cricket_UIManager : public DeliveryManager {
public:
    static inline const engine::Instance<cricket_UIManager> Inst{};
    void OnNewBallBowl() override;

protected:
    void awake() override;
    BattingInnings* innings() const override;
    BallFlight* ball() const override;
    std::string_view hintKey() const override { return "crickethint"; }
    bool hasSettings() const override { return cricket_GS::Inst.get() != nullptr; }
};

class cricket_ballController : public BallFlight {
public:
    static inline const engine::Instance<cricket_ballController> Inst{};

    std::string boundaryTrigger;  // tag of the last scoring zone entered; empty: none
    float runWaitTime = 0;        // seconds a hit ball flies, drawn with its swing band

    void ResetBall() override;
    // The runs of a ball that came to rest, by the last zone and the ground contacts.
    int countRuns();

protected:
    void awake() override;
    BattingInnings* innings() const override;
    void onHitMoment() override;
    void onGroundBeforeHit() override { sounds::bounce(); }
    // A ball that reached the four zone is a four however often it bounces there.
    bool countsGroundContact() const override { return boundaryTrigger != "RUN_4"; }
    double runWaitSeconds() const override { return runWaitTime; }
    int settleRuns() override;
    void onFielderTrigger(engine::GameObject& fielder) override;
    void onZoneTrigger(engine::GameObject& zone) override;
};

// The big label of a result or a countdown step.
class cricket_animateLbl : public ResultLabel {
public:
    // scene: "0", "1", "2", "3", "4", "6", "START", "GO", "OUT", "CAUGHT"
    static constexpr double kSeconds = 0.9;

    int labelIndex(const std::string& text) const override;
};

// The intro overlay, with its texts.
class cricket_animatorInterface : public IntroOverlay {
public:
    Ref<engine::Text> ballIndicatorTxt, yourInformationTxt, oppInformationTxt, swipeMsgTxt,
        ballSpeedTxt, readyMsgTxt;

protected:
    void start() override;
};

class cricket_gameUIController : public BattingMatchController<Cricket> {
public:
    static inline const engine::Instance<cricket_gameUIController> Inst{};

    // scene
    Ref<engine::Animator> _umpireAnimator;  // optional: "out", "four", "six"
    Ref<engine::Animator> batsmanAnimator;  // optional: "offside_1/2", "legside_1/2"
    std::vector<shotUtility> shotDetails;

    double labelSeconds() const override { return cricket_animateLbl::kSeconds; }
    // A pitching box drawn from shotDetails.
    Vec3 getmarkerPoint() override;
    // Offered to scene controls: play the named shot ("offside...", "legside...").
    void onHitTheBallClick(const std::string& name);
    // The batter swings at a swipe just lifted.
    void swingAt(const Flick& swipe);

protected:
    void awake() override;
    // Without an umpire to signal it, a catch reads "OUT".
    std::string wicketText(const BallFlight& ball) override;
    void announceRuns(int runs) override;
};

}  // namespace cricket
