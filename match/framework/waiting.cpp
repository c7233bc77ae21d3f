// The waiting screen and the private-room panel.
#include "match/framework/common.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace {

using namespace detail;

// A missing key reads as an empty string, the same as a key with an empty value, so JoinPlayer
// tests for loginID separately.
std::string property(const relay::Properties& properties, const char* key) {
    auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

std::string currentRoomCode() {
    const relay::Room* room = link().room();
    return room ? GameProfile::roomCode(room->name) : std::string();
}

}  // namespace

// --- waitingUI

template <class G>
void waitingUI<G>::start() {
    setScale(_backBtn, 0);
    localize(privateRoomMsgTxt, texts().tapAndShareMsg);
    if (profile<G>().searchingTexts) {
        localize(_newSearchLbl1, texts().SearchingOpponent);
        localize(_newSearchLbl2, texts().LoadingScreenTextBottom);
    }
}

template <class G>
void waitingUI<G>::ResetWaiting() {
    setText(localPlayerName, "Please wait\u2026");
    setText(oppPlayerName, "Please wait\u2026");
}

template <class G>
bool waitingUI<G>::isSearching() const {
    return newSearchingObj && newSearchingObj->activeSelf();
}

template <class G>
void waitingUI<G>::JoinPlayer(const relay::Properties& customProperties) {
    // Properties without a loginID are passed over silently, an empty one with a warning; neither
    // changes the screen.
    if (!customProperties.count("loginID")) return;
    const std::string id = property(customProperties, "loginID");
    if (id.empty()) {
        app().log().warning("Something went Wrong!!!!!!!!");
        return;
    }
    const std::string name = property(customProperties, "playerName");
    const std::string picture = property(customProperties, "playerProfile");
    const bool isPrivate = GS<G>::Inst && GS<G>::Inst->_gameType == MyGameType::Private;
    const bool local = id == seam::player()._loginID;

    // In a private room the local player's entry shows the share panel and the code; the
    // opponent's entry shows the panel here and hides it again below, so that later call must stay
    // after this one. In a public room the panel stays hidden and the local player's entry starts
    // the search animation.
    setActive(sharePanel, isPrivate);
    if (newSearchingObj && local) {
        newSearchingObj->setActive(!isPrivate);
        if (!isPrivate) playSearching(newSearchingObj, app());
    }
    if (isPrivate) setText(privateRoomCodeTxt, texts().roomCodeMsg + currentRoomCode());
    if (local) {
        seam::showPicture(localPlayerImg.get(), picture);
        setText(localPlayerName, "You");
    } else {
        seam::showPicture(oppPlayerImg.get(), picture);
        setText(oppPlayerName, shell::trimmedName(name));
        setActive(sharePanel, false);  // the room is full now
    }
}

template <class G>
void waitingUI<G>::CollectCoinFromUser() {
    // Stops a run still under way, so two coin animations do not overlap.
    stopRoutine(coins_);
    coins_ = startRoutine(CoinCollectAnimation());
}

template <class G>
engine::Routine waitingUI<G>::CoinCollectAnimation() {
    if (isSearching()) co_return;  // a public room: no stake coins fly
    co_await engine::waitRealtime(0.5);
    for (int i = 0; i < 9; ++i) {
        // Checked on every pass, because the coroutine is suspended between passes and the
        // pictures may be gone when it resumes. Nine passes send up to 18 coins, the last pair
        // about 0.8 seconds after the first.
        if (localPlayerImg && oppPlayerImg && _vsCenterRef) {
            flyCoin(*this, coinPrefab, *localPlayerImg, *_vsCenterRef);
            flyCoin(*this, coinPrefab, *oppPlayerImg, *_vsCenterRef);
        }
        co_await engine::waitSeconds(0.1);
    }
}

template <class G>
void waitingUI<G>::FinishRotate(GameObject& coin) {
    engine::tweens(app()).rotateLocal(coin, {0, 0, 0}, 0.8).setEase(engine::Ease::OutExpo);
}

template <class G>
void waitingUI<G>::FinishAnim(GameObject& coin) {
    app().destroy(coin);
}

template <class G>
void waitingUI<G>::SharePrivateCode() {
    const std::string title(profile<G>().title);
    const std::string link = GS<G>::Inst ? GS<G>::Inst->downloadLink : std::string();
    seam::share(
        title, "Hey! I invite you to play the " + title +
                   " available exclusively on Tarvio. Install the app on your device from " + link +
                   " Start the game, go to \u2018Play With Friends\u2019 mode & join using room "
                   "code \u2018" +
                   currentRoomCode() + "\u2019. Hurry! I\u2019m waiting.");
}

template <class G>
void waitingUI<G>::update() {
    // While an overlay is shown, this screen ignores the back press.
    if (!isOpen || overlayShown<G>() || !backPressed(app())) return;
    if (menuUI<G>* menu = menuUI<G>::Inst) menu->onWaitingJoinBack();
    MatchController<G>* controller = MatchController<G>::Inst;
    // A practice match is not left through ExitGame here; only the menu hears of the back press.
    const bool practice = profile<G>().hasPractice() && GS<G>::Inst && GS<G>::Inst->isTutorial;
    if (controller && !practice) controller->ExitGame();
}

