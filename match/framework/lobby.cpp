// The matchmaking lobby: connection, public and private rooms, sending match events.
#include <utility>

#include "match/framework/common.h"
#include "match/referee/innings.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace {

using namespace detail;

// The relay object (lobby and room) of the game in use. The App has one relay connection, so
// a game's menu that builds its own relay object retires the previous game's.
struct RelayOwner {
    explicit RelayOwner(engine::App&) {}
    Ref<GameObject> object;
    // Games are told apart by the address of their profile, not by its contents; null until a
    // first lobby has registered itself.
    const GameProfile* game = nullptr;
};

// Hands out a pointer into the settings object, not a copy. Null means that no bot is seated, and
// raiseMatchEvent then simulates nothing.
template <class G>
shell::PlayerInfo* botOpponent() {
    GS<G>* settings = GS<G>::Inst;
    return settings && !settings->opponentInfo._id.empty() ? &settings->opponentInfo : nullptr;
}

// A missing or null row yields the static empty string, so the returned reference outlives the
// call in that case too.
template <class G>
const std::string& rowId(MatchController<G>& controller, std::size_t row) {
    static const std::string none;
    const auto& rows = controller._gamePlayers;
    return row < rows.size() && rows[row] ? rows[row]->playerInfo._id : none;
}

}  // namespace

template <class G>
void relayLobby<G>::awake() {
    // This check comes before the ownership record is touched: a duplicate that went on would
    // register itself as owner and replace the surviving lobby.
    if (Inst && Inst.get() != this) {
        app().destroy(gameObject());  // the first lobby of this game stays
        return;
    }
    auto& owner = app().template extension<RelayOwner>();
    if (owner.object && owner.game != &profile<G>()) {
        // The link is shared by all games, so a room still held for the previous game has to be
        // left here; otherwise the new game's lobby would start inside it.
        if (link().inRoom()) link().leaveRoom();
        app().destroy(*owner.object);
    }
    owner.object = gameObject();
    owner.game = &profile<G>();
    Inst = this;
    gameObject().dontDestroyOnLoad();
    // A copy of the profile's run pool, from which drawBotRun picks; changing it affects this
    // lobby alone.
    opponenScore.assign(profile<G>().botRuns.begin(), profile<G>().botRuns.end());
}

template <class G>
void relayLobby<G>::onEnable() {
    // Only the registered lobby listens. A duplicate on its way out would otherwise answer each
    // relay callback a second time, for example by creating a second room.
    if (Inst.get() == this) link().addListener(this);
}

template <class G>
void relayLobby<G>::onDisable() {
    link().removeListener(this);
}

template <class G>
void relayLobby<G>::start() {
    if (Inst.get() != this) return;
    ConnectServer();
    startRoutine(keepOverlay());
}

// Both flags false means "still trying", the state in which keepOverlay holds the overlay up. One
// of them has to turn true before the overlay can stay hidden.
template <class G>
void relayLobby<G>::ConnectServer() {
    isRelayConnecttoMaster = false;
    connectFailed_ = false;
    if (link().connect(seam::gameVersion())) {
        showOverlay<G>(10, texts().Connecting);
    } else {
        // DisableLoad sets isRelayConnecttoMaster here as well, although connect returned false.
        // The flag therefore means "no longer waiting"; whether the relay can be used is asked of
        // the link itself, as addProperty does.
        DisableLoad();
        alertWhenUnreachable();
    }
}

// A player who pressed play while the relay was away hears that it could not be reached; the
// connection the lobby makes by itself at start fails quietly (practice needs none).
template <class G>
void relayLobby<G>::alertWhenUnreachable() {
    // The exchange clears the wish even when no menu is open to show the alert, so one press of
    // play leads to one alert at most and a later failure stays quiet.
    if (!std::exchange(playWaitsForConnection_, false) || !menuUI<G>::Inst) return;
    openAlert<G>("Network Error", AlertKind::Ok, texts().NetworkErrorTitle,
                 seam::ownText("The game server could not be reached. Check your connection "
                               "and try again.",
                               "गेम सर्वर तक नहीं पहुँच सके। अपना कनेक्शन जाँचें और फिर "
                               "कोशिश करें।"));
}

