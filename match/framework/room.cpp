// The match room, the network player and the score rows.
#include <charconv>
#include <optional>

#include "match/framework/common.h"
#include "match/framework/online_match.h"
#include "match/referee/innings.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace {

using namespace detail;

std::optional<int> readInt(const relay::Properties& properties, const std::string& key) {
    auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    return shell::parseInt32(found->second);
}

// A room's terms as its creator wrote them; none when they are not whole, non-negative
// numbers (a hostile creator must not hand out negative stakes).
struct Terms {
    MyGameType type = MyGameType::Public;
    int stake = 0;
    int overs = 0;
};

std::optional<Terms> readTerms(const relay::Properties& properties, bool usesOvers) {
    Terms terms;
    auto has = [&](const char* key) { return properties.count(key) != 0; };
    if (usesOvers) {
        const std::optional<int> overs = readInt(properties, "over");
        if (!overs || *overs < 0) return std::nullopt;
        terms.overs = *overs;
    }
    const char* stakeKey = has("privatebet") ? "privatebet" : has("bet") ? "bet" : nullptr;
    if (stakeKey) {
        const std::optional<int> stake = readInt(properties, stakeKey);
        if (!stake || *stake < 0) return std::nullopt;
        terms.stake = *stake;
        terms.type = has("privatebet") ? MyGameType::Private : MyGameType::Public;
    }
    return terms;
}

relay::Properties botProperties(const PlayerInfo& bot) {
    return {{"loginID", bot._id}, {"playerName", bot._name}, {"playerProfile", bot._profilePP}};
}

// Another client logged in as this player (a second window of one user) is never his opponent:
// both sides would wait for ever for a result they cannot tell apart.
bool isOwnLogin(const relay::Player& player) {
    const auto found = player.customProperties.find("loginID");
    return found != player.customProperties.end() && found->second == seam::player()._loginID;
}

// The room's players that count: this client, and everyone not logged in as this player.
int countedPlayers(const relay::Room& room, int localActor) {
    int count = 0;
    for (const auto& [actor, player] : room.players) {
        if (actor == localActor || !isOwnLogin(player)) ++count;
    }
    return count;
}

template <class G>
bool hasBot() {
    return GS<G>::Inst && !GS<G>::Inst->opponentInfo._id.empty();
}

template <class G>
bool resultShown() {
    const winUI<G>* results = winUI<G>::Inst;
    return results && results->isResultDeclared;
}

// The opponent broke the game's rules: nothing more of his counts, and the match is this
// player's, paid as for a departure.
template <class G>
void forfeitToThisPlayer(const std::string& rule) {
    currentApp().log().warning("the opponent broke the game's rules (" + rule +
                               "): the match is this player's");
    MatchController<G>* controller = MatchController<G>::Inst;
    winUI<G>* open = winUI<G>::Inst;
    if (!controller || (open && open->isResultDeclared)) return;
    seam::toast(texts().OpponentForfeitMsg);
    seam::advertCall("orbo_showInterstitialAd");
    if (winUI<G>* results = controller->openResultScreen()) {
        results->DeclareLeftResult(controller->_gamePlayers);
    }
}

// What the innings log says of the match before its frames.
template <class G>
InningsLog inningsHeader(const GS<G>& settings) {
    InningsLog log;
    log.match = OnlineMatch::of(currentApp()).id();
    log.game = std::string(profile<G>().key);
    log.login = seam::player()._loginID;
    log.scene = std::string(profile<G>().matchScene);
    log.totalBall = settings.totalBall;
    log.gameOver = settings.gameOver;
    log.stake = settings.betAmount;
    log.gameType = static_cast<int>(settings._gameType);
    log.gameMode = static_cast<int>(settings._gameMode);
    log.ballingType = settings.ballingType;
    log.botId = settings.opponentInfo._id;
    log.botName = settings.opponentInfo._name;
    log.botPicture = settings.opponentInfo._profilePP;
    return log;
}

