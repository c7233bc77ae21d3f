// Zandor's delivery manager and ball: the swipe judged at the hit line, the scoring zones,
// catches, and the timer that ends a hit delivery.
#include "engine/camera/camera.h"
#include "games/cricket/zandor/zandor.h"

namespace cricket {

// --- cricket_UIManager

void cricket_UIManager::awake() {
    Inst = this;
    DeliveryManager::awake();
}

void cricket_UIManager::OnNewBallBowl() {
    app().log().info("===OnNewBallBowl");
    DeliveryManager::OnNewBallBowl();
}

BattingInnings* cricket_UIManager::innings() const {
    return cricket_gameUIController::Inst.get();
}

BallFlight* cricket_UIManager::ball() const {
    return cricket_ballController::Inst.get();
}

// --- cricket_ballController

void cricket_ballController::awake() {
    Inst = this;
    BallFlight::awake();
}

BattingInnings* cricket_ballController::innings() const {
    return cricket_gameUIController::Inst.get();
}

void cricket_ballController::ResetBall() {
    BallFlight::ResetBall();
    boundaryTrigger.clear();
}

void cricket_ballController::onHitMoment() {
    cricket_gameUIController* game = cricket_gameUIController::Inst;
    if (!game) return;
    const float force = Flick::pFlickForce();
    const Vec3 swipe = Flick::pFlickVector();
    const SwingBand band = drawSwingBand(force, app().random());
    runWaitTime = band.runWaitTime;
    game->_AngleOfHit = band.angleOfHit;
    const Vec3 local = localShotDirection(swipe, band.angleOfHit);
    const engine::Camera* camera = engine::Camera::main(app());
    const Vec3 world = camera ? camera->transform().rotation() * local : local;
    const Flick* gesture = game->gesture();
    if (isSwipeHit(initAnimate, local, swipe, gesture ? gesture->pFlickTime() : 0)) {
        // The ball leaves along the swipe: HitTheBall pushes against the direction it is given.
        HitTheBall(-world, band.batSpeed);
    } else {
        game->missRUN();
    }
    switchGestureOff();
}

void cricket_ballController::onFielderTrigger(engine::GameObject& fielder) {
    stop();
    // A second fielder's trigger in the same step must not shorten the wait again.
    if (pitchCount != 0 || isBallHitDirectFielder) return;
    runWaitTime -= 1;
    takeCatch(fielder);
}

void cricket_ballController::onZoneTrigger(engine::GameObject& zone) {
    if (zone.tag().find("RUN") != std::string::npos) boundaryTrigger = zone.tag();
}

int cricket_ballController::countRuns() {
    if (boundaryTrigger.empty()) return 0;
    if (boundaryTrigger == "RUN1_2") return app().random().range(1, 3);
    if (boundaryTrigger == "RUN_3") return 3;
    return pitchCount > 0 ? 4 : 6;
}

int cricket_ballController::settleRuns() {
    stop();
    return countRuns();
}

}  // namespace cricket
