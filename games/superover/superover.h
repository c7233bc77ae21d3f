// Ovrin, the tap-timing cricket game: a bat marker sweeps over a shuffled row of run tiles and
// a tap stops it; the tile nearest the marker decides the ball. The play screen acts the ball
// out (bowler, ball on a 2D body, batsman, stumps) and the over controller counts the innings
// on the match framework (online against a player or a bot, or the practice match).
//
// Result codes of one ball: runs 0, 1, 2, 3, 4 or 6, and 7 for a wicket.
//
// Units: the play screen lives in the UI layer; its world units are those of its canvas, whose
// scale the scene sets (scenes/superover), so marker speeds and shot velocities read the same
// on every screen size.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/physics2d/physics2d.h"
#include "engine/ui/ui.h"
#include "match/framework/match.h"
#include "shell/behaviours/behaviours.h"

namespace superover {

using engine::Vec2;
using engine::Vec3;
template <class T>
using Ref = engine::Ref<T>;
using match::Superover;
using superover_GS = match::superover_GS;
using superover_qPlayer = match::superover_qPlayer;

inline constexpr int kWicket = 7;

enum class BallSpeed { SLOW = 0, MEDIUM = 1, FAST = 2 };
enum class TapStatus {
    None = 0,      // taps ignored
    GetReady = 1,  // a tap starts the ball at once
    Play = 2,      // a tap stops the marker
};

// ----------------------------------------------------------------------------------------------
// The rules of one ball, apart from the screen.

// Seconds the bowler runs and the ball travels by speed class (1.0, 0.8, 0.6).
double bowlingDuration(BallSpeed speed);
// The result code a tile's outcome sends: "DOT" 0, "W" 7, else its runs.
int resultCode(const std::string& outcome);
// The runs a hit counts: 1, 2, 3 or 4 for those outcomes, else 6.
int hitRuns(const std::string& outcome);
// The index of the tile nearest `marker` (world positions); on equal distance the later tile
// wins. -1 without tiles.
int closestTile(std::span<const Vec3> tiles, Vec3 marker);
// Shot directions of a six and a four, before their magnitude (draws i, j, then x, then y).
Vec2 get6ShotDirection(engine::Random& random);
Vec2 get4ShotDirection(engine::Random& random);
// The ball's velocity after the bat for an outcome, in world units per second (draws a first).
Vec2 shotVelocity(const std::string& outcome, engine::Random& random);

// ----------------------------------------------------------------------------------------------
// The play screen

// Lays the row's tiles out left to right in sibling order while enabled; switched off while a
// chosen tile is raised, so that its new sibling place does not move it.
class superover_runLayout : public engine::Component {
public:
    std::vector<Ref<engine::GameObject>> tiles;  // scene: the tiles it arranges
    float spacing = 0;                           // between neighbouring tiles, local units

    void layout();

protected:
    void update() override { layout(); }
};

class superover_playUI : public engine::Component, public engine::PointerClickHandler {
public:
    static inline const engine::Instance<superover_playUI> Inst{};

    // scene
    std::vector<Ref<engine::GameObject>> runsObj;  // each tile's name is its outcome
    Ref<superover_runLayout> _runGrp;
    Ref<engine::GameObject> batObj;                      // the marker, a sibling of the tiles
    std::vector<Ref<engine::Transform>> boundaryPoints;  // [0], [1]: the sweep's two ends
    // [0] the bowler; [1] the release point
    std::vector<Ref<engine::Transform>> bowlerTrans;
    // [0] the batsman; [1] after the shot, [2] the far crease, [3] back at the near end
    std::vector<Ref<engine::Transform>> batsmanTrans;
    // [0] the ball (hand), [1] the bat, [2] the stumps, [3] the lofted ball of a six
    std::vector<Ref<engine::Transform>> ballTrans;
    // [0] the speed indicator (start), [1] its end
    std::vector<Ref<engine::Transform>> ballTrackerTrans;
    Ref<engine::Animator> batsmanStumpAnimator;  // triggers "idle", "out"
    Ref<engine::Text> ballTrackTxt;              // its parent carries the speed-class image
    Ref<engine::Text> readyTxt;
    Ref<engine::CanvasGroup> _readyRect;
    Ref<engine::TrailRenderer> ballTrail;
    Ref<engine::LineRenderer> loftedLine;  // the six's line, world points
    // marker speeds of the three classes, world units per second
    shell::MinMax _slowBallSpeed, _mediumBallSpeed, _fastBallSpeed;
    int RoundStart = 3;