OnlineMatch& onlineMatch() {
    return OnlineMatch::of(currentApp());
}

// The balls or questions of one innings of this match.
template <class G>
int inningsLength(const GS<G>& settings) {
    switch (profile<G>().overs) {
        case OversField::TotalBall:
            return settings.totalBall;
        case OversField::GameOver:
            return settings.gameOver * 6;
        case OversField::None:
            break;
    }
    return static_cast<int>(settings.loadedQuestions());
}

// A public search filtered on its stake and overs, and a joiner pays only what it chose: a
// room that also carries a private stake, or other terms, is not the one it looked for.
template <class G>
bool publicTermsAsChosen(const relay::Properties& properties, const GS<G>& settings, int overs) {
    if (properties.count("privatebet")) return false;
    const std::optional<int> stake = readInt(properties, "bet");
    if (!stake || *stake != settings.betAmount) return false;
    return !profile<G>().usesOvers() || readInt(properties, "over") == overs;
}

}  // namespace

// --- relayRoom

template <class G>
void relayRoom<G>::awake() {
    if (instance) return;  // the first room keeps the role; its object stays, this one goes
    instance = this;
}

template <class G>
void relayRoom<G>::onEnable() {
    if (instance.get() != this) return;
    link().addListener(this);
    InningsRecorder::of(app());  // from now on it knows the state each scene is built from
    sceneReady_ = link().sceneReady().subscribe([this](const std::string& scene) {
        if (scene == profile<G>().matchScene) beginMatch();
    });
    sceneRefused_ = link().sceneRefused().subscribe([](const std::string& scene) {
        if (matchSceneActive<G>()) forfeitToThisPlayer<G>("a scene load of \"" + scene + "\" mid-match");
    });
    sceneLoaded_ = app().sceneLoaded().subscribe([this](const std::string& scene) {
        if (scene.find("Game") != std::string::npos) InstantiateRelayPlayer();
    });
}

template <class G>
void relayRoom<G>::onDisable() {
    link().removeListener(this);
    sceneReady_.reset();
    sceneRefused_.reset();
    sceneLoaded_.reset();
}

template <class G>
void relayRoom<G>::onJoinedRoom() {
    hideOverlay<G>();
    const relay::Room& room = *link().room();
    GS<G>& settings = *GS<G>::Inst;
    const std::optional<Terms> terms = readTerms(room.customProperties, profile<G>().usesOvers());
    if (!terms) {
        app().log().warning("room " + room.name + " has unreadable terms; leaving it");
        seam::toast("OnJoinRoomFailed: the room's stake or overs are not valid");
        link().leaveRoom();
        return;
    }
    if (settings._gameType == MyGameType::Public && relayLobby<G>::Inst &&
        !publicTermsAsChosen<G>(room.customProperties, settings, relayLobby<G>::Inst->publicOver)) {
        app().log().warning("public room " + room.name + " carries other terms than chosen");
        seam::toast(texts().RoomTermsMismatchMsg);
        searchAgain_ = true;  // in a room of the player's own, with the terms he chose
        link().leaveRoom();
        return;
    }
    if (profile<G>().overs == OversField::TotalBall) settings.totalBall = terms->overs * 6;
    if (profile<G>().overs == OversField::GameOver) settings.gameOver = terms->overs;
    settings._gameType = terms->type;
    settings.betAmount = terms->stake;

    if (!coversStake<G>()) {
        // Staying would let the other side start a match this player cannot pay for.
        link().leaveRoom();
        openRewardAlert<G>();
        return;
    }
    if (countedPlayers(room, link().localActor()) < room.playerCount()) {
        leaveOwnLogin(settings._gameType);
        return;
    }
    if (privateUI<G>* panel = privateUI<G>::Inst) panel->closeUI();
    menuUI<G>* menu = menuUI<G>::Inst;
    waitingUI<G>* waiting = menu ? menu->_waitingUI.get() : nullptr;
    if (menu) menu->openSearchingUI(true);
    if (waiting) waiting->JoinPlayer(link().client().localPlayer().customProperties);

    numberOfPlayers = room.playerCount();
    if (numberOfPlayers > 1 && waiting) {
        for (const auto& [actor, player] : room.players) {
            if (actor == link().localActor()) continue;
            waiting->JoinPlayer(player.customProperties);
            break;
        }
    }
    link().setNickName(seam::player()._playerName);
    CheckPlayer();
    if (numberOfPlayers == 1 && settings._gameType == MyGameType::Public) {
        bot_ = startRoutine(waitAndAddBot(5));
    }
}

