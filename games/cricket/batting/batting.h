// The batting core of the two swipe cricket games (Zandor and Pogwick): swipe input, the
// shot record, bowling with its countdown, run-up and release, the ball's flight up to the hit,
// stumps, fielders, the bowler's kit, and the per-App log of ball results.
//
// A game plugs its own rules in by deriving from DeliveryManager and BallFlight and its match
// controller from BattingMatchController (innings.h); nothing here knows a game's scoring.
//
// World convention of the batting scenes: the bowler runs in along +z, the ball travels
// towards +z, the batter stands at the high-z end and the batting camera looks back down the
// pitch (towards -z), so that a swipe up the screen sends the ball back past the bowler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/physics3d/physics3d.h"
#include "shell/behaviours/behaviours.h"

namespace cricket {

using engine::Vec3;
template <class T>
using Ref = engine::Ref<T>;

// ----------------------------------------------------------------------------------------------
// Swipe input

// Only POINTER_DOWN and POINTER_UP are ever set by sampling; POINTER_MOVING is declared only.
enum class InputState {
    POINTER_DOWN = 0,
    POINTER_MOVING = 1,
    POINTER_UP = 2,
    WAITING_FOR_INPUT = 3
};

// Samples the pointer once per frame: the first touch on a phone, the mouse elsewhere. Reads
// sample first when this frame has not been sampled yet, so readers need not run after it.
class InputManager : public engine::Component {
public:
    static inline const engine::Instance<InputManager> Instance{};

    bool useTouch = true;         // refreshed every frame: the app runs on a phone
    Ref<engine::Camera> mainCam;  // scene; sampling stops while it is disabled
    InputState inputState = InputState::WAITING_FOR_INPUT;
    Vec3 inputWorldPos{0};
    Vec3 inputScreenPos{0};  // pixels, z = 0
    Vec3 inputViewPort{0};   // mouse path only

    InputState pInputState();
    void pInputState(InputState state) { inputState = state; }
    Vec3 pInputWorldPos();
    Vec3 pInputScreenPos();
    Vec3 pInputViewPort();

protected:
    void awake() override { Instance = this; }
    void update() override { sample(); }

private:
    void sample();
    void sampleTouches(const engine::Camera& camera);
    void sampleMouse(const engine::Camera& camera);
    std::uint64_t sampledFrame_ = UINT64_MAX;
};

// The gesture recorder: one swipe from press to release, measured as a force, a unit direction
// (screen y up) and a duration. Active only while a delivery is in the air.
class Flick : public shell::MonoBase {
public:
    // scene (defaults as designed)
    float _AngleDivisor = 0.5f;  // applied to the swipe's horizontal part before normalising
    shell::MinMax _Force{1, 10};
    shell::MinMax _ForceLength{0.1f, 0.5f};  // fractions of the screen height
    bool _DebugDraw = false;
    bool _ShowTrail = true;
    Ref<engine::GameObject> _TrailParticle;
    float _ParticleDistance = 5;  // world units in front of the camera
    // scene: a control told of each swipe as it is lifted, while its points are still recorded
    std::function<void(const Flick&)> onRelease;

    // gesture state
    static constexpr std::size_t mMaxPositions = 2;
    float mStartTime = 0;          // scaled game seconds of the press
    std::vector<Vec3> mPositions;  // press point and latest point, screen pixels
    bool isMousePressed = false;
    float mFlickTime = 0;          // seconds from press to release; 0: no finished swipe
    std::vector<Vec3> pointsList;  // of the debug line
    Ref<engine::LineRenderer> line;
    Vec3 mousePos{0};

    // The last swipe of every gesture object of the App: force and direction are shared,
    // the duration is this object's.
    static float pFlickForce();
    static Vec3 pFlickVector();
    float pFlickTime() const { return mFlickTime; }
    // The swipe went to the right: the first point lies left of the last.
    bool isOffSide() const;
    // Force and direction to zero and no finished swipe; the recorded points stay.
    void ResetInputs();
    virtual float CalculateForce(Vec3 first, Vec3 last);
    // `value` pixels as a fraction of the screen height, clamped to 0..1.
    float PSS(float value) const;
    virtual void OnFlick() {}
    void ResetCanvas();

protected:
    void start() override;
    void update() override;

private:
    void FinalizeFlick();
    void UpdateFlickForce();
    void followFinger(Vec3 screenPosition);
};

class HitShot : public Flick {
public:
    void OnFlick() override {}
};

// One shot-detail record: where a delivery pitches, and the timing factor of the hit.
struct shotUtility {
    std::string _shotName;  // shot family; "legside" or "offside" after a dynamic marker
    Vec3 _minRange{0};      // pitching box: x and z drawn, y taken from _minRange
    Vec3 _maxRange{0};
    Vec3 chooseHitPoint{0};
    std::string _chooseShot;
    float hitAngle = 0;  // degrees
    Vec3 hitDirection{0};
    float shotTiming = 1;  // multiplies the next hit impulse

