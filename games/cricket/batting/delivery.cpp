// Start of play, the countdown, each delivery's run-up and release, and the cameras.
#include "engine/storage/storage.h"
#include "engine/tween/tween.h"
#include "games/cricket/batting/batting.h"

namespace cricket {

void DeliveryManager::awake() {
    // Published first, since the bowler's release, the result labels and the innings' next
    // delivery reach this object through Active.
    Active = this;
    if (bowlerPlayer) {
        bowlerAnimator = bowlerPlayer->getComponentInChildren<engine::Animator>(true);
        // Taken before a run-up moves the bowler; OnNewBallBowl restores x and y from it for each
        // delivery.
        bowlerinitPos = bowlerPlayer->transform().localPosition();
    }
}

void DeliveryManager::start() {
    // The ball waits hidden for its first release; it is built active so that it can register.
    if (ballObj) ballObj->setActive(false);
    // The hint is shown once: a stored key, or no settings at all, leads straight to the
    // countdown.
    if (hasSettings() && !engine::storedSettings(app()).hasKey(hintKey())) {
        ShowControllerImg();
    } else {
        Countdown();
    }
}

void DeliveryManager::ShowControllerImg() {
    BattingInnings* game = innings();
    engine::GameObject* hint = game ? game->controlHint() : nullptr;
    if (hint) hint->setActive(true);
    auto& stored = engine::storedSettings(app());
    // Marked as seen before the hint is dismissed, so quitting halfway through doesn't bring it
    // back. A failed save is only logged and play goes on.
    stored.setString(hintKey(), "1");
    if (const engine::Status saved = stored.save(); !saved) {
        app().log().warning("first-game hint not stored: " + saved.error());
    }
    hintShowing_ = true;
    app().setTimeScale(0);
    Ref<DeliveryManager> self(this);
    if (HelpTour* tour = hint ? hint->getComponent<HelpTour>() : nullptr) {
        tour->begin([self] {
            if (self) self->onResume();
        });
        // The tour reports its own end through the callback, so the timers below are not needed.
        return;
    }
    // The time scale is zero by now, so the tween must ignore it or its three seconds would never
    // pass.
    engine::tweens(app())
        .value(&gameObject(), 0.0f, 1.0f, 3.0, [](float) {})
        .setIgnoreTimeScale()
        .setOnComplete([self] {
            if (self) self->onResume();
        });
    // Challenge levels also schedule a resume in game time; onResume acts only once, so the
    // countdown never runs twice.
    if (game && game->isChallengeMode()) invoke("onResume", 2, [this] { onResume(); });
}

void DeliveryManager::onResume() {
    // The flag lets one caller through. If the three-second tween resumes play first, the later
    // invoke finds the flag cleared and returns before it can start a second countdown.
    if (!hintShowing_) return;
    hintShowing_ = false;
    app().setTimeScale(1);
    BattingInnings* game = innings();
    if (engine::GameObject* hint = game ? game->controlHint() : nullptr) hint->setActive(false);
    Countdown();
}

// Runs itself once a second, one label per call. From RoundStart 2 the labels are "2", "1",
// "START" and "GO", and "GO" also starts the first delivery.
void DeliveryManager::Countdown() {
    BattingInnings* game = innings();
    // Set before the label is made, because ResultLabel::Init reads it to choose the countdown
    // style; at -1 it is false, so "GO" keeps its own look.
    countingDown_ = RoundStart >= 0;
    if (RoundStart == -1) {
        if (game) game->AnimateWithTxt("GO", game->labelSeconds());
        OnNewBallBowl();
        return;
    }
    if (game) {
        game->AnimateWithTxt(RoundStart == 0 ? "START" : std::to_string(RoundStart),
                             game->labelSeconds());
    }
    RoundStart -= 1;
    invoke("Countdown", 1, [this] { Countdown(); });
}

// Prepares each delivery, the first from Countdown and later ones from the innings' nextDelivery.
void DeliveryManager::OnNewBallBowl() {
    BattingInnings* game = innings();
    if (!game) return;
    useFollowCamera(false);
    game->StopAnimation();
    if (bowlerballObj) bowlerballObj->setActive(true);
    if (BallFlight* flight = ball()) flight->ResetBall();
    if (ballObj) ballObj->setActive(false);
    if (stumpsController* stumps = stumpsController::instance) stumps->ResetStumps();
    // Comes before runUp below, since it may redraw the bowling type at the start of an over. It
    // also ends the innings when no ball is left.
    game->CheckBallStatus();
    if (!game->isContinueNextBall()) {
        cancelInvoke("ThrowBall");
        return;
    }
    // Only z depends on the bowling type; this takes back the distance covered by the previous
    // run-up.
    if (const ballingEnum* type = runUp(); type && bowlerPlayer) {
        bowlerPlayer->transform().setLocalPosition(
            {bowlerinitPos.x, bowlerinitPos.y, type->initPosZ});
    }
    invoke("ThrowBall", 1, [this] { ThrowBall(); });
}

void DeliveryManager::ThrowBall() {
    BattingInnings* game = innings();
    // A result screen may have opened during the one-second delay.
    if (!game || game->resultScreenOpen()) return;
    const int variant = app().random().range(1, 3);
    // The trigger is the type followed by the variant, so "spin" and 1 give "spin1".
    if (bowlerAnimator) bowlerAnimator->setTrigger(game->bowlingType() + std::to_string(variant));
    const ballingEnum* type = runUp();
    if (!type || !bowlerPlayer) return;
    Vec3 end = bowlerPlayer->transform().localPosition();
    end.z = type->targetPosZ;
    engine::tweens(app())
        .moveLocal(*bowlerPlayer, end, type->moveTime)
        .setEase(engine::Ease::OutExpo);
}

// Swaps the ball in the bowler's hand for the one in flight. UpdateBall counts the ball here, at
// release, so ballLaunch already includes it when its result is reported.
void DeliveryManager::BowlerReleaseBall() {
    if (bowlerballObj) bowlerballObj->setActive(false);
    if (ballObj) ballObj->setActive(true);
    if (BallFlight* flight = ball()) flight->ThrowBall();
    if (BattingInnings* game = innings()) game->UpdateBall();
}

void DeliveryManager::useFollowCamera(bool follow) {
    if (gameCam.size() < 2) return;
    if (gameCam[0]) gameCam[0]->setEnabled(!follow);
    if (gameCam[1]) gameCam[1]->setEnabled(follow);
}

// Entry 0 is the spin run-up and entry 1 serves other types; a lone entry serves both, and an
// empty list gives null, which callers take as no run-up.
const ballingEnum* DeliveryManager::runUp() const {
    if (ballingEnums.empty()) return nullptr;
    const BattingInnings* game = innings();
    const bool spin = game && game->bowlingType() == "spin";
    return &ballingEnums[spin || ballingEnums.size() < 2 ? 0 : 1];
}

}  // namespace cricket
