// The game menu, the public-match panel and the practice match.
#include "engine/storage/storage.h"
#include "match/framework/common.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace {

using namespace detail;

// Puts up the offline notice as an OK dialog. canPlay() calls it, so a tap on a mode button
// without internet ends in this dialog instead of a scene or panel.
template <class G>
void networkAlert() {
    openAlert<G>("Network Error", AlertKind::Ok, texts().NetworkErrorTitle, texts().InternetError);
}

}  // namespace

// --- menuUI

template <class G>
void menuUI<G>::awake() {
    Inst = this;
    // A missing settings object marks the first visit to this menu in the run. It has to be
    // created here because startMenu() and the button handlers dereference GS<G>::Inst without a
    // null check.
    fromSplash = !GS<G>::Inst;
    if (fromSplash) {
        app().instantiate(GSUtility);
    } else {
        setActive(backBtn, true);
    }
    app().setTimeScale(1);
}

template <class G>
void menuUI<G>::start() {
    startRoutine(startMenu());
}

// Two paths share this routine. On a first visit it asks the host for the login screen and leaves
// the coins and mode buttons to userLogin(); on a return visit the player is already known, so
// both appear at once and a room still held from the last match is left.
template <class G>
engine::Routine menuUI<G>::startMenu() {
    const GameProfile& game = profile<G>();
    const shell::LocalizationData& t = texts();
    app().setTimeScale(1);
    const std::string* labels[] = {&t.playWithFriendsMsg, &t.playWithTarvioFriendsMsg,
                                   game.hasChallenge() ? &t.challengeModeMsg : &t.practiceModeMsg};
    // Bounded by both the scene's text list and the three labels, so a scene with fewer or more
    // texts reads past neither.
    for (std::size_t i = 0; i < menuBtnTxts.size() && i < 3; ++i)
        localize(menuBtnTxts[i], *labels[i]);
    setScale(backBtn, 0);
    GS<G>& settings = *GS<G>::Inst;

    if (fromSplash) {
        settings.NativeCricketStaticCall("orbo_showLoginUi");
    } else {
        if (game.needsQuestions && settings.fetchQuestions) settings.fetchQuestions();
        SetPlayerData();
        showModeButtons();
        if (link().inRoom()) link().leaveRoom();
    }
    settings.ResetGame();
    if (game.bannerAdAtMenu) seam::advertCall("orbo_showBannerAd");
    // A non-empty _id here means the opponent is a bot, so a bot left from the last match must be
    // cleared before a new search.
    settings.opponentInfo = PlayerInfo{};
    if (game.bottomLine) localize(bottomMsgTxt, t.*game.bottomLine);

    if (fromSplash) {
        // The lobby starts connecting in this frame, maybe after this routine: wait for its
        // "Connecting" overlay to come up (or for a connection refused at once, which shows
        // none), then for it to go.
        co_await engine::until([] {
            relayLobby<G>* lobby = relayLobby<G>::Inst;
            return overlayShown<G>() || !lobby || lobby->isRelayConnecttoMaster;
        });
        co_await engine::until([] { return !overlayShown<G>(); });
        seam::utilityCall("orbo_Backenable");
    }
}

// Pops the buttons in one after another: each grows for 0.3 s and starts 0.1 s after the one
// before, so button 2 starts at 0.2 s and is full size at 0.5 s. An empty slot is skipped but
// still keeps its place in the timing.
template <class G>
void menuUI<G>::showModeButtons() {
    for (std::size_t i = 0; i < menuBtns.size(); ++i) {
        if (!menuBtns[i]) continue;
        GameObject& button = *menuBtns[i];
        button.transform().setLocalScale(engine::Vec3(0));
        engine::tweens(app())
            .scale(button, engine::Vec3(1), 0.3)
            .setEase(engine::Ease::InOutExpo)
            .setDelay(0.1 * static_cast<double>(i));
    }
}

// Finishes the first visit: copies the stored login into the shared player data, then reveals what
// startMenu() held back. The player data must be filled before SetPlayerData(), which reads the
// coin count from it.
template <class G>
void menuUI<G>::userLogin() {
    auto& settings = engine::storedSettings(app());
    shell::PlayerData& player = seam::player();
    player._loginID = settings.getString("user_id");
    player._playerName = settings.getString("user_name");
    player._playerPP = settings.getString("user_pp");
    player._playerCoins = shell::parseInt32OrZero(settings.getString("user_coin"));
    SetPlayerData();
    setActive(backBtn, true);
    showModeButtons();
}