// Runs for as long as the lobby lives, so it also covers reconnects started later by addProperty.
// The overlay is looked up again each frame because a scene change can replace it.
template <class G>
engine::Routine relayLobby<G>::keepOverlay() {
    while (true) {
        preloader<G>* overlay = preloader<G>::Inst;
        if (!isRelayConnecttoMaster && !connectFailed_ && overlay &&
            overlay->transform().localScale().x < 1) {
            // Moved to the end of its siblings so that it draws over screens opened since it was
            // last shown.
            overlay->transform().setAsLastSibling();
            overlay->transform().setLocalScale(engine::Vec3(1));
        }
        co_await engine::nextFrame();
    }
}

template <class G>
void relayLobby<G>::DisableLoad() {
    isRelayConnecttoMaster = true;
    hideOverlay<G>();
}

// Leaves isRelayConnecttoMaster alone: until onConnectedToMaster arrives, keepOverlay may raise
// the overlay again.
template <class G>
void relayLobby<G>::onConnected() {
    hideOverlay<G>();
}

template <class G>
void relayLobby<G>::onConnectedToMaster() {
    playWaitsForConnection_ = false;  // the player presses again, now that it is there
    DisableLoad();
}

// Once the flag is true, a later disconnect is only logged here.
template <class G>
void relayLobby<G>::onDisconnected(relay::DisconnectCause cause) {
    app().log().info(std::string("relay disconnected: ") + relay::toString(cause));
    if (!isRelayConnecttoMaster) {
        // The connection never came up: let go of the overlay so that the player can try
        // again (the next play button reconnects).
        connectFailed_ = true;
        // connectFailed_ has to be set before this, or keepOverlay would bring the overlay back on
        // the next frame.
        hideOverlay<G>();
        alertWhenUnreachable();
    }
}

// Gate for joining or creating a room from a button. On false the request is dropped, not queued:
// the caller returns and a connection attempt begins instead.
template <class G>
bool relayLobby<G>::addProperty() {
    if (!link().isConnectedAndReady()) {
        // Set before ConnectServer, which can fail at once and reads this flag through
        // alertWhenUnreachable.
        playWaitsForConnection_ = true;
        ConnectServer();
        return false;
    }
    const shell::PlayerData& player = seam::player();
    link().setLocalPlayerProperties({{"loginID", player._loginID},
                                     {"playerName", player._playerName},
                                     {"playerProfile", player._playerPP}});
    return true;
}

// For games whose profile uses OversField::GameOver, the settings decide and the argument is
// ignored; for the others the argument passes through unchanged.
template <class G>
int relayLobby<G>::publicOvers(int over) const {
    if (profile<G>().overs == OversField::GameOver && GS<G>::Inst) return GS<G>::Inst->gameOver;
    return over;
}

template <class G>
void relayLobby<G>::JoinPublicRoom() {
    JoinPublicRoom(publicOvers(publicOver));
}

template <class G>
void relayLobby<G>::JoinPublicRoom(int over) {
    if (!addProperty()) return;
    GS<G>& settings = *GS<G>::Inst;
    // Kept because the failure callbacks arrive later without the over count and create the
    // replacement room from this field.
    publicOver = over;
    settings._gameType = MyGameType::Public;
    showOverlay<G>(15, texts().LoadingScreenText);
    // Keys and number format must match what CreatePublicRoom writes: a stake of 10 and 2 overs
    // are "10" and "2" on both sides. If one side changes alone, players no longer find each
    // other's rooms.
    relay::Properties expected{{"bet", std::to_string(settings.betAmount)}};
    if (profile<G>().usesOvers()) expected["over"] = std::to_string(over);
    link().joinRandomRoom(expected);
}

template <class G>
void relayLobby<G>::CreatePublicRoom() {
    CreatePublicRoom(publicOvers(publicOver));
}

