// The settings object, the loading overlay, the match-controller base and shared helpers.
#include <exception>

#include "engine/json/json.h"
#include "engine/media/media.h"
#include "engine/storage/storage.h"
#include "match/framework/common.h"
#include "match/framework/online_match.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace detail {

GameObject* screenCanvas(engine::App& app) {
    if (GameObject* named = app.find("Canvas"); named && named->getComponent<engine::Canvas>()) {
        return named;
    }
    engine::Canvas* first = app.findComponent<engine::Canvas>();
    return first ? &first->gameObject() : nullptr;
}

GameObject* openOver(engine::App& app, const std::string& templatePath, engine::Transform* parent) {
    if (!parent) {
        GameObject* canvas = screenCanvas(app);
        parent = canvas ? &canvas->transform() : nullptr;
    }
    GameObject* made = app.instantiate(templatePath, parent);
    if (made) made->transform().setAsLastSibling();
    return made;
}

// Pads to at least four characters: 42 has two digits and gets two zeros, "0042", while 12345
// stays as it is. The size is compared before the subtraction because size() is unsigned, and 4 -
// 5 would wrap to a huge count.
std::string fourDigits(int value) {
    std::string digits = std::to_string(value);
    return std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

void playSearching(const Ref<GameObject>& searching, engine::App& app) {
    if (!searching) return;
    if (auto* animator = searching->getComponent<engine::Animator>()) {
        animator->setTrigger("clip" + std::to_string(app.random().range(1, 3)));
    }
}

PlayerInfo makeBot(engine::App& app, bool withUid) {
    PlayerInfo bot;
    bot._id = fourDigits(app.random().range(0, 9999));
    bot.userName(seam::botName());
    bot._profilePP = seam::botPicture();
    if (withUid) bot._uid = static_cast<std::uint32_t>(app.random().range(0, 2147483647));
    return bot;
}

}  // namespace detail

namespace {

using namespace detail;

}  // namespace

// --- GS

template <class G>
void GS<G>::awake() {
    // The first instance survives scene loads and keeps its state. A later one destroys itself and
    // returns before it touches Inst or registers the two host callbacks.
    if (Inst && Inst.get() != this) {
        app().destroy(gameObject());
        return;
    }
    Inst = this;
    gameObject().dontDestroyOnLoad();
    gameObject().setName("GS");
    registerMessage("orbo_loginCallback", [this](const std::string& s) { orbo_loginCallback(s); });
    registerMessage("orbo_rewardCallback",
                    [this](const std::string& s) { orbo_rewardCallback(s); });
}

template <class G>
void GS<G>::NativeCricketStaticCall(const std::string& functionName, int coin, int balance) {
    app().log().info(std::string(profile<G>().hostCallName) + functionName);
    // Run as a separate game, nothing goes over the bridge: a login request gets a local answer, a
    // quit request ends the app, and other names end with the log line above.
    if (seam::isSeparateGame()) {
        if (functionName == "orbo_showLoginUi") answerLoginLocally();
        if (functionName == "orbo_Appquit") app().quit();
        return;
    }
    if (functionName == "orbo_showLoginUi") {
        // The host answers to the object named "GS"; with several games visited in one run,
        // the first one found must be the settings object of the game that asked.
        gameObject().transform().setAsFirstSibling();
    }
    if (functionName == "orbo_creditCoin" || functionName == "orbo_deductCoin") {
        seam::bridgeCall(functionName, coin, balance);
    } else {
        seam::bridgeCall(functionName);
    }
}

namespace {

// A host that throws took nothing; the caller goes on knowing so, instead of losing the rest
// of its step (a result screen that never declares).
template <class Call>
bool hostTook(engine::App& app, const char* what, Call call) {
    // Folds two outcomes into one false: the call answered false itself, which logs nothing here,
    // or it threw, which is logged. Exceptions not derived from std::exception end in the second
    // handler, without a reason text.
    try {
        return call();
    } catch (const std::exception& error) {
        app.log().error(std::string("the host refused the ") + what + ": " + error.what());
    } catch (...) {
        app.log().error(std::string("the host refused the ") + what);
    }
    return false;
}

}  // namespace

template <class G>
bool GS<G>::takeCoins(int amount) {
    app().log().info(std::string(profile<G>().hostCallName) + "orbo_deductCoin");
    return hostTook(app(), "stake", [amount] { return seam::deductCoin(amount); });
}

template <class G>
bool GS<G>::payCoins(int amount) {
    app().log().info(std::string(profile<G>().hostCallName) + "orbo_creditCoin");
    return hostTook(app(), "winnings", [amount] {
        seam::creditCoin(amount);
        return true;
    });
}

template <class G>
void GS<G>::answerLoginLocally() {
    const std::string id = seam::deviceId();
    // Only id and name are given, so orbo_loginCallback fills in the picture and the coins from
    // its own defaults.
    orbo_loginCallback(R"({"user_id":")" + id + R"(","user_name":"Guest"})");
}