template <class G>
void relayRoom<G>::leaveOwnLogin(MyGameType type) {
    app().log().info("the room holds this player's own login; leaving it");
    link().leaveRoom();
    if (type == MyGameType::Public) {
        searchAgain_ = true;  // in a room of his own, once out of this one
    } else {
        hideOverlay<G>();
        seam::toast("You cannot play against yourself!");
    }
}

template <class G>
void relayRoom<G>::onLeftRoom() {
    // Timers of a room this client is no longer in.
    stopRoutine(start_);
    stopRoutine(bot_);
    if (!searchAgain_) return;
    searchAgain_ = false;
    if (relayLobby<G>* lobby = relayLobby<G>::Inst) lobby->CreatePublicRoom(lobby->publicOver);
}

template <class G>
void relayRoom<G>::onPlayerEntered(const relay::Player& player) {
    if (!menuSceneActive<G>()) return;  // the match has begun; nobody takes a seat now
    if (isOwnLogin(player)) return;     // it leaves again by itself
    if (menuUI<G>* menu = menuUI<G>::Inst) {
        menu->openSearchingUI(true);
        if (menu->_waitingUI) menu->_waitingUI->JoinPlayer(player.customProperties);
    }
    numberOfPlayers = countedPlayers(*link().room(), link().localActor());
    CheckPlayer();
}

template <class G>
void relayRoom<G>::CheckPlayer() {
    GS<G>& settings = *GS<G>::Inst;
    if (numberOfPlayers != settings.MaxPlayers) return;
    link().expectSceneLoad(std::string(profile<G>().matchScene));
    link().setAutomaticSceneSync(true);
    showOverlay<G>(15, texts().LoadingScreenText);
    if (menuUI<G>* menu = menuUI<G>::Inst; menu && menu->_waitingUI) {
        menu->_waitingUI->CollectCoinFromUser();
    }
    if (link().isMasterClient()) {
        link().setRoomOpen(false);
        startMatchIn(3);
    }
}

template <class G>
engine::Routine relayRoom<G>::waitAndAddBot(double time) {
    co_await engine::waitRealtime(time);
    auto stillWaiting = [this] {
        menuUI<G>* menu = menuUI<G>::Inst;
        const relay::Room* room = link().room();
        return menu && menu->_waitingUI && menu->_waitingUI->isOpen && room && room->isOpen &&
               numberOfPlayers == 1;
    };
    if (!stillWaiting() || !link().isMasterClient()) co_return;
    // Close first and seat the bot only once the relay confirms: a player whose join got in
    // before the close is then already counted (the relay reports the entry first), and takes
    // the seat instead of the bot. Two sides, and nobody in the room who does not play.
    link().setRoomOpen(false);
    co_await engine::until([] { return !link().room() || !link().room()->isOpen; });
    if (link().room() && numberOfPlayers == 1) {
        seatBot();
    } else if (link().room()) {
        app().log().info("room closed for a bot, but a player came in first");
    }
}

template <class G>
void relayRoom<G>::seatBot() {
    GS<G>& settings = *GS<G>::Inst;
    settings.opponentInfo = makeBot(app(), profile<G>().botHasUid);
    if (menuUI<G>* menu = menuUI<G>::Inst; menu && menu->_waitingUI) {
        menu->_waitingUI->JoinPlayer(botProperties(settings.opponentInfo));
    }
    numberOfPlayers = 2;
    CheckPlayer();
}

