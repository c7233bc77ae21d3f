// The batting match screen: stake, boards, each ball's result, the innings' end.
#include "games/cricket/batting/innings.h"

#include <cstdio>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "shell/launch/launch.h"

namespace cricket {
namespace {

using shell::ChallengeType;
using shell::MyGameMode;

using shell::localize;

void setText(const Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

}  // namespace

template <class G>
void BattingMatchController<G>::awake() {
    match::MatchController<G>::awake();
    // The log is reached through the app rather than held here, so it is emptied before this match
    // adds its first ball.
    ballLog(this->app()).results.clear();
    StopAnimation();
    _bowlerColliders.clear();
    if (bowlerMeshObject) {
        for (engine::BoxCollider* box :
             bowlerMeshObject->getComponentsInChildren<engine::BoxCollider>(true)) {
            // Gathered once here; setBowlerColliders later switches the first two.
            _bowlerColliders.emplace_back(box);
        }
    }
    const shell::LocalizationData& t = shell::currentTexts();
    localize(controlHintLbl, t.SwipeMessage);
    localize(ballLbl, t.ballLblMsg);
    localize(targetLbl, t.targetLblMsg);
    localize(wicketLbl, t.wicketLblMsg);
}

template <class G>
void BattingMatchController<G>::start() {
    if (backBtn) backBtn->transform().setLocalScale(Vec3(0));
    if (scoreCardRect && scoreCardRef) {
        scoreCardRect->transform().setPosition(scoreCardRef->transform().position());
    }
    this->TakeStake();
    if (isChallengeMode()) {
        // Inst needs no check here, because isChallengeMode is true only when settings exist. The
        // counters in _curretChallenge then run down as the level is played.
        _curretChallenge = Settings::Inst->getChallenge();
        updateChallengeUI();
    } else {
        localize(overLbl, shell::currentTexts().Overs);
        updateScorecardUI();
    }
}

template <class G>
void BattingMatchController<G>::update() {
    if (!engine::input(this->app()).getKeyDown(engine::Key::Escape)) return;
    if (mayLeave()) ExitGame();
}

// Escape is ignored while an alert, a result screen or the waiting overlay is up, so a second exit
// prompt can't be stacked on them.
template <class G>
bool BattingMatchController<G>::mayLeave() const {
    const match::preloader<G>* overlay = match::preloader<G>::Inst;
    return !match::alertUI<G>::Inst && !resultScreenOpen() && !(overlay && overlay->isShown());
}

template <class G>
bool BattingMatchController<G>::isChallengeMode() const {
    const Settings* settings = Settings::Inst;
    return settings && settings->_gameMode == MyGameMode::challengeMode;
}

template <class G>
bool BattingMatchController<G>::resultScreenOpen() const {
    return match::winUI<G>::Inst || match::challengeWinUI<G>::Inst;
}

// Without settings the innings is one over of six balls.
template <class G>
int BattingMatchController<G>::totalBall() const {
    const Settings* settings = Settings::Inst;
    return settings ? settings->totalBall : 6;
}

// Returns a reference to whichever string is in force, the settings' or this object's own.
// isContinueNextBall writes to the same one, so a redraw shows up here at once.
template <class G>
const std::string& BattingMatchController<G>::bowlingType() const {
    const Settings* settings = Settings::Inst;
    return settings ? settings->ballingType : ballingType;
}

// --- boards

template <class G>
void BattingMatchController<G>::updateScorecardUI() {
    char board[48];
    const int launched = this->ballLaunch;
    // Overs are written as whole overs, a dot and the balls left over, not as a decimal. With 8
    // balls launched out of 12 the board reads "1.2/2.0".
    std::snprintf(board, sizeof board, "%d.%d/%.1f", launched / 6, launched % 6, totalBall() / 6.0);
    setText(overTxt, board);
}

template <class G>
void BattingMatchController<G>::updateChallengeUI() {
    const shell::Challenge& level = _curretChallenge;
    setText(ballTxt, level.targetBallString());
    setText(wicketTxt, level.wicketCounterString());
    // One text field serves both kinds of goal: the score still to make, or the count of hits
    // still to make.
    setText(targetTxt, level._challengeType == ChallengeType::targetScore
                           ? level.targetScoreString()
                           : level.targetCounterString());
}

// --- deliveries

template <class G>
void BattingMatchController<G>::UpdateBall() {
    // Called at release, before the result is known. A challenge also uses up one of its balls
    // here, whatever the batter does with it.
    this->ballLaunch += 1;
    if (_FlickObj) _FlickObj->setActive(true);
    if (isChallengeMode()) {
        _curretChallenge.targetBall -= 1;
        updateChallengeUI();
    } else {
        updateScorecardUI();
    }
}

// Answers whether another ball is due, but also does the work of a new over. Each delivery asks
// twice, from CheckBallStatus and then from OnNewBallBowl, so the work must not repeat for the
// same count.
template <class G>
bool BattingMatchController<G>::isContinueNextBall() {
    const int launched = this->ballLaunch;
    // The over's redraw happens once, however often the question is asked at its first ball.
    if (launched % 6 == 0 && overDrawnAt_ != launched) {
        // Remembers the count rather than a flag, so the redraw comes due again by itself at 6, 12
        // and so on.
        overDrawnAt_ = launched;
        // Draws above 5 give "fast" and the rest "spin", so spin is the likelier.
        const std::string type = this->app().random().range(0, 10) > 5 ? "fast" : "spin";
        if (Settings* settings = Settings::Inst) {
            settings->ballingType = type;
        } else {
            ballingType = type;
        }
        if (cricket_groundFielder* fielders = cricket_groundFielder::Inst)
            fielders->updateFielder();
        if (bowlerReleaseBall* bowler = bowlerReleaseBall::Inst) bowler->updateClothes();
    }
    // A challenge ends by its own counters; totalBall limits the other mode only.
    if (isChallengeMode()) return !_curretChallenge.isComplete();
    return launched < totalBall();
}

// Refreshes the boards first, so the last ball's figures are on screen before the innings ends.
template <class G>
void BattingMatchController<G>::CheckBallStatus() {
    if (isChallengeMode()) {
        updateChallengeUI();
    } else {
        updateScorecardUI();
    }
    if (isContinueNextBall()) return;
    endInnings();
}

// A challenge is judged here and shows its screen at once. The other mode puts up a waiting
// overlay and tells the lobby that the innings is over. In both, a result screen that is already
// open stops a second ending.
template <class G>
void BattingMatchController<G>::endInnings() {
    engine::App& app = this->app();
    engine::Transform* parent = this->resultParent ? this->resultParent.get() : nullptr;
    if (!parent) {
        if (engine::GameObject* canvas = app.find("Canvas")) parent = &canvas->transform();
    }
    if (isChallengeMode()) {
        if (match::challengeWinUI<G>::Inst) return;
        engine::GameObject* screen = app.instantiate(challengeWinPrefab, parent);
        if (!screen) return;
        screen->transform().setAsLastSibling();
        if (auto* result = screen->getComponentInChildren<match::challengeWinUI<G>>()) {
            // isWin reads the counters as they stand now, so the last ball must be counted before
            // the next delivery is asked for.
            result->Init(_curretChallenge.isWin());
        }
        return;
    }
    if (match::winUI<G>::Inst) return;
    localize(overLbl, shell::currentTexts().GameoverText);
    if (match::preloader<G>* overlay = match::preloader<G>::Inst) {
        overlay->EnablePreloader(10, shell::currentTexts().WaitingResult);
    }
    if (match::relayLobby<G>* lobby = match::relayLobby<G>::Inst) {
        lobby->RaiseEvent(G::EventType::FinishGame, -1);
    }
}

template <class G>
Flick* BattingMatchController<G>::gesture() {
    return _FlickObj ? _FlickObj->getComponent<Flick>() : nullptr;
}

template <class G>
void BattingMatchController<G>::setBowlerColliders(bool enabled) {
    // Stops at two colliders, however many the mesh has, and copes with fewer.
    for (std::size_t i = 0; i < _bowlerColliders.size() && i < 2; ++i) {
        if (_bowlerColliders[i]) _bowlerColliders[i]->setEnabled(enabled);
    }
}

// --- results

template <class G>
void BattingMatchController<G>::missRUN() {
    // Starts the routine and returns; the result follows over the next seconds.
    this->startRoutine(missRun());
}

template <class G>
void BattingMatchController<G>::showRUN(int runs) {
    this->startRoutine(showRun(runs));
}

// A kinematic ball body marks a catch; any other wicket is "OUT".
template <class G>
std::string BattingMatchController<G>::wicketText(const BallFlight& ball) {
    return ball.rb && ball.rb->isKinematic ? "CAUGHT" : "OUT";
}

template <class G>
engine::Routine BattingMatchController<G>::missRun() {
    // The missed ball may still strike the stumps.
    co_await engine::waitRealtime(0.5);
    // Looked up after the wait, so that a stump hit within that half second still counts.
    const BallFlight* ball = BallFlight::Active;
    const std::string text = ball && ball->isStump ? wicketText(*ball) : "0";
    AnimateWithTxt(text, labelSeconds());
    // A wicket is sent as the profile's wicketValue, not as runs. A plain miss is 0 in either
    // mode.
    const int code = text == "0" ? 0 : G::profile().wicketValue;
    report(code, text, ball && ball->isBallHit);
    if (isChallengeMode()) {
        // Only a wicket costs the challenge a counter; a dot ball has already used its ball at
        // release.
        if (text != "0") _curretChallenge.wicketCounter -= 1;
    } else {
        sendScore(code);
    }
    // Real time, so the pause keeps its length even if the time scale is changed.
    co_await engine::waitRealtime(2);
    nextDelivery();
}

// The scoring counterpart of missRun: it announces, logs, counts or sends the runs, then asks for
// the next ball. Counting must come before nextDelivery, because the next delivery checks whether
// the challenge is complete.
template <class G>
engine::Routine BattingMatchController<G>::showRun(int runs) {
    beforeCounting();
    co_await engine::waitRealtime(0.2);
    announceRuns(runs);
    report(runs, std::to_string(runs), true);
    if (isChallengeMode()) {
        countForChallenge(runs);
    } else {
        sendScore(runs);
    }
    co_await engine::waitRealtime(2);
    nextDelivery();
}

template <class G>
void BattingMatchController<G>::countForChallenge(int runs) {
    // Sums count as they are: seven runs are neither a four nor a six.
    shell::Challenge& level = _curretChallenge;
    if (level._challengeType == ChallengeType::targetScore) {
        // With 10 still to make, a four leaves 6; a large hit can take it below zero.
        level.targetScore -= runs;
    } else if ((level._challengeType == ChallengeType::targetFour && runs == 4) ||
               (level._challengeType == ChallengeType::targetSix && runs == 6)) {
        level.targetCounter -= 1;
    }
}

template <class G>
void BattingMatchController<G>::sendScore(int code) {
    // Without a lobby the score is not sent, and play continues.
    if (match::relayLobby<G>* lobby = match::relayLobby<G>::Inst) {
        lobby->RaiseEvent(G::EventType::RequestScore, code);
    }
}

template <class G>
void BattingMatchController<G>::report(int code, const std::string& text, bool hit) {
    // ballLaunch has counted this ball already, so one is taken off to give an index from zero:
    // the first ball is logged as 0.
    ballLog(this->app()).results.push_back({this->ballLaunch - 1, code, text, hit});
}

template <class G>
void BattingMatchController<G>::nextDelivery() {
    // Closes the loop: the delivery resets the field, checks the innings and either bowls again or
    // stops.
    if (DeliveryManager* delivery = DeliveryManager::Active) delivery->OnNewBallBowl();
}

// --- labels and celebrations

template <class G>
void BattingMatchController<G>::AnimateWithTxt(const std::string& text, double dismissTime) {
    // With no prefab or no parent the label is skipped; scoring doesn't depend on it.
    if (animatePrefab.empty() || !animateScoreParent) return;
    engine::GameObject* made = this->app().instantiate(animatePrefab, animateScoreParent.get());
    if (!made) return;
    if (auto* label = made->getComponentInChildren<ResultLabel>(true)) {
        // The label looks after itself from here: Init starts the tween that finally destroys it.
        label->Init(text, dismissTime);
    }
}

// Ends the crowd's cheer and the fountains together. It runs in awake and before every delivery,
// so a celebration lasts at most until the next ball is set up.
template <class G>
void BattingMatchController<G>::StopAnimation() {
    isCrowdCheer = false;
    for (const auto& fountain : _fountainSystem) {
        if (fountain) fountain->stop();
    }
}

template <class G>
void BattingMatchController<G>::FireworkAnimation(bool) {
    isCrowdCheer = true;
    for (const auto& fountain : _fountainSystem) {
        if (fountain) fountain->play();
    }
}

template <class G>
void BattingMatchController<G>::ExitGame() {
    const shell::LocalizationData& t = shell::currentTexts();
    const bool challenge = isChallengeMode();
    // Only opens the question; the alert's name and message differ by mode, and leaving is up to
    // the alert.
    match::openAlert<G>(challenge ? "practice" : "livegame", match::AlertKind::YesNo, t.AlertText,
                        challenge ? t.ExitMsg1 : t.LeaveMsg1);
}

// The member templates are defined in this source file, so each game type must be instantiated
// here; a type left out would fail to link.
template class BattingMatchController<match::Cricket>;
template class BattingMatchController<match::Pogwick>;

// --- the result label

void ResultLabel::Init(const std::string& text, double dismissTime) {
    const DeliveryManager* delivery = DeliveryManager::Active;
    const int index = labelIndex(text);
    const auto slot = static_cast<std::size_t>(index);
    // The sign is tested before slot is used, because a negative index turns into a huge unsigned
    // value.
    if (index >= 0 && slot < lblObjs.size() && lblObjs[slot]) {
        lblObjs[slot]->setActive(true);
        // One object may stand for several texts ("OUT" and "CAUGHT"): it shows the one asked.
        if (auto* shown = lblObjs[slot]->getComponent<engine::Text>()) {
            shown->text = text;
            // Countdown labels share these objects with the results, so the style is changed only
            // while the countdown runs.
            if (delivery && delivery->countingDown()) {
                shown->color = countdownColour;
                shown->fontSize = countdownFontSize;
            }
        }
    }
    // Indices 4 and 5 are the two boundary labels, and only they bring applause and fountains.
    // This happens even when no label object exists for the index.
    if (index == 4 || index == 5) {
        if (index == 4) {
            sounds::fourApplause();
        } else {
            sounds::sixApplause();
        }
        if (BattingInnings* game = delivery ? delivery->innings() : nullptr) {
            game->FireworkAnimation(index == 5);
        }
    }
    // The tween outlives this call, so it holds a reference it can test instead of a bare pointer
    // to the label.
    Ref<engine::GameObject> self(gameObject());
    engine::tweens(app())
        .scale(gameObject(), Vec3(kGrowTo), dismissTime)
        .setEase(engine::Ease::OutExpo)
        .setOnComplete([self] {
            if (self) self->app().destroy(*self);
        });
}

// --- the intro overlay

void IntroOverlay::OnAnimationStart() {
    // Holds game time still while the intro plays; OnAnimationFinished must follow, or it stays
    // stopped.
    app().setTimeScale(0);
}

void IntroOverlay::OnAnimationFinished() {
    app().setTimeScale(1);
    gameObject().setActive(false);
}

// Resuming counts as finishing: time runs again and the overlay is hidden.
void IntroOverlay::OnAnimationResume() {
    OnAnimationFinished();
}

}  // namespace cricket