    void resetShotUtility();
    bool isShotValid() const;
    // Draws a pitching point in the box with the current App's random source.
    Vec3 getMarkerPoint(bool isDynamicShot);
};

// The timing rows of a named shot, by where the ball was when the shot was chosen: early
// (12 < z < 13.5), good (13.5 to 15), best (15 to 16), late anywhere else.
enum class ShotTiming { Early, Good, Best, Late };
ShotTiming shotTimingAt(float ballZ);
// The hit impulse's factor of a timing row, from a game's settings (`EARLY`, `GOOD` ...).
template <class Settings>
float timingFactor(ShotTiming timing) {
    switch (timing) {
        case ShotTiming::Early:
            return Settings::EARLY;
        case ShotTiming::Good:
            return Settings::GOOD;
        case ShotTiming::Best:
            return Settings::BEST;
        case ShotTiming::Late:
            break;
    }
    return Settings::LATE;
}

// The shot's direction in the camera's frame: the swipe's horizontal part sideways, its
// vertical part away from the camera, the angle lifting the ball.
Vec3 localShotDirection(Vec3 swipe, float angleOfHitDegrees);
// A hit needs the swing-start line passed, an upward swipe with some length, and a swipe that
// was finished (lifted) since the last reset.
bool isSwipeHit(bool passedSwingStart, Vec3 localDirection, Vec3 swipe, float flickTime);

// ----------------------------------------------------------------------------------------------
// The bowler, the stumps and the fielders

// One bowling type's run-up, in the bowler's local z.
struct ballingEnum {
    float initPosZ = 0;
    float targetPosZ = 0;
    float moveTime = 1;  // seconds
};

// A model part whose first material is the kit; the renderer reads the names.
class SkinnedMeshRenderer : public engine::Component {
public:
    std::vector<std::string> materials{""};
};

// On the bowler model: the bowling animation's release event and the bowler's kit.
class bowlerReleaseBall : public engine::Component {
public:
    static inline const engine::Instance<bowlerReleaseBall> Inst{};
    std::vector<Ref<SkinnedMeshRenderer>> _skinMeshes;  // scene
    std::vector<std::string> _skinCloths;               // scene: kit materials

    // Called by the bowling animation at the release frame.
    void BallRelease();
    // A kit drawn at random becomes the first material of every skinned mesh.
    void updateClothes();

protected:
    void awake() override { Inst = this; }
};

class stumpsController : public engine::Component {
public:
    static inline const engine::Instance<stumpsController> instance{};
    std::vector<Ref<engine::GameObject>> stumps;  // scene: each with a RigidBody
    std::vector<Vec3> defaultStumpPositions;      // world, recorded at creation

    // Every stump back upright where it stood, at rest, with gravity.
    void ResetStumps();

protected:
    void awake() override;
};

struct FielderPositions {
    std::vector<Ref<engine::Transform>> _pos;
};

class cricket_groundFielder : public engine::Component {
public:
    static inline const engine::Instance<cricket_groundFielder> Inst{};
    // scene: [0] the live fielders, [1..] layouts whose i-th transform places fielder i.
    std::vector<FielderPositions> _fielderPos;