template <class G>
void relayRoom<G>::startMatchIn(double waitTime) {
    link().expectSceneLoad(std::string(profile<G>().matchScene));
    stopRoutine(start_);
    start_ = startRoutine(CollectCoinAndStart(waitTime));
}

template <class G>
engine::Routine relayRoom<G>::CollectCoinAndStart(double waitTime) {
    co_await engine::waitRealtime(waitTime);
    const relay::Room* room = link().room();
    if (link().isDisconnected()) {
        LeftGame("Disconnected from server!");
    } else if ((!room || room->playerCount() <= 1) && !hasBot<G>()) {
        LeftGame("Opponent left the game!");
    } else if (seam::internetAvail()) {
        const std::string scene(profile<G>().matchScene);
        if (link().isMasterClient()) {
            link().loadScene(scene);
        } else if (!link().automaticSceneSync()) {
            app().loadScene(scene);
        }
        // Otherwise the master's load reaches this client through scene sync; loading here as
        // well would start the match twice and take the stake twice.
    } else {
        LeftGame("No internet connection!");
    }
}

template <class G>
void relayRoom<G>::LeftGame(const std::string& message) {
    link().setAutomaticSceneSync(false);
    seam::toast(message);
    app().loadScene(profile<G>().menuScene);
}

template <class G>
bool relayRoom<G>::resultDeclared() const {
    winUI<G>* results = winUI<G>::Inst;
    return results && results->isResultDeclared;
}

template <class G>
void relayRoom<G>::onPlayerLeft(const relay::Player& player) {
    if (isOwnLogin(player)) return;  // never counted as the opponent
    if (menuSceneActive<G>()) {
        link().setAutomaticSceneSync(false);
        seam::toast("Opponent left the game!");
        app().loadScene(profile<G>().menuScene);
    } else if (matchSceneActive<G>() && !resultDeclared()) {
        if (relayLobby<G>* lobby = relayLobby<G>::Inst)
            lobby->raiseMatchEvent(MatchEvent::LeftGame);
    }
}

template <class G>
void relayRoom<G>::onReconnecting(relay::DisconnectCause) {
    // The relay keeps the seat for 10 s; the client rejoins it by itself meanwhile.
    showOverlay<G>(10, texts().Connecting);
}

template <class G>
void relayRoom<G>::onRejoined() {
    hideOverlay<G>();
}

template <class G>
void relayRoom<G>::onStartTimedOut() {
    // The room filled but its master never started the match, so the client left it. A public
    // search goes on in a room of this player's own (the squatted room may still be open, and
    // a random join could land in it again); a private code leads nowhere now.
    if (!menuSceneActive<G>()) return;
    GS<G>* settings = GS<G>::Inst;
    relayLobby<G>* lobby = relayLobby<G>::Inst;
    if (!settings || !lobby || settings->_gameType != MyGameType::Public) {
        LeftGame("The match did not start.");
        return;
    }
    seam::toast("The match did not start. Looking for another player...");
    if (menuUI<G>* menu = menuUI<G>::Inst; menu && menu->_waitingUI)
        menu->_waitingUI->ResetWaiting();
    lobby->CreatePublicRoom(lobby->publicOver);
}

template <class G>
void relayRoom<G>::onDisconnected(relay::DisconnectCause cause) {
    using Cause = relay::DisconnectCause;
    if (cause != Cause::SeatExpired && cause != Cause::RoomGone && cause != Cause::RelayLost) {
        return;  // not in a room: the lobby's business
    }
    hideOverlay<G>();
    if (matchSceneActive<G>() && !resultDeclared()) {
        MatchController<G>* controller = MatchController<G>::Inst;
        // A relay that cannot be reached from a device that is online went away itself (killed,
        // or its machine gone) and took the room with it, as a restarted relay does; a device
        // that lost its own network left, and its seat went to the others as a departure.
        const bool roomLost =
            cause == Cause::RoomGone || (cause == Cause::RelayLost && seam::deviceOnline());
        if (roomLost) {
            // The relay lost the room with both seats: nobody can win it.
            if (controller) controller->refundStake();
            LeftGame("Connection lost! The match is void and your stake is back.");
        } else {
            // The others saw this player leave and won, as for any departure.
            LeftGame("Connection lost! The match is over.");
        }
    } else if (menuSceneActive<G>()) {
        LeftGame("Disconnected from server!");
    }
    // On a result screen the result stands; its back button leads to the menu.
}