template <class G>
void menuUI<G>::SetPlayerData() {
    if (!userCoins) return;
    // The coin panel is the text's parent and may still be inactive, so it is switched on along
    // with the new amount.
    if (engine::Transform* panel = userCoins->transform().parent()) {
        panel->gameObject().setActive(true);
    }
    userCoins->text = shell::FormatNumber(seam::player()._playerCoins);
}

template <class G>
bool menuUI<G>::canPlay() {
    if (seam::internetAvail()) return true;
    networkAlert<G>();
    return false;
}

// A mode value outside the three cases changes nothing. The challenge needs no stake and loads its
// scene directly; the other two open their panel only when the balance covers the stake, and
// otherwise offer the reward alert. The chosen mode is stored even when the coins fall short.
template <class G>
void menuUI<G>::OnDashboardBtnClick(int mode) {
    if (!canPlay()) return;
    GS<G>& settings = *GS<G>::Inst;
    const bool coinsCover = coversStake<G>();
    switch (static_cast<MyGameMode>(mode)) {
        case MyGameMode::challengeMode:
            settings._gameMode = MyGameMode::challengeMode;
            app().loadScene(profile<G>().thirdModeScene);
            return;
        case MyGameMode::playWithTarvioFriend:
            settings._gameMode = MyGameMode::playWithTarvioFriend;
            if (coinsCover) {
                openOver(app(), settings.globalplayPrefab);
            } else {
                openRewardAlert<G>();
            }
            return;
        case MyGameMode::playWithFriend:
            settings._gameMode = MyGameMode::playWithFriend;
            if (coinsCover) {
                openOver(app(), settings.privatePrefab);
            } else {
                openRewardAlert<G>();
            }
            return;
    }
}

template <class G>
void menuUI<G>::OnDashboardBtnClick(const std::string& str) {
    if (!canPlay()) return;
    GS<G>& settings = *GS<G>::Inst;
    // Set before the string is checked, so any other button clears a practice flag left from
    // earlier. Practice then skips the question and coin checks below.
    settings.isTutorial = str == "tutorial";
    if (settings.isTutorial) {
        app().loadScene(profile<G>().thirdModeScene);
        return;
    }
    if (str != "private" && str != "playwatch") return;
    if (profile<G>().needsQuestions && settings.loadedQuestions() == 0) {
        seam::toast("Questions are loading..");
        // After a failed fetch nothing else would ask again while the menu stays open.
        if (settings.fetchQuestions) settings.fetchQuestions();
        return;
    }
    if (!coversStake<G>()) {
        openRewardAlert<G>();
        return;
    }
    if (str == "private") {
        // A private match still needs its panel, while a public one goes straight to the lobby
        // with no over count to choose. Without a lobby the public button does nothing.
        openOver(app(), settings.privatePrefab);
    } else if (relayLobby<G>* lobby = relayLobby<G>::Inst) {
        lobby->JoinPublicRoom();
    }
}

// Slides the waiting screen in from x = 700 to 0, and out on the other side to -700, in 0.4 s.
// Opening twice is ignored, so a running search is not reset.
template <class G>
void menuUI<G>::openSearchingUI(bool isOpen) {
    waitingUI<G>* waiting = _waitingUI.get();
    if (!waiting) return;
    GameObject& screen = waiting->gameObject();
    if (isOpen) {
        if (waiting->isOpen) return;
        isActiveExit = false;
        waiting->isOpen = true;
        waiting->ResetWaiting();
        screen.transform().setLocalPosition({700, 0, 0});
        engine::tweens(app()).moveLocal(screen, {0, 0, 0}, 0.4);
        return;
    }
    engine::tweens(app()).moveLocal(screen, {-700, 0, 0}, 0.4);
    waiting->isOpen = false;
    // Exit by the back key comes back after 1 s, well past the 0.4 s slide, so a second press
    // while the screen is leaving does not raise the exit question.
    invoke("EnableExitBack", 1, [this] { EnableExitBack(); });
}

template <class G>
void menuUI<G>::onWaitingJoinBack() {
    GS<G>& settings = *GS<G>::Inst;
    // Only a private wait can be cancelled this way; for other game types the call has no effect.
    if (settings._gameType != MyGameType::Private) return;
    if (relayLobby<G>* lobby = relayLobby<G>::Inst) lobby->OnCancelClick();
    settings.ResetGame();
    openSearchingUI(false);
}

template <class G>
void menuUI<G>::onExitApp() {
    if (alertUI<G>::Inst) return;
    openAlert<G>("exitalert", AlertKind::YesNo, texts().AlertText, texts().ExitMsg2);
}

template <class G>
void menuUI<G>::update() {
    if (!backPressed(app())) return;
    const bool waiting = _waitingUI && _waitingUI->isOpen;
    // The exit question gives way to whatever lies on top. The public panel, for one, reads the
    // same back key in its own update(), so without this check one press would close it and ask to
    // exit.
    if (waiting || overlayShown<G>() || privateUI<G>::Inst || cricket_globalUI::Inst ||
        alertUI<G>::Inst || !isActiveExit) {
        return;
    }
    onExitApp();
}