// --- privateUI

template <class G>
void privateUI<G>::awake() {
    Inst = this;
    // Scale 0 is the closed state of these panels: start() grows the first, the buttons grow the
    // others, and isOpenPanel reads the scale back.
    setScale(firstPanel, 0);
    setScale(secondPanel, 0);
    setScale(thirdPanel, 0);
}

template <class G>
void privateUI<G>::start() {
    if (firstPanel) growIn(*firstPanel);
    // Fills betAmount, and Over where it is used, so that "create" has a stake even if plus and
    // minus are not touched.
    updateSelection();
    const shell::LocalizationData& t = texts();
    localize(privateTitleTxt, t.privateTitleMsg);
    localize(privateMsgTxt, t.privateMsg);
    localize(createBtnTxt, t.createBtnMsg);
    localize(createBtnTxt1, t.createBtnMsg);
    localize(joinBtnTxt, t.joinBtnMsg);
    localize(joinBtnTxt1, t.joinBtnMsg);
    localize(createTitleTxt, t.createTitleMsg);
    localize(createMsgTxt, t.createMsg);
    localize(entryCoinTxt, t.entryCoinMsg);
    if (profile<G>().usesOvers()) localize(chooseOverTxt, t.chooseOverMsg);
    localize(joinTitleTxt, t.joinTitleMsg);
    localize(joinMsgTxt, t.joinMsg);
    localize(fieldPlaceHolderTxt, t.fieldPlaceHolderMsg);
}

namespace {

bool isOpenPanel(const Ref<GameObject>& panel) {
    // Only a fully grown panel counts as open: partway through a tween the scale is, say, 0.6 and
    // the answer is false.
    return panel && scaleX(panel.get()) == 1;
}

void shrink(const Ref<GameObject>& panel) {
    if (!panel) return;
    engine::tweens(panel->app()).scale(*panel, engine::Vec3(0), 0.3).setEase(engine::Ease::OutExpo);
}

}  // namespace

template <class G>
void privateUI<G>::updateSelection() {
    betAmount = choose(betAmountList, betIndex, betAmountTxt, plusBtn, minusBtn);
    if (profile<G>().usesOvers()) {
        Over = choose(gameOverList, overIndex, overTxt, overplusBtn, overminusBtn);
    }
}

template <class G>
void privateUI<G>::onFirstPanelBtnClick(const std::string& str) {
    // The first panel is not shrunk here, so closing the second or third leads back to it.
    if (str == "create" && secondPanel) {
        growIn(*secondPanel);
    } else if (str == "join" && thirdPanel) {
        growIn(*thirdPanel);
    } else if (str == "close") {
        closeUI();
    }
}

template <class G>
void privateUI<G>::onSecondPanelBtnClick(const std::string& str) {
    if (str == "plus" || str == "minus") {
        betIndex += str == "plus" ? 1 : -1;
        updateSelection();
    } else if (str == "oplus" || str == "ominus") {
        overIndex += str == "oplus" ? 1 : -1;
        updateSelection();
    } else if (str == "create") {
        // A stake equal to the balance passes: 10 coins are enough for a stake of 10. This is only
        // a comparison; the deduction sits in TakeStake of MatchController.
        if (betAmount <= seam::player()._playerCoins) {
            if (relayLobby<G>* lobby = relayLobby<G>::Inst)
                lobby->CreatePrivateRoom(betAmount, Over);
        } else {
            openAlert<G>("", AlertKind::Ok, texts().AlertText, texts().CoinsMsg1);
        }
    } else if (str == "close") {
        shrink(secondPanel);
    }
}

template <class G>
void privateUI<G>::onThirdPanelBtnClick(const std::string& str) {
    if (str == "join") {
        // The text goes on as typed, and a missing field gives an empty code, so JoinPrivateRoom
        // can be called with an empty string.
        const std::string code = joinPrivateField ? joinPrivateField->text : std::string();
        if (relayLobby<G>* lobby = relayLobby<G>::Inst) lobby->JoinPrivateRoom(code);
    } else if (str == "close") {
        shrink(thirdPanel);
    }
}

template <class G>
void privateUI<G>::closeUI() {
    // The flag is not cleared again: the object is on its way out, and a second close press or
    // back key during the shrink must not start another.
    if (closing_) return;
    closing_ = true;
    shrinkAndDestroy(gameObject(), gameObject());
}

template <class G>
void privateUI<G>::update() {
    if (closing_ || !backPressed(app())) return;
    // Each back press closes one layer: the third panel if it is open, else the second, else the
    // whole object through closeUI.
    if (isOpenPanel(thirdPanel)) {
        shrink(thirdPanel);
    } else if (!isOpenPanel(secondPanel)) {
        closeUI();
    } else {
        shrink(secondPanel);
    }
}

}  // namespace match

// The member bodies are in this .cpp, so users of these classes link only against the versions
// instantiated here.
MATCH_INSTANTIATE(waitingUI)
MATCH_INSTANTIATE(privateUI)