template <class G>
void relayLobby<G>::CreatePublicRoom(int over) {
    GS<G>& settings = *GS<G>::Inst;
    publicOver = over;
    settings._gameType = MyGameType::Public;
    relay::RoomOptions options;
    options.maxPlayers = static_cast<std::uint8_t>(settings.MaxPlayers);
    options.customProperties["bet"] = std::to_string(settings.betAmount);
    // The lobby has to know the same keys that JoinPublicRoom filters on, so a new search term
    // needs an entry here as well as in customProperties.
    options.lobbyProperties = {"bet"};
    if (profile<G>().usesOvers()) {
        options.customProperties["over"] = std::to_string(over);
        options.lobbyProperties.push_back("over");
    }
    link().createRoom("", options);
}

template <class G>
void relayLobby<G>::onJoinRandomFailed(relay::ErrorCode code, const std::string& message) {
    // Matchmaking that is down (a relay cluster without its shared lobby) refuses every try
    // alike: the player hears why, instead of the client creating rooms again without end.
    if (code == relay::ErrorCode::Unavailable) {
        // Ends the search: the message is logged and shown as a toast, and the overlay goes away.
        onJoinRoomFailed(code, message);
        return;
    }
    // No open room, or the one it was sent to lives on a node that cannot be reached (which
    // the relay now passes by): the search goes on in a room of the player's own.
    if (GS<G>::Inst && GS<G>::Inst->_gameType == MyGameType::Public) CreatePublicRoom(publicOver);
}

template <class G>
void relayLobby<G>::CreatePrivateRoom(double betAmount, double over) {
    if (!addProperty()) return;
    GS<G>& settings = *GS<G>::Inst;
    settings._gameType = MyGameType::Private;
    if (privateUI<G>* panel = privateUI<G>::Inst) panel->closeUI();
    showOverlay<G>(10, texts().createPrivateRoomMsg);
    relay::RoomOptions options;
    options.maxPlayers = static_cast<std::uint8_t>(settings.MaxPlayers);
    // The stake goes under "privatebet", while the public search asks for "bet"; the separate key
    // keeps the two kinds of room apart.
    options.customProperties["privatebet"] = shell::defaultDecimal(betAmount);
    options.lobbyProperties = {"privatebet"};
    if (profile<G>().usesOvers()) {
        options.customProperties["over"] = shell::defaultDecimal(over);
        options.lobbyProperties.push_back("over");
    }
    // Stored before the request goes out, so that a NameTaken reply can repeat it with a new code
    // and the same terms.
    privateRoom_ = options;
    link().createRoom(getRoomName(), options);
}

template <class G>
void relayLobby<G>::onCreateRoomFailed(relay::ErrorCode code, const std::string& message) {
    GS<G>* settings = GS<G>::Inst;
    if (!settings) return;
    // Unavailable is kept out of this branch so that it reaches the last one and ends the attempt,
    // rather than asking again for a room that will be refused.
    if (settings->_gameType == MyGameType::Public && code != relay::ErrorCode::Unavailable) {
        CreatePublicRoom(publicOver);
    } else if (code == relay::ErrorCode::NameTaken) {
        // Only 512 codes per game: another room holds this one, so draw another.
        link().createRoom(getRoomName(), privateRoom_);
    } else {
        onJoinRoomFailed(code, message);
    }
}

template <class G>
std::string relayLobby<G>::getRoomName() {
    std::string name(profile<G>().roomPrefix);
    // The upper bound is exclusive, so each digit is 1 to 8 and three of them give 8 x 8 x 8 = 512
    // codes. Draws of 3, 1 and 8 append "318" to the prefix.
    for (int i = 0; i < 3; ++i) name += static_cast<char>('0' + app().random().range(1, 9));
    return name;
}

template <class G>
void relayLobby<G>::JoinPrivateRoom(const std::string& roomName) {
    if (!addProperty()) return;
    GS<G>::Inst->_gameType = MyGameType::Private;
    showOverlay<G>(10, texts().joinPrivateRoomMsg);
    // The prefix is added here, so callers pass only the digits that follow it.
    link().joinRoom(std::string(profile<G>().roomPrefix) + roomName);
}