    // world positions recorded at start, index i being transform i
    std::vector<Vec3> bowlerPoints, batsmanPoints, ballPoints, ballTrackerPoints;

    TapStatus _tapStatus = TapStatus::None;
    std::string _Run = "DOT";
    bool backToOrigin = false;
    float Counter = 0;  // half-sweeps done
    float batSpeed = 0;
    int ballSpeed = 0;    // BallSpeed
    bool tapped = false;  // this ball's marker was stopped by a tap, not by the sweep's end
    Vec2 _dirVector{0};

    void Countdown();
    void OnNewBallBowl();
    void Reset_Start();
    void ResetAll();
    void startBowling();
    void GetReadyToChoose();
    void HittheBall();
    void RandomizeRun();
    void updateBallIndication();
    void removeVelocity();
    void batsmanStopAnimator();
    void onReadyAlphaChange(float value);
    int getClosest();
    engine::Routine batAnimate(double wait);
    engine::Routine BowlerRun();

    // The tap handler: pointer clicks anywhere on the play area.
    void onPointerClick(const engine::PointerEvent& event) override;
    void tap();
    // The practice hint goes at the first tap, the first ball or the back key; true when it
    // was showing.
    static bool hidePracticeHint();

    engine::GameObject* ball() const;
    engine::Rigidbody2D* ballBody() const;
    static const char* speedName(BallSpeed speed);  // "SLOW", "MEDIUM", "FAST"

protected:
    void awake() override;
    void start() override;

private:
    void runBetweenWickets(const std::string& outcome);
    engine::Routine dragBall(double seconds, float dragPerStep);
    void setMoving(const Ref<engine::Transform>& figure, float value);
    engine::TweenRef moveTo(engine::Transform& object, Vec3 to, double seconds);
    engine::RoutineHandle sweep_;
};

// ----------------------------------------------------------------------------------------------
// The over controller

// The big label of a result or a countdown step.
class superover_animateLbl : public engine::Component {
public:
    // scene: "0", "1", "2", "3", "4", "6", "START", "GO", "OUT"
    std::vector<Ref<engine::GameObject>> lblObjs;
    static constexpr float kGrowTo = 1.3f;
    static constexpr double kSeconds = 0.9;

    // Which of lblObjs shows `text`; -1 for none.
    static int labelIndex(const std::string& text);
    void Init(const std::string& text);
};

// Its count of balls played (super_ballLaunch) is the framework's ballLaunch, which the score
// events number their balls by.
class superover_gameUIController : public match::superover_MatchController {
public:
    static inline const engine::Instance<superover_gameUIController> Inst{};

    // scene (the framework's _gamePlayers, winPrefab and resultParent too)
    std::string animatePrefab;
    Ref<engine::Transform> animateScoreParent;
    Ref<engine::GameObject> scoreCardRect, scoreCardRef;
    Ref<engine::Text> overLbl, overTxt;
    Ref<engine::GameObject> backBtn;

    void AnimateWithTxt(const std::string& text);
    void CheckBallStatus();
    bool isContinueNextBall() const;
    void UpdateBall();
    void missRUN(bool isWicket);
    void showRUN(int run);
    void ExitGame() override;
    void startPractice() override;
    void updateOverBoard();
    int gameOver() const;
    // The back key may ask to leave now.
    bool mayAskToLeave() const;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    bool alertOrResultShown() const;
    engine::Routine missRun(bool isWicket);
    engine::Routine showRun(int run);
    void report(int code, const std::string& outcome);
    bool finishSent_ = false;
};

// ----------------------------------------------------------------------------------------------
// Ball results, for the headless runner, tests and the tapper's statistics: every ball of the
// current innings in order (the controller starts the list afresh when its screen is created).

struct BallResult {
    int ball = 0;         // 0-based, as in score events
    int code = 0;         // 0..6, 7 for a wicket
    std::string outcome;  // the tile: "DOT", "1" ... "W"
    BallSpeed speed = BallSpeed::SLOW;
    bool tapped = false;  // false: the full sweep ran out
};

class BallLog {
public:
    explicit BallLog(engine::App&) {}
    std::vector<BallResult> results;
};

inline BallLog& ballLog(engine::App& app) {
    return app.extension<BallLog>();
}

}  // namespace superover