template <class G>
void GS<G>::orbo_loginCallback(const std::string& str) {
    app().log().info("orbo_loginCallback : " + str);
    const engine::json::Node root = engine::json::parse(str).value;
    // The defaults are passed as functions so that one runs only when its key is missing; a login
    // that brings user_pp, for instance, draws no random bot picture.
    auto read = [&](std::string_view key, auto makeDefault) {
        return root.has(key) ? shell::STRING_ParseAndGetValue(root, key, "") : makeDefault();
    };
    auto& settings = engine::storedSettings(app());
    settings.setString("user_id", read("user_id", [] { return seam::deviceId(); }));
    settings.setString("user_name", read("user_name", [] { return std::string("Guest"); }));
    settings.setString("user_pp", read("user_pp", [] { return seam::botPicture(); }));
    settings.setString("user_coin",
                       read("user_coin", [] { return std::to_string(seam::defaultCoin()); }));
    if (const engine::Status saved = settings.save(); !saved) {
        app().log().warning("login: settings not saved: " + saved.error());
    }
    if (menuUI<G>* menu = menuUI<G>::Inst) menu->userLogin();
}

template <class G>
void GS<G>::orbo_rewardCallback(const std::string& coin) {
    seam::player()._playerCoins += shell::parseInt32OrZero(coin);
    if (menuUI<G>* menu = menuUI<G>::Inst) menu->SetPlayerData();
}

template <class G>
void GS<G>::ResetGame() {
    // Resets just the over field that this game's profile names, then the stake to 10.
    switch (profile<G>().overs) {
        case OversField::TotalBall:
            totalBall = 6;
            break;
        case OversField::GameOver:
            gameOver = 1;
            break;
        case OversField::None:
            return;  // the quiz keeps the stake of its last room
    }
    betAmount = 10;
}

template <class G>
void GS<G>::LoadMenuScreen() {
    app().loadScene(profile<G>().menuScene);
}

template <class G>
Challenge GS<G>::getChallenge() {
    // The index is corrected in the member only; the stored setting keeps its value. With five
    // levels, a stored 7 or -1 gives level 0. With an empty list the stored index stays in
    // challengeIndex and a default Challenge is returned.
    challengeIndex = engine::storedSettings(app()).getInt(profile<G>().challengeKey, 0);
    if (_challengeList.empty()) return Challenge{};
    // A stored index from a longer level list starts over at the first level.
    if (challengeIndex < 0 || challengeIndex >= static_cast<int>(_challengeList.size())) {
        challengeIndex = 0;
    }
    return _challengeList[static_cast<std::size_t>(challengeIndex)];
}

template <class G>
void GS<G>::onApplicationPause(bool paused) {
    // Time away is measured from the pause call to the resume call on the unscaled clock. Paused
    // at 100 and resumed at 112 gives 12 seconds, over the limit of 10, so a running match is
    // left; exactly 10 is still allowed. The sum goes back to 0 on every resume, so short absences
    // do not add up.
    const double now = app().time().unscaledTime();
    if (paused) {
        lastMinimize = now;
        return;
    }
    minimizedSeconds += now - lastMinimize;
    const bool inMatch = MatchController<G>::Inst && !(profile<G>().hasPractice() && isTutorial);
    if (minimizedSeconds > 10 && inMatch) {
        link().setAutomaticSceneSync(false);
        seam::toast("You kick out from the game!");
        LoadMenuScreen();
    }
    minimizedSeconds = 0;
}

// --- preloader

template <class G>
void preloader<G>::awake() {
    Inst = this;
    DisableLoader();
}

template <class G>
void preloader<G>::EnablePreloader(double time, const std::string& msgstr) {
    transform().setAsLastSibling();
    transform().setLocalScale(engine::Vec3(1));
    detail::localize(loadTxt, msgstr, true);
    // A call while the timer is pending changes the text but keeps the first deadline: shown at 0
    // for 5 seconds and again at 3 for 10, the overlay still goes away at 5.
    if (!isInvoking("DisablePreloader")) {
        invoke("DisablePreloader", time, [this] { DisablePreloader(); });
    }
}

template <class G>
void preloader<G>::DisableLoader() {
    transform().setLocalScale(engine::Vec3(0));
    // Drops the pending timer, so that the next EnablePreloader sets its own instead of inheriting
    // the old deadline.
    cancelInvoke("DisablePreloader");
}

template <class G>
bool preloader<G>::isShown() const {
    // Scale is the visibility flag: DisableLoader sets it to 0 and EnablePreloader to 1, and
    // neither deactivates the object.
    return transform().localScale().x != 0;
}

// --- MatchController

template <class G>
void MatchController<G>::awake() {
    Inst = this;
}

template <class G>
void MatchController<G>::UpdatePlayerDetails(const PlayerInfo& playerInfo) {
    const std::size_t row = playerInfo._id == seam::player()._loginID ? 0 : 1;
    if (row < _gamePlayers.size() && _gamePlayers[row]) _gamePlayers[row]->InitPlayer(playerInfo);
}