template <class G>
void relayRoom<G>::beginMatch() {
    const relay::Room* room = link().room();
    GS<G>* settings = GS<G>::Inst;
    if (!room || !settings) return;
    if (!onlineMatch().begin(*room, link().localActor(), profile<G>().rules,
                             inningsLength(*settings))) {
        app().log().warning("the opponent of this match stands for this player himself");
        link().leaveRoom();
        LeftGame("You cannot play against yourself!");
        return;
    }
    app().log().info("match " + onlineMatch().id() + " begins");
    InningsRecorder::of(app()).begin(inningsHeader(*settings));
}

template <class G>
void relayRoom<G>::InstantiateRelayPlayer() {
    link().instantiate(profile<G>().playerTemplatePath());
}

// --- playerRPCHandler

template <class G>
void playerRPCHandler<G>::awake() {
    _relayView = gameObject().template getComponent<NetworkView>();
    if (!_relayView) {
        app().log().error("a network player needs a NetworkView on its object");
        return;
    }
    const GameProfile& game = profile<G>();
    _relayView->registerCall(std::string(game.setPlayerCall),
                             [this](const relay::RemoteCall& call) { onSetPlayer(call); });
    _relayView->registerCall(std::string(game.prepareStartCall),
                             [this](const relay::RemoteCall& call) { onPrepareStart(call); });
}

template <class G>
void playerRPCHandler<G>::onEnable() {
    link().addListener(this);
}

template <class G>
void playerRPCHandler<G>::onDisable() {
    link().removeListener(this);
}

template <class G>
void playerRPCHandler<G>::start() {
    if (!_relayView || !_relayView->isMine()) return;
    const GameProfile& game = profile<G>();
    const shell::PlayerData& player = seam::player();
    relay::Strings identity{player._loginID, player._playerName, player._playerPP};
    if (game.setPlayerCarriesUid) {
        identity.push_back(std::to_string(app().random().range(0, 2147483647)));
        // When this runs is the relay's doing, so a replay draws it at the same frame.
        InningsRecorder::of(app()).playerUidDrawn();
    }
    _relayView->call(std::string(game.setPlayerCall), identity);
    if (link().isMasterClient()) _relayView->call(std::string(game.prepareStartCall), {});
    if (hasBot<G>()) {
        PlayerInfo& bot = GS<G>::Inst->opponentInfo;
        bot.score = 0;
        if (MatchController<G>* controller = MatchController<G>::Inst) {
            controller->UpdatePlayerDetails(bot);
        }
    }
}

template <class G>
void playerRPCHandler<G>::onSetPlayer(const relay::RemoteCall& call) {
    const relay::Strings& args = call.args;
    if (args.size() < 3) return;
    if (!onlineMatch().claimsOwnSeat(call.sender, args[0])) {
        app().log().warning("set-player from actor " + std::to_string(call.sender) +
                            " names \"" + args[0] + "\", not its own seat; ignored");
        return;
    }
    _playerInfo._id = args[0];
    _playerInfo.userName(args[1]);
    gameObject().setName(args[1]);
    _playerInfo._profilePP = args[2];
    if (profile<G>().setPlayerCarriesUid && args.size() > 3) {
        std::uint32_t uid = 0;
        std::from_chars(args[3].data(), args[3].data() + args[3].size(), uid);
        _playerInfo._uid = uid;
    }
    if (MatchController<G>* controller = MatchController<G>::Inst) {
        controller->UpdatePlayerDetails(_playerInfo);
    }
}

