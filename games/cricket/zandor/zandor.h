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
// The shot's direction in the camera's frame: the swipe's horizontal part sideways, its
// vertical part away from the camera, the angle lifting the ball.
Vec3 localShotDirection(Vec3 swipe, float angleOfHitDegrees);
// A hit needs the swing-start line passed, an upward swipe with some length, and a swipe that
// was finished (lifted) since the last reset.
bool isSwipeHit(bool passedSwingStart, Vec3 localDirection, Vec3 swipe, float flickTime);

// A named shot's timing row by the ball's z when it was chosen (both ends of each draw included).
struct NamedShot {
    int hitAngle = 0;  // degrees, before the off/leg sign
    int batAngle = 0;
    float shotTiming = cricket_GS::MISS;
};
NamedShot chooseNamedShot(float ballZ, engine::Random& random);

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
    float runWaitTime = 0;

    void ResetBall() override;
    void HitTheBall(Vec3 hitDirection, float batSpeed) override;
    // After the hit: waits the band's time, then hands the runs or the catch to the innings.
    engine::Routine WaitForRun();
    // The runs of a ball that came to rest, by the last zone and the ground contacts.
    int countRuns();

protected:
    void awake() override;
    BattingInnings* innings() const override;
    void onHitMoment() override;
    void onGroundBeforeHit() override { sounds::bounce(); }
    void afterHitCollision(const engine::Collision& collision) override;
    void onFielderTrigger(engine::GameObject& fielder) override;
    void onZoneTrigger(engine::GameObject& zone) override;
};

// The big label of a result or a countdown step.
class cricket_animateLbl : public engine::Component {
public:
    // scene: "0", "1", "2", "3", "4", "6", "START", "GO", "OUT", "CAUGHT"
    std::vector<Ref<engine::GameObject>> lblObjs;
    static constexpr float kGrowTo = 1.3f;
    static constexpr double kSeconds = 0.9;

    // Which of lblObjs shows `text`; -1 for none.
    static int labelIndex(const std::string& text);
    void Init(const std::string& text);
};

// The intro overlay; its animation calls the three events.
class cricket_animatorInterface : public engine::Component {
public:
    Ref<engine::Text> ballIndicatorTxt, yourInformationTxt, oppInformationTxt, swipeMsgTxt,
        ballSpeedTxt, readyMsgTxt;

    void OnAnimationStart();
    void OnAnimationFinished();
    void OnAnimationResume();

protected:
    void start() override;
};

class cricket_gameUIController : public match::cricket_MatchController, public BattingInnings {
public:
    static inline const engine::Instance<cricket_gameUIController> Inst{};

    // scene (the framework's _gamePlayers, winPrefab and resultParent too)
    std::string challengeWinPrefab, animatePrefab;
    Ref<engine::Animator> _umpireAnimator;  // optional: "out", "four", "six"
    Ref<engine::Transform> animateScoreParent;
    Ref<engine::GameObject> _FlickObj;  // the gesture object (HitShot)
    std::vector<shotUtility> shotDetails;
    Ref<engine::GameObject> bowlerMeshObject;
    std::vector<Ref<engine::ParticleSystem>> _fountainSystem;
    Ref<engine::GameObject> scoreCardRect, scoreCardRef;
    Ref<engine::Text> overLbl, overTxt, ballLbl, targetLbl, wicketLbl, ballTxt, targetTxt,
        wicketTxt;
    Ref<engine::GameObject> backBtn;
    Ref<engine::GameObject> controlHintObj;
    Ref<engine::Text> controlHintLbl;

    bool isCrowdCheer = false;  // the celebration plays; the crowd figures read it
    float _AngleOfHit = 45;
    shotUtility shot_details;
    std::vector<Ref<engine::BoxCollider>> _bowlerColliders;
    shell::Challenge _curretChallenge;
    std::string ballingType = "spin";  // used when no settings object exists

    // --- BattingInnings
    void CheckBallStatus() override;
    bool isContinueNextBall() override;
    void UpdateBall() override;
    void StopAnimation() override;
    void AnimateWithTxt(const std::string& text) override;
    Vec3 getmarkerPoint() override;
    void missRUN() override;
    void showRUN(int runs) override;
    Flick* gesture() override;
    shotUtility& currentShot() override { return shot_details; }
    void setBowlerColliders(bool enabled) override;
    engine::GameObject* controlHint() override { return controlHintObj.get(); }
    const std::string& bowlingType() const override;
    bool isChallengeMode() const override;
    bool resultScreenOpen() const override;

    void FireworkAnimation(bool is6);
    // Offered to scene controls: play the named shot ("offside...", "legside...").
    void onHitTheBallClick(const std::string& name);
    void ExitGame() override;
    void updateChallengeUI();
    void updateScorecardUI();
    int totalBall() const;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    engine::Routine missRun();
    engine::Routine showRun(int runs);
    void endInnings();
    void report(int code, const std::string& text, bool hit);
    void nextDelivery();
    int overDrawnAt_ = -1;  // ballLaunch at which the over's redraw was made
};

}  // namespace cricket
