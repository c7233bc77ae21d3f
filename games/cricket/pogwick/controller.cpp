// What Pogwick's match screen adds to the batting innings: labels gated by the ball, the single
// shot record and the timing of its hit, the batter's swing, and the tutorial's say in leaving.
#include "games/cricket/pogwick/pogwick.h"

namespace cricket {

void pogwick_gameUIController::awake() {
    BattingMatchController::awake();
    Inst = this;
}

void pogwick_gameUIController::AnimateWithTxt(const std::string& text, double dismissTime) {
    const pogwick_ballController* ball = pogwick_ballController::Inst;
    if (!ball || !ball->canScore()) return;
    BattingMatchController::AnimateWithTxt(text, dismissTime);
}

Vec3 pogwick_gameUIController::getmarkerPoint() {
    shot_details.resetShotUtility();
    return shot_details.getMarkerPoint(true);
}

void pogwick_gameUIController::AnimatePlayer(const std::string& trigger) {
    if (batsmanAnimator) batsmanAnimator->setTrigger(trigger);
}

void pogwick_gameUIController::timeShot() {
    const pogwick_ballController* ball = pogwick_ballController::Inst;
    if (!ball) return;
    shot_details.shotTiming =
        timingFactor<pogwick_GS>(shotTimingAt(ball->transform().position().z));
}

void pogwick_gameUIController::beforeCounting() {
    // The ball's runs are final: no pad may add to them or show a label any more.
    const pogwick_ballController* ball = pogwick_ballController::Inst;
    if (engine::SphereCollider* sphere = ball ? ball->sphere() : nullptr) {
        sphere->setEnabled(false);
    }
}

bool pogwick_gameUIController::mayLeave() const {
    if (!BattingMatchController::mayLeave()) return false;
    const match::pogwick_tutorialUI* tutorial = match::pogwick_tutorialUI::Inst;
    if (!tutorial) return true;
    const bool hintShown = tutorial->animatePanel && tutorial->animatePanel->activeSelf();
    return !hintShown && tutorial->isFinishTutorial;
}

int pogwick_animateLbl::labelIndex(const std::string& text) const {
    static const char* const kTexts[] = {"0", "1", "2", "3", "4", "6", "START", "GO", "OUT"};
    if (text == "CAUGHT") return 8;
    for (int i = 0; i < 9; ++i) {
        if (text == kTexts[i]) return i;
    }
    return -1;
}

}  // namespace cricket