template <class G>
void playerRPCHandler<G>::onPrepareStart(const relay::RemoteCall& call) {
    const relay::Room* room = link().room();
    if (!room || call.sender != room->masterClientActor) {
        app().log().warning("prepare-start from actor " + std::to_string(call.sender) +
                            ", who is not the master client; ignored");
        return;
    }
    startRoutine(WaitStart(StartDelay));
}

template <class G>
engine::Routine playerRPCHandler<G>::WaitStart(double delay) {
    app().log().info("##########   GAME START   #########");
    MatchController<G>* controller = MatchController<G>::Inst;
    if (isQuiz<G> && controller) controller->resetQuestions();
    co_await engine::waitSeconds(delay);
    if (isQuiz<G> && MatchController<G>::Inst) MatchController<G>::Inst->Next();
}

template <class G>
void playerRPCHandler<G>::onEvent(const relay::Event& event) {
    if (!_relayView || !_relayView->isMine()) return;
    if (event.code >= relay::kFirstReservedEventCode) return;
    hideOverlay<G>();
    const relay::Strings& payload = event.payload;
    if (payload.size() < 3) {
        app().log().warning("match event " + std::to_string(event.code) + " without its sender");
        return;
    }
    app().log().info("event " + std::to_string(event.code) + " from " + payload[0] + " " +
                     payload[1]);
    const std::optional<MatchEvent> meaning = profile<G>().eventOf(event.code);
    if (!meaning) return;
    const Judgement judgement = onlineMatch().judge(event.sender, *meaning, payload);
    switch (judgement.verdict) {
        case Verdict::Apply:
            act(*meaning, payload, event.sender == link().localActor());
            return;
        case Verdict::Drop:
            app().log().warning("match event " + std::to_string(event.code) +
                                " dropped: " + judgement.reason);
            return;
        case Verdict::Forfeit:
            opponentForfeits(judgement.reason);
            return;
    }
}

template <class G>
void playerRPCHandler<G>::opponentForfeits(const std::string& rule) {
    forfeitToThisPlayer<G>(rule);
}

template <class G>
void playerRPCHandler<G>::act(MatchEvent event, const relay::Strings& payload, bool mine) {
    MatchController<G>* controller = MatchController<G>::Inst;
    switch (event) {
        case MatchEvent::RequestScore:
            if (controller && payload.size() >= 5) {
                controller->AddScore(payload[0], shell::parseInt32OrZero(payload[4]),
                                     shell::parseInt32OrZero(payload[3]));
            }
            return;
        case MatchEvent::RequestAnswer:
            if (mine && controller) controller->onRequestAnswer();
            return;
        case MatchEvent::RightAnswer:
            if (!controller) return;
            controller->AddScore(payload[0], 0, 0);
            if (mine) controller->Next();
            return;
        case MatchEvent::WrongAnswer:
            if (mine && controller) controller->Next();
            return;
        case MatchEvent::FinishGame:
            finishGame(mine);
            return;
        case MatchEvent::LeftGame:
            if (!mine || !controller) return;
            seam::advertCall("orbo_showInterstitialAd");
            if (winUI<G>* results = controller->openResultScreen()) {
                results->DeclareLeftResult(controller->_gamePlayers);
            }
            return;
        case MatchEvent::RematchRequest:
            if (!mine && !resultShown<G>()) {
                app().log().warning("a rematch asked for during the match; ignored");
                return;
            }
            onlineMatch().noteRematchRequest(mine);
            if (mine) {
                showOverlay<G>(10, texts().Waiting);
            } else if (!coversStake<G>()) {
                // This player cannot pay the stake again: he is offered coins, the other side
                // hears the answer no.
                openRewardAlert<G>();
                if (relayLobby<G>* lobby = relayLobby<G>::Inst)
                    lobby->raiseMatchEvent(MatchEvent::RematchDecline);
            } else {
                openAlert<G>("rematch", AlertKind::YesNo, texts().AlertText, texts().RematchMsg1);
            }
            return;
        case MatchEvent::RematchAccept:
            if (!onlineMatch().mayAcceptRematch(mine)) {
                app().log().warning("a rematch accepted that nobody asked for; ignored");
                return;
            }
            if (winUI<G>* results = winUI<G>::Inst) results->close();
            showOverlay<G>(15, texts().LoadingScreenText);
            if (relayRoom<G>* room = relayRoom<G>::instance) room->startMatchIn(2);
            return;
        case MatchEvent::RematchDecline:
            if (!mine) seam::toast("Opponent declined the rematch!");
            if (link().inRoom()) link().leaveRoom();
            return;
    }
}