template <class G>
void relayLobby<G>::onJoinRoomFailed(relay::ErrorCode code, const std::string& message) {
    const std::string text =
        "OnJoinRoomFailed: " + message + " returnCode : " + std::to_string(static_cast<int>(code));
    app().log().info(text);
    seam::toast(text);
    hideOverlay<G>();
}

template <class G>
void relayLobby<G>::OnCancelClick() {
    if (link().inRoom()) link().leaveRoom();
    hideOverlay<G>();
}

// --- match events

template <class G>
void relayLobby<G>::RaiseEvent(EventType type, int score) requires(!isQuiz<G>) {
    // Turns the game's own event code into its meaning; a code the profile does not map is
    // ignored. raiseMatchEvent turns the meaning back into a code for sending.
    if (auto event = profile<G>().eventOf(static_cast<std::uint8_t>(type))) {
        raiseMatchEvent(*event, score);
    }
}

template <class G>
void relayLobby<G>::RaiseEvent(EventType type) requires isQuiz<G> {
    if (auto event = profile<G>().eventOf(static_cast<std::uint8_t>(type))) raiseMatchEvent(*event);
}

// Order matters: practice is handled before the internet check, so it works offline and sends
// nothing, and the bot plays only once the event is certain to go out.
template <class G>
void relayLobby<G>::raiseMatchEvent(MatchEvent event, int score) {
    const GameProfile& game = profile<G>();
    const std::optional<std::uint8_t> code = game.code(event);
    if (!code) return;
    MatchController<G>* controller = MatchController<G>::Inst;
    // ballLaunch counts from one and ball numbers from zero: after the third release the ball is
    // 2. Without a controller it is -1.
    const int ball = (controller ? controller->ballLaunch : 0) - 1;
    if (game.practiceInRaiseEvent && GS<G>::Inst && GS<G>::Inst->isTutorial) {
        practiceRaise(event, score, ball);
        return;
    }
    if (!seam::internetAvail()) {
        alertWhenOffline();
        return;
    }
    if (const PlayerInfo* bot = botOpponent<G>(); bot && controller) {
        if constexpr (isQuiz<G>) {
            const bool answer =
                event == MatchEvent::RightAnswer || event == MatchEvent::WrongAnswer;
            // The draw is 0 to 9 and 6 to 9 score, so the bot gets 4 answers in 10 right, whether
            // or not the player did.
            if (answer && app().random().range(0, 10) > 5) controller->AddScore(bot->_id);
        } else if (event != MatchEvent::FinishGame) {
            // The bot bats along with the player: each event except FinishGame gives it a run for
            // the same ball number.
            controller->AddScore(bot->_id, ball, drawBotRun());
        }
    }
    app().log().info("--------------RaiseEvent : " + seam::player()._playerName);
    if (event == MatchEvent::RequestScore) InningsRecorder::of(app()).scored(score);
    if (event == MatchEvent::FinishGame) InningsRecorder::of(app()).finished();
    link().raiseEvent(*code, payload(score, ball));
}

// The order is fixed: login, name, picture, then score and ball. With ScoreWhenGiven, a score of 4
// on ball 2 adds "4" and "2", while the default -1 leaves three strings.
template <class G>
relay::Strings relayLobby<G>::payload(int score, int ball) const {
    const shell::PlayerData& player = seam::player();
    relay::Strings strings{player._loginID, player._playerName, player._playerPP};
    const PayloadShape shape = profile<G>().payload;
    if (shape == PayloadShape::ScoreAlways ||
        (shape == PayloadShape::ScoreWhenGiven && score >= 0)) {
        strings.push_back(std::to_string(score));
        strings.push_back(std::to_string(ball));
    }
    return strings;
}

template <class G>
void relayLobby<G>::alertWhenOffline() {
    const shell::LocalizationData& t = texts();
    // A running match takes precedence over the menu for the wording; with neither present nothing
    // is shown.
    if (MatchController<G>::Inst) {
        openAlert<G>("Network Error", AlertKind::Ok, t.NetworkErrorTitle, t.DisconnectMsg1);
    } else if (menuUI<G>::Inst) {
        openAlert<G>("Network Error", AlertKind::Ok, t.NetworkErrorTitle, t.InternetError);
    }
}

