// Pogwick's delivery manager and ball: the swing animated at the swing-start line, the swipe
// judged at the hit line, pads, the boundary and catches.
#include "engine/camera/camera.h"
#include "games/cricket/pogwick/pogwick.h"

namespace cricket {

// --- pogwick_UIManager

void pogwick_UIManager::awake() {
    Inst = this;
    DeliveryManager::awake();
}

void pogwick_UIManager::OnNewBallBowl() {
    // The last ball may have vanished: trail, collider and size come back before the reset.
    if (pogwick_ballController* flight = pogwick_ballController::Inst) {
        if (flight->ballTrail) flight->ballTrail->emitting = true;
        if (flight->rb && flight->rb->isActiveAndEnabled()) flight->rb->setVelocity(Vec3(0));
        // canScore reads this collider, so enabling it is also what lets the new ball score and
        // show labels again.
        if (engine::SphereCollider* sphere = flight->sphere()) sphere->setEnabled(true);
        flight->transform().setLocalScale(Vec3(1.3f));
    }
    DeliveryManager::OnNewBallBowl();
}

BattingInnings* pogwick_UIManager::innings() const {
    return pogwick_gameUIController::Inst.get();
}

BallFlight* pogwick_UIManager::ball() const {
    return pogwick_ballController::Inst.get();
}

// --- pogwick_ballController

void pogwick_ballController::awake() {
    Inst = this;
    BallFlight::awake();
}

BattingInnings* pogwick_ballController::innings() const {
    return pogwick_gameUIController::Inst.get();
}

engine::SphereCollider* pogwick_ballController::sphere() const {
    return gameObject().getComponent<engine::SphereCollider>();
}

// The collider doubles as the flag for a live ball. DisAppearBall and the controller's
// beforeCounting switch it off, and from then on pads, boundary and labels are refused.
bool pogwick_ballController::canScore() const {
    const engine::SphereCollider* collider = sphere();
    return collider && collider->enabled();
}

void pogwick_ballController::ResetBall() {
    BallFlight::ResetBall();
    if (glowObj) glowObj->setActive(true);
}

void pogwick_ballController::ThrowBall() {
    // Cleared before the throw, so no runs of the previous ball carry over.
    ballRun = 0;
    BallFlight::ThrowBall();
}

void pogwick_ballController::onSwingStart() {
    pogwick_gameUIController* game = pogwick_gameUIController::Inst;
    if (!game) return;
    // Drawn once and stored, because onHitMoment launches the ball with the same angle that picks
    // the animation here. An off side swing at 32 degrees plays "offside_2", one at 40
    // "offside_1".
    game->_AngleOfHit = drawAngleOfHit(app().random());
    const Flick* gesture = game->gesture();
    game->AnimatePlayer(swingTrigger(gesture && gesture->isOffSide(), game->_AngleOfHit));
}

void pogwick_ballController::onHitMoment() {
    pogwick_gameUIController* game = pogwick_gameUIController::Inst;
    if (!game) return;
    const float force = Flick::pFlickForce();
    const Vec3 swipe = Flick::pFlickVector();
    const Vec3 local = localShotDirection(swipe, game->_AngleOfHit);
    const engine::Camera* camera = engine::Camera::main(app());
    // Turns the shot from the camera's frame into the world, so a swipe up the screen sends the
    // ball away from the viewer. Without a camera the local direction serves as it is.
    const Vec3 world = camera ? camera->transform().rotation() * local : local;
    const Flick* gesture = game->gesture();
    // The forward test needs the local direction: after the camera's rotation, z no longer means
    // up the screen.
    if (isSwipeHit(initAnimate, local, swipe, gesture ? gesture->pFlickTime() : 0)) {
        // The ball leaves along the swipe: HitTheBall pushes against the direction it is given.
        HitTheBall(-world, drawBatSpeed(force, app().random()));
    } else {
        game->missRUN();
    }
    switchGestureOff();
}

void pogwick_ballController::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.other) return;
    const std::string& tag = collision.other->tag();
    const Vec3 at = transform().position();
    app().log().info("ball touched " + tag + " at " + std::to_string(at.x) + " " +
                     std::to_string(at.z));
    // Pads are handled here alone and do not reach the base class, which gets every other
    // collision.
    if (tag.find(kPadTag) != std::string::npos) {
        bounceOnPad(tag);
        return;
    }
    BallFlight::onCollisionEnter(collision);
}

void pogwick_ballController::bounceOnPad(const std::string& tag) {
    sounds::randomBounce(-1);
    // A pad's label lives 0.2 s; what the ball touches meanwhile is the same bounce.
    if (pogwick_animateLbl::Inst || !canScore()) return;
    // "BOUNCERUN4" gives 4. A tag without a digit in that place gives -1 and adds nothing, though
    // the bounce has been heard.
    const int value = padValue(tag);
    if (value < 0) return;
    ballRun += value;
    if (BattingInnings* game = innings()) {
        game->AnimateWithTxt(std::to_string(value), pogwick_gameUIController::kPadLabelSeconds);
    }
}

void pogwick_ballController::onZoneTrigger(engine::GameObject& zone) {
    app().log().info("ball entered " + zone.tag());
    // Gone over the rope once: a second piece of the rope in the same step adds nothing.
    if (!zone.compareTag(kBoundaryTag) || !canScore()) return;
    // Adds to what the pads gave: a 4 pad and then the rope make 10.
    ballRun += 6;
    if (BattingInnings* game = innings()) {
        game->AnimateWithTxt("6", pogwick_gameUIController::kPadLabelSeconds);
    }
    // Must follow the label, since AnimateWithTxt shows nothing once the collider is off.
    DisAppearBall();
}

void pogwick_ballController::onFielderTrigger(engine::GameObject& fielder) {
    app().log().info("ball entered " + fielder.tag());
    stop();
    // The ball stops at the fielder in any case, but it is a catch only if it has not pitched, has
    // no runs and is not flagged as a direct fielder hit.
    if (pitchCount != 0 || ballRun > 0 || isBallHitDirectFielder) return;
    takeCatch(fielder);
}

// OnNewBallBowl brings back the trail, collider and size, and ResetBall the glow; anything more
// switched off here needs its own way back.
void pogwick_ballController::DisAppearBall() {
    stop();
    if (rb) rb->isKinematic = true;
    if (ballTrail) ballTrail->emitting = false;
    if (glowObj) glowObj->setActive(false);
    if (engine::SphereCollider* collider = sphere()) collider->setEnabled(false);
    transform().setLocalScale(Vec3(0));
}

int pogwick_ballController::settleRuns() {
    // Taking the ball out of play first closes scoring, so the total returned is final. After a
    // boundary this simply repeats the same settings.
    DisAppearBall();
    return ballRun;
}

}  // namespace cricket