    // Moves the fielders to a layout drawn from 1..count-1, facing the first stump.
    void updateFielder();

protected:
    void awake() override { Inst = this; }
};

// ----------------------------------------------------------------------------------------------
// What the core asks of a game's match controller.

class BallFlight;

class BattingInnings {
public:
    virtual ~BattingInnings() = default;
    // At each delivery's start: the board, and the innings' end when no ball is left.
    virtual void CheckBallStatus() = 0;
    // Whether another ball follows; at each over's start it also redraws the bowling type,
    // the fielders and the kit.
    virtual bool isContinueNextBall() = 0;
    // At each release: counts the ball, switches the gesture on, refreshes the board.
    virtual void UpdateBall() = 0;
    virtual void StopAnimation() = 0;
    // Shows a result or countdown label for `dismissTime` seconds.
    virtual void AnimateWithTxt(const std::string& text, double dismissTime) = 0;
    // The lifetime of countdown and miss labels.
    virtual double labelSeconds() const = 0;
    // The celebration of a four or a six.
    virtual void FireworkAnimation(bool is6) = 0;
    virtual Vec3 getmarkerPoint() = 0;
    // The delivery's result routines: a miss or wicket, and a counted hit.
    virtual void missRUN() = 0;
    virtual void showRUN(int runs) = 0;

    virtual Flick* gesture() = 0;
    virtual shotUtility& currentShot() = 0;
    // The bowler's colliders 0 and 1, off while the ball is on its way to the batter.
    virtual void setBowlerColliders(bool enabled) = 0;
    virtual engine::GameObject* controlHint() = 0;
    virtual const std::string& bowlingType() const = 0;  // "spin" or "fast"
    virtual bool isChallengeMode() const = 0;
    virtual bool resultScreenOpen() const = 0;
};

// ----------------------------------------------------------------------------------------------
// The first-game help: hints shown one at a time over frozen play, each with a pointer on what
// it explains (a score row, the bounce marker, the swipe area). A tap, or a few seconds of real
// time, moves on; the delivery's countdown waits for the last.

class HelpTour : public engine::Component {
public:
    struct Step {
        // scene: the hint's text and its pointer, on a panel that covers the screen
        Ref<engine::GameObject> panel;
        Ref<engine::Transform> pointer;
        // The screen point (pixels from the bottom-left) the pointer marks; unset: it stays.
        std::function<Vec3()> target;
    };
    std::vector<Step> steps;
    double secondsPerStep = 3;
    // scene: an intro overlay telling the same things all at once; hidden while the tour runs
    Ref<engine::GameObject> replaces;

    void begin(std::function<void()> finished);
    int currentStep() const { return at_; }  // -1: not running

protected:
    void update() override;

private:
    void show(int step);
    int at_ = -1;
    double shownAt_ = 0;
    std::function<void()> finished_;
};

// ----------------------------------------------------------------------------------------------
// One delivery: countdown, run-up, release, cameras.

class DeliveryManager : public engine::Component {
public:
    // The game's delivery manager in this App, for the bowling animation's release event.
    static inline const engine::Instance<DeliveryManager> Active{};

    // scene
    Ref<engine::GameObject> bowlerPlayer;
    Ref<engine::GameObject> bowlerballObj;     // the ball in the bowler's hand
    Ref<engine::GameObject> ballObj;           // the ball in play
    std::vector<ballingEnum> ballingEnums;     // [0] spin, [1] every other type
    std::vector<Ref<engine::Camera>> gameCam;  // [0] batting view, [1] follow view
    int RoundStart = 3;

    Ref<engine::Animator> bowlerAnimator;  // from the bowler model at creation
    Vec3 bowlerinitPos{0};                 // the bowler's local position at creation

    void Countdown();
    void onResume();
    virtual void OnNewBallBowl();
    void ThrowBall();
    void BowlerReleaseBall();
    // The first-game control hint: shown over frozen play for 3 s of real time, or as long as
    // its help tour runs when it has one.
    void ShowControllerImg();
    // The countdown before the first delivery is on: its labels are not runs.
    bool countingDown() const { return countingDown_; }
    // The follow view after a hit, the batting view for the next delivery (no cameras: no-op).
    void useFollowCamera(bool follow);

    virtual BattingInnings* innings() const = 0;

protected:
    void awake() override;
    void start() override;

    virtual BallFlight* ball() const = 0;
    virtual std::string_view hintKey() const = 0;
    // The game settings exist (only then is the first-game hint shown).
    virtual bool hasSettings() const = 0;

private:
    const ballingEnum* runUp() const;
    bool hintShowing_ = false;
    bool countingDown_ = false;
};

// ----------------------------------------------------------------------------------------------
// The ball: reset, throw, bounce, the swing-start and hit lines, the hit, stumps and catches.

class BallFlight : public engine::Component {
public:
    static inline const engine::Instance<BallFlight> Active{};

