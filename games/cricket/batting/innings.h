// The innings of a batting match on the match framework, written once over the game tag
// (match::Cricket for Zandor, match::Pogwick): the stake, the over and challenge boards, the
// over's redraw of bowling type, fielders and kit, challenge counting, the innings' end, score
// events, and the two routines that end a delivery (a miss or wicket, a counted hit). The wicket
// code comes from the game's profile; a game adds its label table, how a wicket reads and what
// a counted hit shows.
#pragma once

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "games/cricket/batting/batting.h"
#include "match/framework/match.h"

namespace cricket {

// The big label of a result or a countdown step: the object of its text is switched on, the
// label grows for its lifetime and is then destroyed. The fifth and sixth entries of every
// game's table are "4" and "6", which also cheer.
class ResultLabel : public engine::Component {
public:
    std::vector<Ref<engine::GameObject>> lblObjs;  // scene, in the game's table order
    // scene: how the countdown's steps look, unlike a ball's runs in the same objects
    engine::Color countdownColour = engine::Color::fromBytes(120, 220, 255);
    int countdownFontSize = 150;
    static constexpr float kGrowTo = 1.3f;

    // Which of lblObjs shows `text`; -1 for none.
    virtual int labelIndex(const std::string& text) const = 0;
    void Init(const std::string& text, double dismissTime);
};

// The intro overlay; its animation calls the three events.
class IntroOverlay : public engine::Component {
public:
    void OnAnimationStart();
    void OnAnimationFinished();
    void OnAnimationResume();
};

template <class G>
class BattingMatchController : public match::MatchController<G>, public BattingInnings {
public:
    using Settings = match::GS<G>;

    // scene (the framework's _gamePlayers, winPrefab and resultParent too)
    std::string challengeWinPrefab, animatePrefab;
    Ref<engine::Transform> animateScoreParent;
    Ref<engine::GameObject> _FlickObj;  // the gesture object (HitShot)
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
    void AnimateWithTxt(const std::string& text, double dismissTime) override;
    void FireworkAnimation(bool is6) override;
    void missRUN() override;
    void showRUN(int runs) override;
    Flick* gesture() override;
    shotUtility& currentShot() override { return shot_details; }
    void setBowlerColliders(bool enabled) override;
    engine::GameObject* controlHint() override { return controlHintObj.get(); }
    const std::string& bowlingType() const override;
    bool isChallengeMode() const override;
    bool resultScreenOpen() const override;

    void ExitGame() override;
    void updateChallengeUI();
    void updateScorecardUI();
    int totalBall() const;

protected:
    void awake() override;
    void start() override;
    void update() override;

    // How a wicket reads: "OUT", or "CAUGHT" when the ball's body was made kinematic by a catch.
    virtual std::string wicketText(const BallFlight& ball);
    // A counted hit, before its 0.2 s wait.
    virtual void beforeCounting() {}
    // A counted hit after the wait: the game's label and signals.
    virtual void announceRuns(int) {}
    // Whether the back key may open the leave question now.
    virtual bool mayLeave() const;

private:
    engine::Routine missRun();
    engine::Routine showRun(int runs);
    void endInnings();
    void countForChallenge(int runs);
    void sendScore(int code);
    void report(int code, const std::string& text, bool hit);
    void nextDelivery();
    int overDrawnAt_ = -1;  // ballLaunch at which the over's redraw was made
};

extern template class BattingMatchController<match::Cricket>;
extern template class BattingMatchController<match::Pogwick>;

}  // namespace cricket
