// The alert dialog of each game.
#include "match/framework/common.h"

namespace match {
namespace {

using namespace detail;

// These values index both Btns and btnTxts, and awake() lists its labels in the same order, so the
// scene's lists, this enum and that array have to change together.
enum Button { Yes, No, Ok, Watch, NoThanks };

}  // namespace

template <class G>
void alertUI<G>::awake() {
    Inst = this;
    // show() only switches buttons on, so every button has to start hidden for an alert to offer
    // just its own choices.
    for (const auto& button : Btns) setActive(button, false);
    // Labels first, so that an init right after the alert is made can still relabel a button.
    const shell::LocalizationData& t = texts();
    const std::string* labels[] = {&t.yesMsg, &t.noMsg, &t.okMsg, &t.watchMsg, &t.noThanxMsg};
    for (std::size_t i = 0; i < btnTxts.size() && i < 5; ++i) localize(btnTxts[i], *labels[i]);
}

template <class G>
void alertUI<G>::start() {
    // An alert dismissed before its first frame is already shrinking; growing it now would work
    // against that tween.
    if (alertPanel && !closing_) growIn(*alertPanel);
}

template <class G>
void alertUI<G>::show(std::initializer_list<int> buttons) {
    for (int index : buttons) {
        // A scene may have fewer buttons than the enum: with three, Watch (3) and NoThanks (4) are
        // skipped.
        if (static_cast<std::size_t>(index) < Btns.size()) setActive(Btns[index], true);
    }
}

template <class G>
void alertUI<G>::InitAlert(const std::string& title, const std::string& message) {
    localize(alertTitle, title);
    localize(alertMsg, message);
    show({Ok});
    // Replaces the label awake() gave the button, so exitStatus must be set before this call.
    if (exitStatus == "Network Error" && btnTxts.size() > Ok) {
        localize(btnTxts[Ok], texts().tryAgainMsg);
    }
}

template <class G>
void alertUI<G>::InitExitAlert(const std::string& title, const std::string& message) {
    localize(alertTitle, title);
    localize(alertMsg, message);
    show({Yes, No});
}

template <class G>
void alertUI<G>::RewardInitAlert(const std::string& title, const std::string& message) {
    localize(alertTitle, title);
    localize(alertMsg, message);
    show({Watch, NoThanks});
}

template <class G>
void alertUI<G>::DisableAlert() {
    // Lets the shrink, and the destroy at its end, be started only once.
    if (closing_) return;
    closing_ = true;
    shrinkAndDestroy(alertPanel ? *alertPanel : gameObject(), gameObject());
}

template <class G>
void alertUI<G>::OnBtnClick(const std::string& str) {
    // Taps during the closing shrink are dropped, so a double tap cannot load a scene or answer a
    // rematch twice.
    if (closing_) return;
    DisableAlert();
    const std::string menu(profile<G>().menuScene);
    relayLobby<G>* lobby = relayLobby<G>::Inst;
    if (str == "okay") {
        link().setAutomaticSceneSync(false);
        if (link().isDisconnected()) {
            // The lobby is preferred because its ConnectServer also resets the connection flags
            // and shows the overlay.
            if (lobby) {
                lobby->ConnectServer();
            } else {
                link().connect(seam::gameVersion());
            }
        }
        // On the menu itself the button just closes the alert, after any reconnect.
        if (!menuSceneActive<G>()) app().loadScene(menu);
    } else if (str == "yes") {
        if (exitStatus == "practice") {
            app().loadScene(menu);
        } else if (exitStatus == "reward") {
            seam::advertCall("orbo_showRewardAds");
        } else if (exitStatus == "livegame") {
            link().setAutomaticSceneSync(false);
            app().loadScene(menu);
        } else if (exitStatus == "rematch") {
            // The balance may have changed while the question was open.
            const MatchEvent answer =
                coversStake<G>() ? MatchEvent::RematchAccept : MatchEvent::RematchDecline;
            if (lobby) lobby->raiseMatchEvent(answer);
        } else if (exitStatus == "exitalert") {
            // The alert stays up until the process ends.
            if (alertPanel) engine::tweens(app()).cancel(*alertPanel);
            // closing_ stays true, so the buttons are dead while the overlay covers the 0.2 s
            // until the quit.
            showOverlay<G>(2, "");
            invoke("QuitApp", 0.2, [this] { QuitApp(); });
        }
    } else if (str == "no" && exitStatus == "rematch") {
        if (lobby) lobby->raiseMatchEvent(MatchEvent::RematchDecline);
        link().setAutomaticSceneSync(false);
    }
}

template <class G>
void alertUI<G>::QuitApp() {
    seam::quitApp();
}

}  // namespace match

MATCH_INSTANTIATE(alertUI)
