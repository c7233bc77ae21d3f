// The ball in play: reset, throw, bounce, the swing-start and hit lines, the hit, stumps and
// catches. Scoring after the hit is the game's.
#include <cmath>
#include <sstream>

#include "engine/tween/tween.h"
#include "games/cricket/batting/batting.h"

namespace cricket {
namespace {

// A delivery runs from ResetBall through ThrowBall to a hit or a miss, and the flags that
// ResetBall clears let each stage happen once. While the ball flies, update compares its world z
// with the two lines, and the physics callbacks deal with the pitch, stumps and fielders.
// HitTheBall starts WaitForRun, which later hands the outcome to the innings.
constexpr float kBallScale = 1.3f;
constexpr float kDegrees = 57.2957795f;

bool hasBody(const engine::RigidBody* body) {
    return body && body->isActiveAndEnabled();
}

std::string describe(Vec3 v) {
    std::ostringstream text;
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

}  // namespace

void BallFlight::awake() {
    Active = this;
    if (!rb) rb = gameObject().getComponent<engine::RigidBody>();
}

// Also undoes takeCatch, which leaves the body kinematic and the ball at zero scale.
void BallFlight::ResetBall() {
    pitchCount = 0;
    firstBounce = isBallThrown = isBallHit = isStump = isMiss = initAnimate = false;
    isBallHitDirectFielder = false;
    if (rb) {
        if (hasBody(rb.get())) rb->setVelocity(Vec3(0));
        // Without gravity the throw is a straight line to the marker; bounceOffPitch or HitTheBall
        // switches it on.
        rb->useGravity = false;
        rb->isKinematic = false;
    }
    transform().setPosition(defaultPosition);
    if (ballTrail) ballTrail->clear();
    if (BattingInnings* game = innings()) {
        if (marker) marker->transform().setPosition(game->getmarkerPoint());
        game->setBowlerColliders(false);
    }
    transform().setLocalScale(Vec3(kBallScale));
}

// The impulse adds to whatever velocity the body has, so ResetBall must have brought the ball to
// rest. A release at (0, 2, 0) and a marker at (0, 0, 20) give a direction of about (0, -0.1,
// 0.995); a marker exactly on the release point falls back to +z.
void BallFlight::ThrowBall() {
    if (isBallThrown) return;
    isBallThrown = true;
    targetPosition = marker ? marker->transform().position() : defaultPosition;
    const Vec3 path = targetPosition - defaultPosition;
    direction = engine::length(path) > 0 ? engine::normalize(path) : Vec3(0, 0, 1);
    if (rb) rb->addForce(direction * ballSpeed, engine::ForceMode::Impulse);
}

void BallFlight::HitTheBall(Vec3 hitDirection, float batSpeed) {
    if (isBallHit) return;
    if (DeliveryManager* delivery = DeliveryManager::Active) delivery->useFollowCamera(true);
    isBallHit = true;
    // The incoming velocity has to go first, or the hit impulse would only be added to it.
    stop();
    sounds::batHit();
    direction = engine::length(hitDirection) > 0 ? engine::normalize(hitDirection) : Vec3(0);
    // With ballSpeed 20, batSpeed 8 and shotTiming 1.5, hitSpeed is 18 and the impulse 27. A zero
    // hitDirection gives no impulse at all.
    const float hitSpeed = ballSpeed * 0.5f + batSpeed;
    app().log().info("====direction " + describe(direction) + " ===batSpeed" +
                     std::to_string(batSpeed) + " ===hitSpeed" + std::to_string(hitSpeed));
    float timing = 1;
    if (BattingInnings* game = innings()) timing = game->currentShot().shotTiming;
    if (rb) {
        rb->addForce(-direction * hitSpeed * timing, engine::ForceMode::Impulse);
        // After a bounce gravity is already on; a ball hit before pitching still needs it.
        if (!firstBounce) rb->useGravity = true;
    }
    startRoutine(WaitForRun());
}

engine::Routine BallFlight::WaitForRun() {
    co_await engine::waitRealtime(0.2);
    double timer = 0;
    while (!(isBallHit && timer > runWaitSeconds())) {
        co_await engine::fixedStep();
        timer += app().time().fixedDeltaTime();
    }
    BattingInnings* game = innings();
    if (!game) co_return;
    if (isBallHitDirectFielder) {
        // A catch counts as a wicket, so it sets the same flag as a struck stump.
        isStump = true;
        game->missRUN();
        co_return;
    }
    game->showRUN(settleRuns());
}

// Dereferences the other object unchecked; onCollisionEnter has already turned away a null one.
void BallFlight::afterHitCollision(const engine::Collision& collision) {
    const engine::GameObject& other = *collision.other;
    if (other.compareTag("Ground")) {
        if (countsGroundContact()) pitchCount += 1;
    } else if (other.compareTag("Stump") || other.compareTag("Fielder")) {
        stop();
    }
}

void BallFlight::update() {
    if (!isBallThrown) return;
    const float z = transform().position().z;
    // Tested before the hit line, so a fast ball that crosses both lines within one frame still
    // starts the swing before it is judged.
    if (!initAnimate && z > reachMinLimit) {
        initAnimate = true;
        onSwingStart();
    }
    if (z <= reachMaxLimit) return;
    if (!isBallHit && !isMiss) {
        // Set before the call so that the swipe is judged once. HitTheBall does not clear it.
        isMiss = true;
        onHitMoment();
    }
    // Must follow onHitMoment, because it resets the swipe's force and direction.
    switchGestureOff();
}

void BallFlight::switchGestureOff() {
    BattingInnings* game = innings();
    Flick* gesture = game ? game->gesture() : nullptr;
    // Reached every frame past the hit line; once the gesture is inactive, the rest is skipped.
    if (!gesture || !gesture->gameObject().activeSelf()) return;
    gesture->gameObject().setActive(false);
    gesture->ResetInputs();
    game->setBowlerColliders(true);
}

void BallFlight::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.other;
    if (!other) return;
    if (isBallHit) {
        afterHitCollision(collision);
        return;
    }
    if (other->compareTag("Ground")) {
        // Only the first contact redirects the ball, while the hook below runs on every ground
        // contact before the hit.
        if (!firstBounce) bounceOffPitch();
        onGroundBeforeHit();
    } else if (other->compareTag("Stump")) {
        bowled(*other);
    }
}

void BallFlight::onTriggerEnter(engine::GameObject& other) {
    if (other.compareTag("Fielder")) {
        onFielderTrigger(other);
    } else {
        onZoneTrigger(other);
    }
}

void BallFlight::bounceOffPitch() {
    firstBounce = true;
    if (!rb) return;
    rb->useGravity = true;
    // Works from the stored direction, not the body's velocity. Direction (0, -0.1, 0.995) with
    // bounceScalar 0.1 and ballSpeed 20 turns y into 0.2, an angle of about 11.4 degrees. As
    // ballSpeed is a factor, faster balls climb more steeply.
    const Vec3 bounced{direction.x, -direction.y * bounceScalar * ballSpeed, direction.z};
    direction = engine::length(bounced) > 0 ? engine::normalize(bounced) : Vec3(0, 0, 1);
    angle = std::atan2(direction.y, direction.z) * kDegrees;
    rb->setVelocity(direction * ballSpeed);
}

void BallFlight::bowled(engine::GameObject& stump) {
    sounds::wicket(0);
    if (auto* body = stump.getComponent<engine::RigidBody>()) body->useGravity = true;
    stop();
    isStump = true;
}

// Leaves gravity alone, so a ball stopped in the air can still drop.
void BallFlight::stop() {
    if (!hasBody(rb.get())) return;
    rb->setVelocity(Vec3(0));
    // A rolling ball keeps its spin and would roll on out of the fielder's hands.
    rb->setAngularVelocity(Vec3(0));
}

void BallFlight::takeCatch(engine::GameObject& fielder) {
    if (rb) rb->isKinematic = true;
    // WaitForRun reads this flag to choose missRUN over showRUN.
    isBallHitDirectFielder = true;
    transform().setLocalScale(Vec3(0));
    sounds::wicket(1);
    engine::Transform* parent = fielder.transform().parent();
    // The bubble is looked up under the fielder's parent. Without one the catch still stands,
    // since its state is already set.
    engine::Transform* bubble = parent ? parent->find("caoughtOutBuble") : nullptr;
    if (!bubble) return;
    engine::GameObject& shown = bubble->gameObject();
    // The bubble may be gone by the time the first tween ends, so the callback holds a Ref and
    // tests it. The bubble grows for 0.4 s, stays for 2 s and shrinks for 0.2 s.
    Ref<engine::GameObject> held(shown);
    engine::tweens(app())
        .scale(shown, {1, 0.4f, 1}, 0.4)
        .setEase(engine::Ease::OutBounce)
        .setOnComplete([held] {
            if (!held) return;
            engine::tweens(held->app())
                .scale(*held, Vec3(0), 0.2)
                .setDelay(2)
                .setEase(engine::Ease::InBounce);
        });
}

}  // namespace cricket