    // scene
    Ref<engine::TrailRenderer> ballTrail;
    Ref<engine::GameObject> marker;  // the pitching point of the current delivery
    float ballSpeed = 0;             // m/s of the delivery (impulse on a 1 kg ball)
    float bounceScalar = 0;
    float reachMinLimit = 0;  // world z of the swing-start line
    float reachMaxLimit = 0;  // world z of the hit line
    Ref<engine::RigidBody> rb;

    Vec3 defaultPosition{0};  // the release point: the ball's world position at creation
    float angle = 0;          // degrees: the climb after the bounce
    Vec3 targetPosition{0};
    Vec3 direction{0};
    int pitchCount = 0;  // ground contacts after the hit (a game may skip some)
    bool firstBounce = false;
    bool isBallThrown = false;
    bool isBallHit = false;
    bool isStump = false;
    bool isMiss = false;
    bool initAnimate = false;
    bool isBallHitDirectFielder = false;

    virtual void ResetBall();
    virtual void ThrowBall();
    // The ball leaves against `hitDirection`; the follow view takes over and WaitForRun starts.
    void HitTheBall(Vec3 hitDirection, float batSpeed);
    // After the hit: 0.2 s of real time, then the game's flight time in game time; a caught
    // ball then goes to the innings' miss routine, any other ball's runs to its run routine.
    engine::Routine WaitForRun();
    bool IsBallThrown() const { return isBallThrown; }
    void BallSpeed(float speed) { ballSpeed = speed; }

protected:
    void awake() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onTriggerEnter(engine::GameObject& other) override;

    virtual BattingInnings* innings() const = 0;
    // The first frame past the swing-start line.
    virtual void onSwingStart() {}
    // The first frame past the hit line while neither hit nor missed: judge the swipe.
    virtual void onHitMoment() = 0;
    virtual void onGroundBeforeHit() = 0;  // the bounce sound
    // After the hit: a ground contact is counted (when the game counts it), a stump or a
    // fielder's body stops the ball.
    virtual void afterHitCollision(const engine::Collision& collision);
    virtual bool countsGroundContact() const { return true; }
    // Seconds of game time a hit ball flies before its runs are counted.
    virtual double runWaitSeconds() const = 0;
    // The flight is over and the ball was not caught: bring it to rest and count its runs.
    virtual int settleRuns() = 0;
    // A "Fielder" trigger, before or after the hit.
    virtual void onFielderTrigger(engine::GameObject& fielder) = 0;
    // Any other trigger (scoring zones, the boundary), before or after the hit.
    virtual void onZoneTrigger(engine::GameObject&) {}

    // The building blocks the games' rules share.
    void stop();
    // The first bounce: gravity on, the ball climbs by bounceScalar at the delivery's speed.
    void bounceOffPitch();
    // A stump struck before the hit: it falls, the ball stops, the batter is out.
    void bowled(engine::GameObject& stump);
    // Caught by `fielder`: ball gone, body kinematic, speech bubble shown.
    void takeCatch(engine::GameObject& fielder);
    void switchGestureOff();
};

// ----------------------------------------------------------------------------------------------
// The batting games' sounds, through the scene's sound player (nothing without one).

namespace sounds {
void batHit();
void bounce();                 // the bounce source's current clip
void randomBounce(int index);  // -1: a clip other than the first and the last; else the first
void wicket(int index);        // 0 bowled, 1 caught
void fourApplause();
void sixApplause();
}  // namespace sounds

// ----------------------------------------------------------------------------------------------
// Ball results, for the headless runner and tests: every ball of the current innings in order
// (a game's match controller starts the list afresh when its screen is created).

struct BallResult {
    int ball = 0;      // 0-based, as in score events
    int code = 0;      // the game's result code (Zandor: runs 0..6, 7 for a wicket)
    std::string text;  // the label shown ("4", "OUT", "CAUGHT" ...)
    bool hit = false;  // the batter hit it (a caught ball too); false: missed or bowled
};

class BallLog {
public:
    explicit BallLog(engine::App&) {}
    std::vector<BallResult> results;
};

inline BallLog& ballLog(engine::App& app) {
    return app.extension<BallLog>();
}

}  // namespace cricket
