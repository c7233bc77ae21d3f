// Pointer sampling and the gesture recorder.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/input/input.h"
#include "games/cricket/batting/batting.h"
#include "shell/launch/launch.h"

namespace cricket {
namespace {

// What the gesture objects of one App share: the last swipe's force and direction.
struct SharedSwipe {
    explicit SharedSwipe(engine::App&) {}
    float force = 0;
    Vec3 vector{0};
};

// The static accessors have no gesture object to ask, so the App is looked up here; a call with no
// current App trips the assert.
SharedSwipe& shared() {
    engine::App* app = engine::App::current();
    assert(app && "the swipe is read inside an App");
    return app->extension<SharedSwipe>();
}

Vec3 screenPoint(engine::Vec2 position) {
    return {position.x, position.y, 0};
}

}  // namespace

// --- InputManager

InputState InputManager::pInputState() {
    // Sampling before each read means the getters can be called in any order within a frame and
    // still agree.
    sample();
    return inputState;
}

Vec3 InputManager::pInputWorldPos() {
    sample();
    return inputWorldPos;
}

Vec3 InputManager::pInputScreenPos() {
    sample();
    return inputScreenPos;
}

Vec3 InputManager::pInputViewPort() {
    sample();
    return inputViewPort;
}

// Only the first call in a frame reads the input. The frame is marked before the camera check, so
// when the camera is missing or inactive, the previous positions and state stand for that frame.
void InputManager::sample() {
    const std::uint64_t frame = app().time().frameCount();
    if (sampledFrame_ == frame) return;
    sampledFrame_ = frame;
    useTouch = shell::game_utility::IsMobilePlatform();
    const engine::Camera* camera = mainCam.get();
    if (!camera || !camera->isActiveAndEnabled()) return;
    if (useTouch) {
        sampleTouches(*camera);
    } else {
        sampleMouse(*camera);
    }
}

void InputManager::sampleTouches(const engine::Camera& camera) {
    const engine::Input& input = engine::input(app());
    // With no finger down, the last position and state are kept, so a lifted finger's POINTER_UP
    // stays readable.
    if (input.touchCount() == 0) return;
    // Positions follow the first finger; any finger's phase moves the state.
    inputScreenPos = screenPoint(input.getTouch(0).position);
    inputWorldPos = camera.screenToWorldPoint(inputScreenPos);
    // The last finger with a matching phase wins: if the first began and the second ended in one
    // frame, the state is POINTER_UP. Other phases leave it alone, so POINTER_DOWN lasts through
    // the whole hold.
    for (const engine::Touch& touch : input.touches()) {
        if (touch.phase == engine::TouchPhase::Ended ||
            touch.phase == engine::TouchPhase::Canceled) {
            inputState = InputState::POINTER_UP;
        } else if (touch.phase == engine::TouchPhase::Began) {
            inputState = InputState::POINTER_DOWN;
        }
    }
}

void InputManager::sampleMouse(const engine::Camera& camera) {
    const engine::Input& input = engine::input(app());
    inputScreenPos = screenPoint(input.mousePosition());
    inputWorldPos = camera.screenToWorldPoint(inputScreenPos);
    inputViewPort = camera.screenToViewportPoint(inputScreenPos);
    if (input.getMouseButtonDown(0)) {
        inputState = InputState::POINTER_DOWN;
    } else if (input.getMouseButtonUp(0)) {
        inputState = InputState::POINTER_UP;
    }
}

// --- Flick

float Flick::pFlickForce() {
    // The value outlives the release, so the ball can still read it at its hit moment; ResetInputs
    // or the next swipe replaces it.
    return shared().force;
}

Vec3 Flick::pFlickVector() {
    return shared().vector;
}

bool Flick::isOffSide() const {
    // A swipe that ends right of its start is off side; equal x counts as leg side. FinalizeFlick
    // empties the positions, so ask during the swipe or from its release callback.
    return !mPositions.empty() && mPositions.front().x < mPositions.back().x;
}

void Flick::ResetInputs() {
    // The zero vector makes isSwipeHit refuse a hit until a new swipe is recorded. A finger still
    // down writes force and vector again on the next update.
    shared().force = 0;
    shared().vector = Vec3(0);
    mFlickTime = 0;
}

float Flick::CalculateForce(Vec3 first, Vec3 last) {
    // Maps swipe length linearly onto the force range. With lengths 0.1 to 0.5 and forces 10 to
    // 30, a swipe of 0.3 gives t = 0.5 and force 20. The clamp needs Min no greater than Max;
    // equal limits give full force instead of dividing by zero.
    const float span = _ForceLength.Max - _ForceLength.Min;
    const float length =
        std::clamp(PSS(engine::length(last - first)), _ForceLength.Min, _ForceLength.Max);
    const float t = span > 0 ? (length - _ForceLength.Min) / span : 1.0f;
    return engine::lerp(_Force.Min, _Force.Max, t);
}

float Flick::PSS(float value) const {
    // Length becomes a fraction of the screen height, sideways swipes included, so force does not
    // depend on resolution: 540 pixels on a 1080-pixel-high screen is 0.5.
    const float height = static_cast<float>(app().screenHeight());
    return height > 0 ? std::clamp(value / height, 0.0f, 1.0f) : 0.0f;
}

void Flick::ResetCanvas() {
    pointsList.clear();
    if (!line) return;
    line->setPositionCount(0);
    line->color = engine::Color::white();
}

void Flick::start() {
    line = gameObject().getComponent<engine::LineRenderer>();
    if (!line) return;
    line->setEnabled(true);
    line->setPositionCount(0);
    line->width = 1;
}

void Flick::update() {
    InputManager* sampler = InputManager::Instance;
    if (!sampler) return;
    const InputState state = sampler->pInputState();
    // The sampled state stays down for the whole hold, so isMousePressed is what turns it into a
    // single start and a single end.
    if (!isMousePressed && state == InputState::POINTER_DOWN) {
        isMousePressed = true;
        if (mPositions.empty()) mPositions.push_back(sampler->pInputScreenPos());
        mStartTime = static_cast<float>(app().time().time());
        _ShowTrail = false;
    }
    // The release comes before recording, so the lifting frame adds no point and the force stays
    // as the last held frame left it.
    if (isMousePressed && state == InputState::POINTER_UP) {
        isMousePressed = false;
        FinalizeFlick();
        _ShowTrail = false;
    }
    if (!isMousePressed) return;
    const Vec3 position = sampler->pInputScreenPos();
    // When the list is full, the newest point overwrites the last slot. Force and direction need
    // only the front and back, which remain the start and the current position.
    if (mPositions.size() < mMaxPositions) {
        mPositions.push_back(position);
    } else {
        mPositions.back() = position;
    }
    UpdateFlickForce();
    _ShowTrail = true;
    followFinger(position);
}

void Flick::FinalizeFlick() {
    if (!mPositions.empty()) {
        // The duration is set before the callbacks so they can read it, and the positions are
        // cleared after them because isOffSide needs both ends.
        mFlickTime = static_cast<float>(app().time().time()) - mStartTime;
        OnFlick();
        if (onRelease) onRelease(*this);
    }
    mPositions.clear();
}

void Flick::UpdateFlickForce() {
    SharedSwipe& swipe = shared();
    if (mPositions.empty()) {
        swipe.force = 0;
        swipe.vector = Vec3(0);
        return;
    }
    const Vec3 first = mPositions.front();
    const Vec3 last = mPositions.back();
    swipe.force = CalculateForce(first, last);
    Vec3 vector = last - first;
    // Scaling x before normalizing bends the direction but not the force, which was taken from the
    // raw points. With a divisor of 0.5, a swipe of (100, 100) points along (50, 100).
    vector.x *= _AngleDivisor;
    swipe.vector = engine::length(vector) > 0 ? engine::normalize(vector) : Vec3(0);
}

void Flick::followFinger(Vec3 screenPosition) {
    if (!_ShowTrail) return;
    const InputManager* sampler = InputManager::Instance;
    const engine::Camera* camera = sampler ? sampler->mainCam.get() : nullptr;
    if (_TrailParticle && camera) {
        _TrailParticle->transform().setPosition(
            camera->screenToWorldPoint({screenPosition.x, screenPosition.y, _ParticleDistance}));
    }
    if (!_DebugDraw) return;
    app().log().debug(" Drawing Curve");
    const Vec3 point{screenPosition.x, screenPosition.y, 100};
    // A finger that rests or returns to a recorded pixel adds no duplicate; the list grows until
    // ResetCanvas.
    if (std::find(pointsList.begin(), pointsList.end(), point) == pointsList.end()) {
        pointsList.push_back(point);
    }
    if (line) line->setPositions(pointsList);
}

// --- shotUtility

Vec3 localShotDirection(Vec3 swipe, float angleOfHitDegrees) {
    constexpr float kRadians = 0.0174532925f;
    // Upward swipe becomes forward travel and the angle's sine becomes height. A swipe of (0, 1)
    // at 30 degrees gives (0, 0.5, 1), which normalizes to about (0, 0.45, 0.89). A zero swipe
    // points straight up, and isSwipeHit rejects it for having no forward part.
    const Vec3 local{swipe.x, std::sin(angleOfHitDegrees * kRadians), swipe.y};
    return engine::length(local) > 0 ? engine::normalize(local) : Vec3(0);
}

bool isSwipeHit(bool passedSwingStart, Vec3 localDirection, Vec3 swipe, float flickTime) {
    return passedSwingStart && localDirection.z > 0 && engine::length(swipe) > 0 && flickTime != 0;
}

ShotTiming shotTimingAt(float z) {
    // The bands meet without gaps: 13.5 is Good and 15 is Best. Exactly 12, 16 and everything
    // outside are Late.
    if (z > 12 && z < 13.5f) return ShotTiming::Early;
    if (z >= 13.5f && z < 15) return ShotTiming::Good;
    if (z >= 15 && z < 16) return ShotTiming::Best;
    return ShotTiming::Late;
}

void shotUtility::resetShotUtility() {
    // The ranges, _shotName and hitDirection are kept; a timing of 1 leaves a factor-scaled
    // impulse unchanged.
    chooseHitPoint = Vec3(0);
    hitAngle = 0;
    shotTiming = 1;
    _chooseShot.clear();
}

bool shotUtility::isShotValid() const {
    // An empty _chooseShot is found in any name, so after a reset it is the zero z that makes the
    // shot invalid.
    return _shotName.find(_chooseShot) != std::string::npos && chooseHitPoint.z != 0;
}

Vec3 shotUtility::getMarkerPoint(bool isDynamicShot) {
    engine::App* app = engine::App::current();
    assert(app && "a pitching point is drawn inside an App");
    engine::Random& random = app->random();
    // x is drawn before z; swapping them would change the points a given seed produces.
    const float x = random.range(_minRange.x, _maxRange.x);
    const float z = random.range(_minRange.z, _maxRange.z);
    // A dynamic shot is named by where it pitches: x of -0.4 is legside, -0.5 itself is offside.
    // Otherwise the existing name stays.
    if (isDynamicShot) _shotName = x > -0.5f ? "legside" : "offside";
    return {x, _minRange.y, z};
}

}  // namespace cricket