// --- cricket_globalUI

void cricket_globalUI::awake() {
    Inst = this;
}

void cricket_globalUI::start() {
    if (_Panel) growIn(*_Panel);
    showChoice();
    const shell::LocalizationData& t = texts();
    localize(titleTxt, t.playWithTarvioFriendsMsg);
    localize(msgTxt, t.playglobalMsg);
    localize(chooseOverTxt, t.chooseOverMsg);
    localize(playBtnTxt, t.playMsg);
}

void cricket_globalUI::showChoice() {
    // With no list to choose from, over keeps its current value, initially 1.
    if (gameOverList.empty()) return;
    over = choose(gameOverList, overIndex, overTxt, overplusBtn, overminusBtn);
}

void cricket_globalUI::onUIClick(const std::string& str) {
    if (str == "oplus" || str == "ominus") {
        overIndex += str == "oplus" ? 1 : -1;
        showChoice();
    } else if (str == "play") {
        // Both batting games share this panel, so the lobby that exists tells which game is
        // running.
        if (relayLobby<Cricket>* cricket = relayLobby<Cricket>::Inst) {
            cricket->JoinPublicRoom(over);
        } else if (relayLobby<Pogwick>* pogwick = relayLobby<Pogwick>::Inst) {
            pogwick->JoinPublicRoom(over);
        }
        close();
    } else if (str == "close") {
        close();
    }
}

// Reached from play, close and the back key. The flag stops a second request from starting the
// shrink again while the first is still running.
void cricket_globalUI::close() {
    if (closing_) return;
    closing_ = true;
    shrinkAndDestroy(_Panel ? *_Panel : gameObject(), gameObject());
}

void cricket_globalUI::update() {
    if (backPressed(app())) close();
}

// --- tutorialUI

template <class G>
void tutorialUI<G>::awake() {
    Inst = this;
}

template <class G>
void tutorialUI<G>::start() {
    startRoutine(practice());
}

// Imitates a search and a joining opponent without using the lobby: 4 s alone on the waiting
// screen, 1.5 s with the bot shown, then the match. Without a waiting screen or match controller
// it ends before touching anything.
template <class G>
engine::Routine tutorialUI<G>::practice() {
    waitingUI<G>* waiting = _waitingUI.get();
    MatchController<G>* controller = MatchController<G>::Inst;
    if (!waiting || !controller) co_return;
    const shell::PlayerData& player = seam::player();

    if (waiting->newSearchingObj) {
        waiting->newSearchingObj->setActive(true);
        playSearching(waiting->newSearchingObj, app());
    }
    controller->EnableAnswers(false);

    PlayerInfo local;
    if (profile<G>().botHasUid)
        local._uid = static_cast<std::uint32_t>(app().random().range(0, 2147483647));
    local._id = player._loginID;
    local.userName(player._playerName);
    local._profilePP = player._playerPP;
    controller->UpdatePlayerDetails(local);
    waiting->gameObject().setActive(true);
    waiting->isOpen = true;
    waiting->transform().setLocalPosition({0, 0, 0});
    showOverlay<G>(10, "");
    seam::showPicture(waiting->localPlayerImg.get(), player._playerPP);
    setText(waiting->localPlayerName, "You");
    co_await engine::waitRealtime(4);

    // The same bot fills the waiting screen now and the score row later, so name and picture agree
    // in both places.
    const PlayerInfo bot = makeBot(app(), false);
    seam::showPicture(waiting->oppPlayerImg.get(), bot._profilePP);
    setText(waiting->oppPlayerName, bot.userName());
    waiting->CollectCoinFromUser();
    showOverlay<G>(15, "");
    co_await engine::waitRealtime(1.5);

    hideOverlay<G>();
    waiting->isOpen = false;
    waiting->gameObject().setActive(false);
    // The bot takes its score row before startPractice(), so both rows are filled when play
    // begins.
    controller->UpdatePlayerDetails(bot);
    controller->startPractice();
    co_await engine::waitSeconds(isQuiz<G> ? 1.0 : 1.5);
    EnableHint();
}

template <class G>
void tutorialUI<G>::EnableHint() {
    setActive(animatePanel, true);
    isFinishTutorial = true;
}

}  // namespace match

// The member functions are defined in this source file, so other source files can link to them
// only through instantiations made here. cricket_globalUI is a plain class and needs none.
MATCH_INSTANTIATE(menuUI)
MATCH_INSTANTIATE(tutorialUI)