template <class G>
void playerRPCHandler<G>::finishGame(bool mine) {
    MatchController<G>* controller = MatchController<G>::Inst;
    if (!controller || controller->_gamePlayers.size() < 2) return;
    const auto& rows = controller->_gamePlayers;
    if (!mine) {
        controller->opponentResultPending = true;
        controller->opponentResultDeclare = rows[1];
        if (winUI<G>* results = winUI<G>::Inst; results && rows[1]) {
            controller->opponentResultPending = false;
            results->DeclareResult(*rows[1]);
        }
        return;
    }
    seam::advertCall("orbo_showInterstitialAd");
    winUI<G>* results = controller->openResultScreen();
    if (!results) return;
    if (hasBot<G>()) {
        controller->opponentResultPending = true;
        controller->opponentResultDeclare = rows[1];
    }
    if (rows[0]) results->DeclareResult(*rows[0]);
}

// --- qPlayer

template <class G>
void qPlayer<G>::InitPlayer(const PlayerInfo& info) {
    playerInfo = info;
    setText(playerName, info._id == seam::player()._loginID ? "You" : info.userName());
    seam::showPicture(playerImg.get(), info._profilePP);
    if (profile<G>().scoreRule == ScoreRule::AnswerPoints) {
        setText(playerScore, texts().Score + " <size=20>0</size>");
    }
}

template <class G>
void qPlayer<G>::UpdateScore(int ballNumber, int score) {
    const GameProfile& game = profile<G>();
    switch (game.scoreRule) {
        case ScoreRule::AnswerPoints:
            UpdateScore();
            return;
        case ScoreRule::RunsOneToSix:
            if (score >= 1 && score <= 6) playerInfo.score += score;
            break;
        case ScoreRule::AllButWicket:
            if (score != game.wicketValue) playerInfo.score += score;
            break;
    }
    setText(playerScore, shell::defaultDecimal(playerInfo.score));
    const int slot = ballNumber % 6;
    if (slot == 0) ResetOver();
    if (slot < 0 || slot >= static_cast<int>(_6ballScore.size()) || !_6ballScore[slot]) return;
    Text& cell = *_6ballScore[static_cast<std::size_t>(slot)];
    if (score == game.wicketValue) {
        cell.text = "W";
        cell.color = engine::Color::fromBytes(255, 0, 0);
    } else {
        cell.text = std::to_string(score);
    }
}

template <class G>
void qPlayer<G>::UpdateScore() {
    playerInfo.score += GS<G>::Inst ? GS<G>::Inst->AnswerPoints : 5;
    setText(playerScore,
            texts().Score + " <size=20>" + shell::defaultDecimal(playerInfo.score) + "</size>");
}

template <class G>
void qPlayer<G>::ResetOver() {
    const engine::Color colour = seam::hexColour(profile<G>().overResetColour);
    for (const auto& cell : _6ballScore) {
        if (!cell) continue;
        cell->text.clear();
        cell->color = colour;
    }
}

}  // namespace match

MATCH_INSTANTIATE(relayRoom)
MATCH_INSTANTIATE(playerRPCHandler)
MATCH_INSTANTIATE(qPlayer)