template <class G>
void MatchController<G>::AddScore(const std::string& playerID, int ballNumber, int run) {
    // The row is looked up by player id, not by position; a score for an id that no row holds is
    // dropped.
    for (const auto& row : _gamePlayers) {
        if (row && row->playerInfo._id == playerID) {
            row->UpdateScore(ballNumber, run);
            return;
        }
    }
}

template <class G>
void MatchController<G>::AddScore(const std::string& loginID) requires isQuiz<G> {
    AddScore(loginID, 0, 0);
}

template <class G>
bool MatchController<G>::isOnlineMatch() const {
    GS<G>* settings = GS<G>::Inst;
    if (!settings) return false;
    // Games with challenges count every mode but challengeMode as online; the others count
    // everything but the tutorial.
    if (profile<G>().hasChallenge()) return settings->_gameMode != MyGameMode::challengeMode;
    return !settings->isTutorial;
}

template <class G>
bool MatchController<G>::TakeStake() {
    // The result is true only when this call took the coins. The order matters: offline play and
    // an already declared result leave before claimStake, so they do not use up the one claim of
    // the match.
    if (!isOnlineMatch()) return false;
    if (winUI<G>* results = winUI<G>::Inst; results && results->isResultDeclared) {
        // The opponent left before this screen started: that result paid nothing, so the
        // match takes nothing either.
        app().log().info("the match ended before it began: no stake is taken");
        return false;
    }
    if (!OnlineMatch::of(app()).claimStake()) {
        // The master loaded the match scene again, or no match of this room began: one
        // match takes one stake.
        app().log().warning("no stake to take: match " + OnlineMatch::of(app()).id() +
                            " has one already or has not begun");
        return false;
    }
    // Remembered so that refundStake pays back only a stake that was really taken.
    stakeHeld_ = GS<G>::Inst->takeCoins(GS<G>::Inst->betAmount);
    if (!stakeHeld_) {
        // Leaving at once: the opponent sees a departure, as for anyone who goes.
        if (link().inRoom()) link().leaveRoom();
        // takeCoins returns a bare false, so the reason is worked out again from the balance: 8
        // coins against a stake of 10 is too few, while 10 against 10 means the call failed for
        // another reason.
        const std::string why = seam::player()._playerCoins < GS<G>::Inst->betAmount
                                    ? "Not enough coins for this match!"
                                    : "The coins could not be taken, so the match did not start!";
        if (relayRoom<G>* room = relayRoom<G>::instance) {
            room->LeftGame(why);
        } else {
            seam::toast(why);
            GS<G>::Inst->LoadMenuScreen();
        }
    }
    return stakeHeld_;
}

template <class G>
void MatchController<G>::refundStake() {
    if (!stakeHeld_) return;
    // Cleared before the payment, so a second call pays nothing. The sum is betAmount as it stands
    // now, so it must not change between TakeStake and here.
    stakeHeld_ = false;
    GS<G>::Inst->payCoins(GS<G>::Inst->betAmount);
}

template <class G>
winUI<G>* MatchController<G>::openResultScreen() {
    // Reuses the open screen, so repeated calls do not stack a second one.
    if (winUI<G>* open = winUI<G>::Inst) return open;
    GameObject* made = openOver(app(), winPrefab, resultParent ? resultParent.get() : nullptr);
    return made ? made->getComponentInChildren<winUI<G>>() : nullptr;
}

// --- opening the alert

template <class G>
alertUI<G>* openAlert(const std::string& status, AlertKind kind, const std::string& title,
                      const std::string& message) {
    // The result is null without a settings object, which holds the alert template, or when the
    // made object has no alertUI in it.
    GS<G>* settings = GS<G>::Inst;
    if (!settings) return nullptr;
    GameObject* made = openOver(currentApp(), settings->alertPrefab);
    alertUI<G>* alert = made ? made->getComponentInChildren<alertUI<G>>() : nullptr;
    if (!alert) return nullptr;
    alert->exitStatus = status;
    switch (kind) {
        case AlertKind::Ok:
            alert->InitAlert(title, message);
            break;
        case AlertKind::YesNo:
            alert->InitExitAlert(title, message);
            break;
        case AlertKind::Reward:
            alert->RewardInitAlert(title, message);
            break;
    }
    return alert;
}

}  // namespace match

// The template bodies live in this .cpp, so the versions for each game have to be instantiated
// here. A new game tag also needs its own MATCH_OPEN_ALERT line, or calls to openAlert for it fail
// to link.
MATCH_INSTANTIATE(GS)
MATCH_INSTANTIATE(preloader)
MATCH_INSTANTIATE(MatchController)
#define MATCH_OPEN_ALERT(Tag)                                          \
    template match::alertUI<match::Tag>* match::openAlert<match::Tag>( \
        const std::string&, match::AlertKind, const std::string&, const std::string&);
MATCH_OPEN_ALERT(Cricket)
MATCH_OPEN_ALERT(Pogwick)
MATCH_OPEN_ALERT(Superover)
MATCH_OPEN_ALERT(Quiz)
