// The Zandor match screen: stake, boards, each ball's result, the innings' end.
#include <cstdio>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "games/cricket/zandor/zandor.h"
#include "shell/launch/launch.h"

namespace cricket {
namespace {

using shell::ChallengeType;
using shell::MyGameMode;

const shell::LocalizationData& texts() {
    static const shell::LocalizationData none;
    shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? launcher->_localData : none;
}

void localize(const Ref<engine::Text>& text, const std::string& value) {
    if (!text) return;
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        launcher->localizeText(*text, value, false);
    } else {
        text->text = value;
    }
}

void setText(const Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

}  // namespace

void cricket_gameUIController::awake() {
    MatchController::awake();
    Inst = this;
    ballLog(app()).results.clear();
    StopAnimation();
    _bowlerColliders.clear();
    if (bowlerMeshObject) {
        for (engine::BoxCollider* box :
             bowlerMeshObject->getComponentsInChildren<engine::BoxCollider>(true)) {
            _bowlerColliders.emplace_back(box);
        }
    }
    const shell::LocalizationData& t = texts();
    localize(controlHintLbl, t.SwipeMessage);
    localize(ballLbl, t.ballLblMsg);
    localize(targetLbl, t.targetLblMsg);
    localize(wicketLbl, t.wicketLblMsg);
}

void cricket_gameUIController::start() {
    if (backBtn) backBtn->transform().setLocalScale(Vec3(0));
    if (scoreCardRect && scoreCardRef) {
        scoreCardRect->transform().setPosition(scoreCardRef->transform().position());
    }
    TakeStake();
    if (isChallengeMode()) {
        _curretChallenge = cricket_GS::Inst->getChallenge();
        updateChallengeUI();
    } else {
        localize(overLbl, texts().Overs);
        updateScorecardUI();
    }
}

void cricket_gameUIController::update() {
    if (!engine::input(app()).getKeyDown(engine::Key::Escape)) return;
    const match::cricket_preloader* overlay = match::cricket_preloader::Inst;
    if (match::cricket_alertUI::Inst || resultScreenOpen() || (overlay && overlay->isShown())) {
        return;
    }
    ExitGame();
}

bool cricket_gameUIController::isChallengeMode() const {
    const cricket_GS* settings = cricket_GS::Inst;
    return settings && settings->_gameMode == MyGameMode::challengeMode;
}

bool cricket_gameUIController::resultScreenOpen() const {
    return match::cricket_winUI::Inst || match::cricket_challengeWinUI::Inst;
}

int cricket_gameUIController::totalBall() const {
    const cricket_GS* settings = cricket_GS::Inst;
    return settings ? settings->totalBall : 6;
}

const std::string& cricket_gameUIController::bowlingType() const {
    const cricket_GS* settings = cricket_GS::Inst;
    return settings ? settings->ballingType : ballingType;
}

// --- boards

void cricket_gameUIController::updateScorecardUI() {
    char board[48];
    std::snprintf(board, sizeof board, "%d.%d/%.1f", ballLaunch / 6, ballLaunch % 6,
                  totalBall() / 6.0);
    setText(overTxt, board);
}

void cricket_gameUIController::updateChallengeUI() {
    const shell::Challenge& level = _curretChallenge;
    setText(ballTxt, level.targetBallString());
    setText(wicketTxt, level.wicketCounterString());
    setText(targetTxt, level._challengeType == ChallengeType::targetScore
                           ? level.targetScoreString()
                           : level.targetCounterString());
}

// --- deliveries

void cricket_gameUIController::UpdateBall() {
    ballLaunch += 1;
    if (_FlickObj) _FlickObj->setActive(true);
    if (isChallengeMode()) {
        _curretChallenge.targetBall -= 1;
        updateChallengeUI();
    } else {
        updateScorecardUI();
    }
}

bool cricket_gameUIController::isContinueNextBall() {
    // The over's redraw happens once, however often the question is asked at its first ball.
    if (ballLaunch % 6 == 0 && overDrawnAt_ != ballLaunch) {
        overDrawnAt_ = ballLaunch;
        const std::string type = app().random().range(0, 10) > 5 ? "fast" : "spin";
        if (cricket_GS* settings = cricket_GS::Inst) {
            settings->ballingType = type;
        } else {
            ballingType = type;
        }
        if (cricket_groundFielder* fielders = cricket_groundFielder::Inst)
            fielders->updateFielder();
        if (bowlerReleaseBall* bowler = bowlerReleaseBall::Inst) bowler->updateClothes();
    }
    if (isChallengeMode()) return !_curretChallenge.isComplete();
    return ballLaunch < totalBall();
}

void cricket_gameUIController::CheckBallStatus() {
    if (isChallengeMode()) {
        updateChallengeUI();
    } else {
        updateScorecardUI();
    }
    if (isContinueNextBall()) return;
    endInnings();
}

void cricket_gameUIController::endInnings() {
    engine::Transform* parent = resultParent ? resultParent.get() : nullptr;
    if (!parent) {
        if (engine::GameObject* canvas = app().find("Canvas")) parent = &canvas->transform();
    }
    if (isChallengeMode()) {
        if (match::cricket_challengeWinUI::Inst) return;
        engine::GameObject* screen = app().instantiate(challengeWinPrefab, parent);
        if (!screen) return;
        screen->transform().setAsLastSibling();
        if (auto* result = screen->getComponentInChildren<match::cricket_challengeWinUI>()) {
            result->Init(_curretChallenge.isWin());
        }
        return;
    }
    if (match::cricket_winUI::Inst) return;
    localize(overLbl, texts().GameoverText);
    if (match::cricket_preloader* overlay = match::cricket_preloader::Inst) {
        overlay->EnablePreloader(10, texts().WaitingResult);
    }
    if (match::cricket_relayLobby* lobby = match::cricket_relayLobby::Inst) {
        lobby->RaiseEvent(match::cricket_RaiseEventType::FinishGame, -1);
    }
}

Vec3 cricket_gameUIController::getmarkerPoint() {
    if (shotDetails.empty()) {
        app().log().warning("no pitching boxes in shotDetails: the ball pitches at the origin");
        return Vec3(0);
    }
    const int pick = app().random().range(0, static_cast<int>(shotDetails.size()));
    shot_details = shotDetails[static_cast<std::size_t>(pick)];
    shot_details.resetShotUtility();
    return shot_details.getMarkerPoint(false);
}

Flick* cricket_gameUIController::gesture() {
    return _FlickObj ? _FlickObj->getComponent<Flick>() : nullptr;
}

void cricket_gameUIController::setBowlerColliders(bool enabled) {
    for (std::size_t i = 0; i < _bowlerColliders.size() && i < 2; ++i) {
        if (_bowlerColliders[i]) _bowlerColliders[i]->setEnabled(enabled);
    }
}

// --- results

void cricket_gameUIController::missRUN() {
    startRoutine(missRun());
}

void cricket_gameUIController::showRUN(int runs) {
    startRoutine(showRun(runs));
}

engine::Routine cricket_gameUIController::missRun() {
    // The missed ball may still strike the stumps.
    co_await engine::waitRealtime(0.5);
    const cricket_ballController* ball = cricket_ballController::Inst;
    std::string text = ball && ball->isStump ? "OUT" : "0";
    if (_umpireAnimator && text == "OUT") {
        _umpireAnimator->setTrigger("out");
        if (ball->rb && ball->rb->isKinematic) text = "CAUGHT";
    }
    AnimateWithTxt(text);
    const int code = text == "0" ? 0 : kWicket;
    report(code, text, ball && ball->isBallHit);
    if (isChallengeMode()) {
        if (code == kWicket) _curretChallenge.wicketCounter -= 1;
    } else if (match::cricket_relayLobby* lobby = match::cricket_relayLobby::Inst) {
        lobby->RaiseEvent(match::cricket_RaiseEventType::RequestScore, code);
    }
    co_await engine::waitRealtime(2);
    nextDelivery();
}

engine::Routine cricket_gameUIController::showRun(int runs) {
    co_await engine::waitRealtime(0.2);
    const std::string text = std::to_string(runs);
    AnimateWithTxt(text);
    if (_umpireAnimator && (runs == 4 || runs == 6)) {
        _umpireAnimator->setTrigger(runs == 4 ? "four" : "six");
    }
    report(runs, text, true);
    if (isChallengeMode()) {
        shell::Challenge& level = _curretChallenge;
        if (level._challengeType == ChallengeType::targetScore) {
            level.targetScore -= runs;
        } else if ((level._challengeType == ChallengeType::targetFour && runs == 4) ||
                   (level._challengeType == ChallengeType::targetSix && runs == 6)) {
            level.targetCounter -= 1;
        }
    } else if (match::cricket_relayLobby* lobby = match::cricket_relayLobby::Inst) {
        lobby->RaiseEvent(match::cricket_RaiseEventType::RequestScore, runs);
    }
    co_await engine::waitRealtime(2);
    nextDelivery();
}

void cricket_gameUIController::report(int code, const std::string& text, bool hit) {
    ballLog(app()).results.push_back({ballLaunch - 1, code, text, hit});
}

void cricket_gameUIController::nextDelivery() {
    if (cricket_UIManager* delivery = cricket_UIManager::Inst) delivery->OnNewBallBowl();
}

// --- labels and celebrations

void cricket_gameUIController::AnimateWithTxt(const std::string& text) {
    if (animatePrefab.empty() || !animateScoreParent) return;
    engine::GameObject* made = app().instantiate(animatePrefab, animateScoreParent.get());
    if (!made) return;
    if (auto* label = made->getComponentInChildren<cricket_animateLbl>(true)) label->Init(text);
}

void cricket_gameUIController::StopAnimation() {
    isCrowdCheer = false;
    for (const auto& fountain : _fountainSystem) {
        if (fountain) fountain->stop();
    }
}

void cricket_gameUIController::FireworkAnimation(bool) {
    isCrowdCheer = true;
    for (const auto& fountain : _fountainSystem) {
        if (fountain) fountain->play();
    }
}

// --- named shots and leaving

void cricket_gameUIController::onHitTheBallClick(const std::string& name) {
    shot_details._chooseShot = name;
    const cricket_ballController* ball = cricket_ballController::Inst;
    shot_details.chooseHitPoint = ball ? ball->transform().position() : Vec3(0);
    const NamedShot shot = chooseNamedShot(shot_details.chooseHitPoint.z, app().random());
    app().log().info("hitAngle :" + std::to_string(shot.hitAngle));
    app().log().info("batAngle :" + std::to_string(shot.batAngle));
    const bool offside = name.find("offside") != std::string::npos;
    shot_details.hitAngle = static_cast<float>(offside ? shot.hitAngle : -shot.hitAngle);
    shot_details.shotTiming = shot.shotTiming;
    engine::Transform& self = transform();
    const Vec3 euler = self.eulerAngles();
    self.setEulerAngles({static_cast<float>(shot.batAngle), euler.y, euler.z});
    const Vec3 tilted = self.eulerAngles();
    self.setEulerAngles({tilted.x, shot_details.hitAngle, tilted.z});
    shot_details.hitDirection = self.forward();
}

void cricket_gameUIController::ExitGame() {
    const shell::LocalizationData& t = texts();
    const bool challenge = isChallengeMode();
    match::openAlert<Cricket>(challenge ? "practice" : "livegame", match::AlertKind::YesNo,
                              t.AlertText, challenge ? t.ExitMsg1 : t.LeaveMsg1);
}

// --- the result label

int cricket_animateLbl::labelIndex(const std::string& text) {
    static const char* const kTexts[] = {"0", "1",     "2",  "3",   "4",
                                         "6", "START", "GO", "OUT", "CAUGHT"};
    for (int i = 0; i < 10; ++i) {
        if (text == kTexts[i]) return i;
    }
    return -1;
}

void cricket_animateLbl::Init(const std::string& text) {
    const int index = labelIndex(text);
    const auto slot = static_cast<std::size_t>(index);
    if (index >= 0 && slot < lblObjs.size() && lblObjs[slot]) lblObjs[slot]->setActive(true);
    if (index == 4 || index == 5) {
        if (index == 4) {
            sounds::fourApplause();
        } else {
            sounds::sixApplause();
        }
        if (cricket_gameUIController* game = cricket_gameUIController::Inst) {
            game->FireworkAnimation(index == 5);
        }
    }
    Ref<engine::GameObject> self(gameObject());
    engine::tweens(app())
        .scale(gameObject(), Vec3(kGrowTo), kSeconds)
        .setEase(engine::Ease::OutExpo)
        .setOnComplete([self] {
            if (self) self->app().destroy(*self);
        });
}

// --- the intro overlay

void cricket_animatorInterface::start() {
    const shell::LocalizationData& t = texts();
    localize(ballIndicatorTxt, t.ballIndicatorMsg);
    localize(yourInformationTxt, t.yourInformationMsg);
    localize(oppInformationTxt, t.oppInformationMsg);
    localize(swipeMsgTxt, t.swipeMsg);
    localize(ballSpeedTxt, t.ballIndicatorMsg1);
    localize(readyMsgTxt, t.readyMsg);
}

void cricket_animatorInterface::OnAnimationStart() {
    app().setTimeScale(0);
}

void cricket_animatorInterface::OnAnimationFinished() {
    app().setTimeScale(1);
    gameObject().setActive(false);
}

void cricket_animatorInterface::OnAnimationResume() {
    OnAnimationFinished();
}

}  // namespace cricket