// Plays out locally what the relay would carry in an online match: both rows are scored and the
// results opened on this client.
template <class G>
void relayLobby<G>::practiceRaise(MatchEvent event, int score, int ball) {
    MatchController<G>* controller = MatchController<G>::Inst;
    if (!controller) return;
    if constexpr (isQuiz<G>) {
        switch (event) {
            case MatchEvent::RightAnswer:
            case MatchEvent::WrongAnswer:
                // The code has a value here, since raiseMatchEvent returns early for events the
                // game lacks.
                TutorialScoreUpdated(static_cast<EventType>(*profile<G>().code(event)));
                controller->Next();
                break;
            case MatchEvent::RequestAnswer:
                controller->onRequestAnswer();
                break;
            case MatchEvent::FinishGame:
                TutorialScoreUpdated(EventType::FinishGame);
                if (winUI<G>* results = controller->openResultScreen()) {
                    // The opponent's row is parked before the local row is declared, so
                    // DeclareResult already finds the pending result in place. The batting games
                    // below declare both rows at once instead.
                    controller->opponentResultPending = controller->_gamePlayers.size() > 1;
                    if (controller->opponentResultPending) {
                        controller->opponentResultDeclare = controller->_gamePlayers[1];
                    }
                    if (!controller->_gamePlayers.empty() && controller->_gamePlayers[0]) {
                        results->DeclareResult(*controller->_gamePlayers[0]);
                    }
                }
                break;
            default:
                break;
        }
    } else if (event == MatchEvent::FinishGame) {
        winUI<G>* results = controller->openResultScreen();
        const auto& rows = controller->_gamePlayers;
        if (results && rows.size() > 1 && rows[0] && rows[1]) {
            results->DeclareResult(*rows[0]);
            controller->opponentResultPending = false;
            controller->opponentResultDeclare = rows[1];
            results->DeclareResult(*rows[1]);
        }
    } else {
        tutorialScore(ball, score);
    }
}

template <class G>
void relayLobby<G>::TutorialScoreUpdated(const std::string& ballNumber,
                                         const std::string& playerRun) requires(!isQuiz<G>) {
    // Text that is not a number counts as 0, for the ball as well as the run.
    tutorialScore(shell::parseInt32OrZero(ballNumber), shell::parseInt32OrZero(playerRun));
}

template <class G>
void relayLobby<G>::tutorialScore(int ballNumber, int playerRun) {
    MatchController<G>* controller = MatchController<G>::Inst;
    if (!controller) return;
    // Row 0 is the local player and row 1 the simulated one; both get the same ball number so that
    // their overs advance together.
    controller->AddScore(rowId(*controller, 0), ballNumber, playerRun);
    controller->AddScore(rowId(*controller, 1), ballNumber, drawBotRun());
}

template <class G>
void relayLobby<G>::TutorialScoreUpdated(EventType type) requires isQuiz<G> {
    // clang 14 compiles constrained members in explicit instantiations for every game too.
    if constexpr (isQuiz<G>) {
        MatchController<G>* controller = MatchController<G>::Inst;
        if (!controller) return;
        if (type == EventType::RightAnswer) controller->AddScore(rowId(*controller, 0));
        // Drawn for every type passed in, so the bot can also score on a wrong answer and on
        // FinishGame; row 0 scores on RightAnswer alone.
        if (app().random().range(0, 10) > 5) controller->AddScore(rowId(*controller, 1));
    }
}

template <class G>
int relayLobby<G>::drawBotRun() {
    // An empty pool has no index to draw, so the run is 0. Otherwise each entry is equally likely,
    // and a value listed twice comes up twice as often.
    if (opponenScore.empty()) return 0;
    return opponenScore[static_cast<std::size_t>(
        app().random().range(0, static_cast<int>(opponenScore.size())))];
}

}  // namespace match

// The member definitions live in this source file, so other files can link only against the four
// games instantiated here.
MATCH_INSTANTIATE(relayLobby)
