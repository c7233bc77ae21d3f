// The Ovrin match screen: stake, over board, each ball's result, the innings' end, leaving.
#include <cstdio>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "games/superover/superover.h"
#include "shell/launch/launch.h"

namespace superover {
namespace {

// Labels are optional references, so a screen without one simply skips the write.
void setText(const Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

// Without a lobby the score is dropped silently; the ball stays in the local log, because report()
// runs first.
void raiseScore(int code) {
    if (match::superover_relayLobby* lobby = match::superover_relayLobby::Inst) {
        lobby->RaiseEvent(match::cricket_RaiseEventType::RequestScore, code);
    }
}

// Hands control back to the play screen, whose OnNewBallBowl() decides between another ball and
// the end of the innings.
void nextBall() {
    if (superover_playUI* play = superover_playUI::Inst) play->OnNewBallBowl();
}

}  // namespace

// The ball log belongs to the app and not to this screen, so it is emptied here; otherwise the
// results of an earlier match would precede this one's.
void superover_gameUIController::awake() {
    MatchController::awake();
    Inst = this;
    ballLog(app()).results.clear();
}

void superover_gameUIController::start() {
    if (backBtn) backBtn->transform().setLocalScale(Vec3(0));
    if (scoreCardRect && scoreCardRef) {
        scoreCardRect->transform().setPosition(scoreCardRef->transform().position());
    }
    TakeStake();
    // The board's caption first, so that an innings without balls ends showing the game-over
    // text rather than having it overwritten.
    shell::localize(overLbl, shell::currentTexts().Overs);
    CheckBallStatus();
}

// Escape does one thing per press: it closes the practice hint if one is up, and otherwise asks
// about leaving when mayAskToLeave() permits.
void superover_gameUIController::update() {
    if (!engine::input(app()).getKeyDown(engine::Key::Escape)) return;
    // The back key closes the practice hint first, as it closes any overlay.
    if (!alertOrResultShown() && superover_playUI::hidePracticeHint()) return;
    if (mayAskToLeave()) ExitGame();
}

bool superover_gameUIController::alertOrResultShown() const {
    return match::superover_alertUI::Inst || match::superover_winUI::Inst;
}

// Leaving is refused under an alert, a result or a visible overlay. With a tutorial present, the
// tutorial must also be finished and its hint hidden; without one, nothing more is checked.
bool superover_gameUIController::mayAskToLeave() const {
    const match::superover_preloader* overlay = match::superover_preloader::Inst;
    if (alertOrResultShown() || (overlay && overlay->isShown())) return false;
    const match::superover_tutorialUI* tutorial = match::superover_tutorialUI::Inst;
    if (!tutorial) return true;
    const bool hintShown = tutorial->animatePanel && tutorial->animatePanel->activeSelf();
    return !hintShown && tutorial->isFinishTutorial;
}

// The innings' length in overs, falling back to one over when there are no settings.
int superover_gameUIController::gameOver() const {
    const superover_GS* settings = superover_GS::Inst;
    return settings ? settings->gameOver : 1;
}

// Shows completed overs, then balls of the current over, then the innings' length: with ballLaunch
// 4 and one over it reads "0.4/1.0", and after the sixth ball "1.0/1.0".
void superover_gameUIController::updateOverBoard() {
    char board[48];
    std::snprintf(board, sizeof board, "%d.%d/%.1f", ballLaunch / 6, ballLaunch % 6,
                  static_cast<double>(gameOver()));
    setText(overTxt, board);
}

// With one over, counts 0 to 5 allow another ball and 6 ends the innings.
bool superover_gameUIController::isContinueNextBall() const {
    return ballLaunch < gameOver() * 6;
}

// BowlerRun() calls this once per ball, when the ball reaches the batsman and before the result is
// reported. report() depends on that order for its index.
void superover_gameUIController::UpdateBall() {
    ballLaunch += 1;
    updateOverBoard();
}

void superover_gameUIController::CheckBallStatus() {
    updateOverBoard();
    // One FinishGame per innings: the screen start and the next ball's check may both find it
    // over before the result screen is up.
    if (isContinueNextBall() || match::superover_winUI::Inst || finishSent_) return;
    // Set before the event is raised, so that a call coming back here during RaiseEvent stops at
    // the check above.
    finishSent_ = true;
    shell::localize(overLbl, shell::currentTexts().GameoverText);
    match::superover_preloader* overlay = match::superover_preloader::Inst;
    // The overlay goes up before the event, because the result may already be declared when
    // RaiseEvent returns; the check at the end can then take it down again.
    if (overlay) overlay->EnablePreloader(10, shell::currentTexts().WaitingResult);
    if (match::superover_relayLobby* lobby = match::superover_relayLobby::Inst) {
        lobby->RaiseEvent(match::cricket_RaiseEventType::FinishGame, -1);
    }
    // The practice match declares its result at once: nothing is left to wait for.
    const match::superover_winUI* results = match::superover_winUI::Inst;
    if (overlay && results && results->isResultDeclared) overlay->DisableLoader();
}

// The play screen does not start its own countdown in a practice match, so this call is what sets
// the first ball going.
void superover_gameUIController::startPractice() {
    if (superover_playUI* play = superover_playUI::Inst) play->Countdown();
}

// --- results

void superover_gameUIController::missRUN(bool isWicket) {
    startRoutine(missRun(isWicket));
}

void superover_gameUIController::showRUN(int run) {
    startRoutine(showRun(run));
}

// Shows the label, logs the ball and raises the score, then holds for two seconds before the next
// ball. The log entry must be made before nextBall(), since the reset that follows draws a new
// speed class.
engine::Routine superover_gameUIController::missRun(bool isWicket) {
    co_await engine::waitRealtime(0.5);
    AnimateWithTxt(isWicket ? "OUT" : "0");
    const int code = isWicket ? kWicket : 0;
    report(code, isWicket ? "W" : "DOT");
    raiseScore(code);
    co_await engine::waitRealtime(2);
    nextBall();
}

// The same sequence as missRun() for scoring balls, with a shorter wait before the label.
engine::Routine superover_gameUIController::showRun(int run) {
    co_await engine::waitRealtime(0.2);
    AnimateWithTxt(std::to_string(run));
    report(run, std::to_string(run));
    raiseScore(run);
    co_await engine::waitRealtime(2);
    nextBall();
}

// ballLaunch has already been raised for this ball, so one less is its zero-based index: the first
// ball is logged as 0. Speed class and tap are read from the play screen, which still holds this
// ball's values; without it the entry says SLOW and not tapped.
void superover_gameUIController::report(int code, const std::string& outcome) {
    const superover_playUI* play = superover_playUI::Inst;
    ballLog(app()).results.push_back(
        {ballLaunch - 1, code, outcome,
         play ? static_cast<BallSpeed>(play->ballSpeed) : BallSpeed::SLOW, play && play->tapped});
}

// Does nothing without a prefab or a parent. The created label removes itself when its animation
// ends, so no reference is kept here.
void superover_gameUIController::AnimateWithTxt(const std::string& text) {
    if (animatePrefab.empty() || !animateScoreParent) return;
    engine::GameObject* made = app().instantiate(animatePrefab, animateScoreParent.get());
    if (!made) return;
    if (auto* label = made->getComponentInChildren<superover_animateLbl>(true)) label->Init(text);
}

// Only opens the question; nothing is left until the alert is answered. Practice and live matches
// differ in the alert's name and message.
void superover_gameUIController::ExitGame() {
    const shell::LocalizationData& t = shell::currentTexts();
    const superover_GS* settings = superover_GS::Inst;
    const bool practice = settings && settings->isTutorial;
    match::openAlert<Superover>(practice ? "practice" : "livegame", match::AlertKind::YesNo,
                                t.AlertText, practice ? t.ExitMsg1 : t.LeaveMsg1);
}

// --- the result label

int superover_animateLbl::labelIndex(const std::string& text) {
    // The order must match lblObjs, and Init() relies on "4" being at index 4 and "6" at index 5.
    // There is no "5", so that text yields -1.
    static const char* const kTexts[] = {"0", "1", "2", "3", "4", "6", "START", "GO", "OUT"};
    for (int i = 0; i < 9; ++i) {
        if (text == kTexts[i]) return i;
    }
    return -1;
}

// An unknown text gives -1, which turns into a huge slot; the sign test before the size test keeps
// it from being used. Such a label shows no object but still runs its tween and is destroyed.
void superover_animateLbl::Init(const std::string& text) {
    const int index = labelIndex(text);
    const auto slot = static_cast<std::size_t>(index);
    if (index >= 0 && slot < lblObjs.size() && lblObjs[slot]) lblObjs[slot]->setActive(true);
    if (shell::audioManager* player = shell::audioManager::Inst) {
        if (index == 4) player->PlayFourApplauseAudio();
        if (index == 5) player->PlaySixApplauseAudio();
    }
    // The handler holds a reference and tests it, because the object may be gone before the tween
    // completes.
    Ref<engine::GameObject> self(gameObject());
    engine::tweens(app())
        .scale(gameObject(), Vec3(kGrowTo), kSeconds)
        .setEase(engine::Ease::OutExpo)
        .setOnComplete([self] {
            if (self) self->app().destroy(*self);
        });
}

}  // namespace superover
