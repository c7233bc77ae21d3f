// Match events on the wire: payloads, the round trip of one's own score, the bot's draws, the
// identity check, score rows, offline sends and the alert's statuses.
#include <atomic>
#include <memory>

#include "engine/platform/platform.h"
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::MatchEvent;
using match::Pogwick;
using match::Quiz;
using match::Superover;

// Keeps every match event a client receives.
struct EventLog : relay::Listener {
    // Copies the event, so a test can still read it after the delivering call has returned.
    void onEvent(const relay::Event& event) override { events.push_back(event); }
    std::vector<relay::Event> events;
};

// Tests here either call quietMatch first, which sets a and b, or add clients of their own and
// leave both null. expectPayloads reads a and b, so it needs quietMatch before it; raise and
// seated are given their client.
class Events : public MatchTest {
protected:
    // Both clients live in one process, so the scope makes this client's App the current one while
    // Inst is looked up.
    template <class G>
    void raise(Client& client, MatchEvent event, int score = -1) {
        engine::App::Scope scope(client.app());
        match::relayLobby<G>::Inst->raiseMatchEvent(event, score);
    }
    // True once this client shows a player id in both rows. quietMatch waits for it on both
    // clients, since one may be filled in before the other.
    template <class G>
    bool seated(Client& client) {
        auto found = rows<G>(client);
        // The size comes first, so the rows are indexed only when both exist.
        return found.size() == 2 && !found[0]->playerInfo._id.empty() &&
               !found[1]->playerInfo._id.empty();
    }
    // Two clients in a match of G in which nobody plays by script.
    template <class G>
    void quietMatch() {
        a = &addClient("sim-1");
        b = &addClient("sim-2");
        for (Client* client : {a, b}) {
            // Emptied before publicMatch, so the scripts have nothing to play when the match
            // begins and the events seen later are those the test raises.
            script(client->app()).runs.clear();
            script(client->app()).answers.clear();
            script(client->app()).finish = false;
        }
        publicMatch<G>(*a, *b);
        ASSERT_TRUE(runUntil([&] { return seated<G>(*a) && seated<G>(*b); }));
    }
    // Raises a score event and then a finish event on a, and checks what b receives. The sizes are
    // parameters because the games differ in how many strings they send.
    template <class G>
    void expectPayloads(int scoreSize, int finishSize, MatchEvent scoreEvent) {
        Client& a = *this->a;
        Client& b = *this->b;
        EventLog log;
        // Listens only around the two sends, which is why exactly two events are expected, in the
        // order they were raised.
        b.link().addListener(&log);
        auto* controller = inst<match::MatchController<G>>(a);
        // Set before raising, because the ball number in the payload is derived from it: 3
        // launched balls give "2".
        controller->ballLaunch = 3;
        {
            engine::App::Scope scope(a.app());
            match::relayLobby<G>::Inst->raiseMatchEvent(scoreEvent, 6);
            match::relayLobby<G>::Inst->raiseMatchEvent(MatchEvent::FinishGame, -1);
        }
        frames(2);
        // Removed before the first ASSERT, which returns from this function when it fails: log is
        // a local, and the link would be left pointing at it.
        b.link().removeListener(&log);
        ASSERT_EQ(log.events.size(), 2u);
        // Strings 0 and 1 are the sender's id and name. Only a payload of five goes on to the
        // score in 3 and the ball in 4, so those are read at that size alone.
        const relay::Strings& score = log.events[0].payload;
        EXPECT_EQ(log.events[0].code, *G::profile().code(scoreEvent));
        EXPECT_EQ(static_cast<int>(score.size()), scoreSize);
        EXPECT_EQ(score[0], "sim-1");
        EXPECT_EQ(score[1], "Player sim-1");
        if (scoreSize == 5) {
            EXPECT_EQ(score[3], "6");
            EXPECT_EQ(score[4], "2") << "the ball number is the launched balls less one";
        }
        // A finish event of five strings carries its score argument too, here the -1 it was raised
        // with.
        EXPECT_EQ(static_cast<int>(log.events[1].payload.size()), finishSize);
        if (finishSize == 5) {
            EXPECT_EQ(log.events[1].payload[3], "-1");
        }
    }

    // Set by quietMatch to the clients addClient returned; not owned here.
    Client* a = nullptr;
    Client* b = nullptr;
};

TEST_F(Events, OnesOwnScoreCountsWhenItComesBackOnBothClientsAtOnce) {
    quietMatch<Cricket>();
    // One launched ball gives ball number 0, so the 4 must land in the first cell of the over.
    inst<match::cricket_MatchController>(*a)->ballLaunch = 1;
    raise<Cricket>(*a, MatchEvent::RequestScore, 4);
    EXPECT_EQ(rows<Cricket>(*a)[0]->playerInfo.score, 0) << "not before the relay sent it back";
    frame();
    // Each client has itself in row 0 and its opponent in row 1, so the same score is read from
    // row 0 on a and from row 1 on b.
    EXPECT_EQ(rows<Cricket>(*a)[0]->playerInfo.score, 4);
    EXPECT_EQ(rows<Cricket>(*b)[1]->playerInfo.score, 4);
    EXPECT_EQ(rows<Cricket>(*b)[1]->_6ballScore[0]->text, "4");
}

TEST_F(Events, PayloadsCarryTheSenderAndWhereTheGameSaysTheBall) {
    quietMatch<Cricket>();
    expectPayloads<Cricket>(5, 3, MatchEvent::RequestScore);
}

TEST_F(Events, BounceBattingAlwaysSendsFiveStrings) {
    quietMatch<Pogwick>();
    // Unlike cricket, whose finish event has three strings, this game sends five there too, so the
    // "-1" is checked as well.
    expectPayloads<Pogwick>(5, 5, MatchEvent::RequestScore);
}

TEST_F(Events, QuizEventsCarryOnlyTheSender) {
    quietMatch<Quiz>();
    script(a->app()).answerSeconds = 1e6;  // the test answers and asks, not the stand-in
    script(a->app()).questionsLoaded = 0;
    raise<Quiz>(*a, MatchEvent::RequestAnswer);  // an answer answers an asked question
    // Lets RequestAnswer arrive before expectPayloads starts listening; otherwise it would be
    // counted there as a third event.
    frames(2);
    expectPayloads<Quiz>(3, 3, MatchEvent::RightAnswer);
    // expectPayloads raised RightAnswer with a score of 6, yet the row shows 5: the argument is
    // not what counts for a right answer.
    EXPECT_EQ(rows<Quiz>(*b)[1]->playerInfo.score, 5);
    // The label comes from b's own language data, so it is read in b's scope.
    EXPECT_EQ(rows<Quiz>(*b)[1]->playerScore->text, [&] {
        engine::App::Scope scope(b->app());
        return shell::game_utility::Inst->_localData.Score;
    }() + " <size=20>5</size>");
}

TEST_F(Events, ABotScoresOneRunForEveryBallThePlayerSends) {
    Client& client = addClient("sim-1");
    script(client.app()).runs = {1, 2, 3, 4, 6, 0};
    enterMenu<Cricket>(client);
    pressPublic<Cricket>(client);
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Cricket>(client); }));
    auto* bot = rows<Cricket>(client)[1];
    // The bot fills row 1 as a human opponent would, under the id that the game settings hold for
    // the opponent.
    EXPECT_EQ(bot->playerInfo._id, inst<match::cricket_GS>(client)->opponentInfo._id);
    double counted = 0;
    for (const auto& cell : bot->_6ballScore) {
        ASSERT_FALSE(cell->text.empty()) << "one bot run per ball, in the same slot";
        // A wicket's "W" is turned back into 7, so that it passes the check of permitted draws but
        // stays out of the total: cells 4, W and 2 would count 6.
        const int run = cell->text == "W" ? 7 : std::stoi(cell->text);
        EXPECT_TRUE(run == 0 || run == 1 || run == 2 || run == 3 || run == 4 || run == 6 ||
                    run == 7)
            << run;
        if (run >= 1 && run <= 6) counted += run;
    }
    EXPECT_EQ(bot->playerInfo.score, counted);
}

TEST_F(Events, AQuizBotScoresOnAboutFourAnswersInTen) {
    Client& client = addClient("sim-1");
    // Forty right answers make the player's own score certain, 40 * 5 = 200, and give the bot
    // enough draws for its share to be judged.
    script(client.app()).answers.assign(40, true);
    script(client.app()).questionsLoaded = 40;
    script(client.app()).answerSeconds = 0.1;
    enterMenu<Quiz>(client);
    pressPublic<Quiz>(client);
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Quiz>(client); }, 120));
    const double bot = rows<Quiz>(client)[1]->playerInfo.score;
    EXPECT_EQ(rows<Quiz>(client)[0]->playerInfo.score, 40 * 5);
    EXPECT_EQ(static_cast<int>(bot) % 5, 0);
    // The bot's answers are drawn at random, so a range is checked: of 200 possible points, four
    // in ten is 80, and 40 to 120 is accepted.
    EXPECT_GE(bot, 0.2 * 40 * 5);
    EXPECT_LE(bot, 0.6 * 40 * 5);
}

// A peer that speaks the relay's protocol directly, as a tampered client would.
struct Intruder : relay::Listener {
    // This client handles its traffic when a test calls waitForTraffic, which does not happen
    // during runFor. The long timeout leaves room for such stretches.
    static relay::ClientOptions quietClient() {
        relay::ClientOptions options;
        options.timeoutSeconds = 600;
        options.log = [](const std::string&) {};
        return options;
    }
    // The listener and the player's properties are set before connect, so both are in place once
    // the connection is up.
    explicit Intruder(std::uint16_t port) {
        client.addListener(this);
        client.setLocalPlayerProperties(
            {{"loginID", "intruder"}, {"playerName", "Mallory"}, {"playerProfile", "avatar_01"}});
        client.connect("127.0.0.1", port, "0.5");
    }
    // Keeps the view id of this peer's own object and passes over other players' objects.
    // remoteCall needs the id as its target, so tests wait until mine is no longer 0.
    void onInstantiated(const relay::NetworkObject& object) override {
        if (object.isMine) mine = object.viewId;
    }
    relay::Client client{quietClient()};
    int mine = 0;
};

TEST_F(Events, ClaimsOfAnotherPlayersIdentityAreIgnored) {
    Client& host = addClient("sim-1");
    enterMenu<Cricket>(host);
    {
        engine::App::Scope scope(host.app());
        match::cricket_relayLobby::Inst->CreatePrivateRoom(10, 1);
    }
    ASSERT_TRUE(runUntil([&] { return host.link().inRoom(); }));
    Intruder intruder(server_.port());
    // The fixture runs only its own clients, so the intruder's traffic is handled here, between
    // one check and the next.
    auto pump = [&](const std::function<bool()>& done) {
        return runUntil([&] {
            intruder.client.waitForTraffic(std::chrono::milliseconds(1));
            return done();
        });
    };
    ASSERT_TRUE(pump([&] { return intruder.client.isConnectedAndReady(); }));
    ASSERT_TRUE(intruder.client.joinRoom(host.link().room()->name));
    // The host must already hold its own identity in row 0, or the false claims below would have
    // nothing to be compared with.
    ASSERT_TRUE(pump([&] {
        return inScene(host, "swipecricketGame") &&
               rows<Cricket>(host)[0]->playerInfo._id == "sim-1";
    }));

    // An event claiming to come from the host's own player, a code this game has not, and
    // one honest score of the intruder's.
    intruder.client.raiseEvent(0, {"sim-1", "Player sim-1", "avatar_03", "6", "0"});
    intruder.client.raiseEvent(5, {"intruder", "Mallory", "avatar_01"});
    // The remote calls below are addressed to an object, so the intruder needs one of its own
    // first.
    ASSERT_TRUE(intruder.client.instantiate("RelayPrefabs/cricketRPCPlayer", {}, {}));
    ASSERT_TRUE(pump([&] { return intruder.mine != 0; }));
    intruder.client.remoteCall(intruder.mine, "RPC_Zandor_SetPlayer",
                               {"sim-1", "Fake", "avatar_01", "1"});
    intruder.client.remoteCall(intruder.mine, "RPC_Zandor_GamePrepareStart", {});
    // Sent last, and its effect is the one waited for: once row 1 shows "intruder", the false
    // claim and the start request before it have had their turn.
    intruder.client.remoteCall(intruder.mine, "RPC_Zandor_SetPlayer",
                               {"intruder", "Mallory", "avatar_01", "2"});
    ASSERT_TRUE(pump([&] { return rows<Cricket>(host)[1]->playerInfo._id == "intruder"; }));
    runFor(0.5);
    // The event in the host's name claimed 6 runs; a score of 0 shows that it was not counted.
    EXPECT_EQ(rows<Cricket>(host)[0]->playerInfo.score, 0);
    EXPECT_EQ(rows<Cricket>(host)[0]->playerInfo._name, "Player sim-1");
    EXPECT_TRUE(host.app().log().contains("claiming the identity \"sim-1\""));
    EXPECT_TRUE(host.app().log().contains("who is not the master client; ignored"));
    EXPECT_EQ(host.app().log().count("GAME START"), 1) << "only the master's start counts";
}

TEST_F(Events, ARoomWithANegativeStakeIsLeftAgainAtOnce) {
    Intruder intruder(server_.port());
    Client& player = addClient("sim-1", 100);
    enterMenu<Superover>(player);
    ASSERT_TRUE(runUntil([&] {
        intruder.client.waitForTraffic(std::chrono::milliseconds(1));
        return intruder.client.isConnectedAndReady();
    }));
    relay::RoomOptions hostile;
    hostile.maxPlayers = 2;
    // Charged like any other stake, -100 would add coins: 100 - (-100) = 200. Hence the checks
    // below on both the charge and the balance.
    hostile.customProperties = {{"privatebet", "-100"}, {"over", "1"}};
    // The lobby puts the game's name before the code a player types, so JoinPrivateRoom("123")
    // looks for this room.
    ASSERT_TRUE(intruder.client.createRoom("Superover:123", hostile));
    ASSERT_TRUE(runUntil([&] {
        intruder.client.waitForTraffic(std::chrono::milliseconds(1));
        return intruder.client.inRoom();
    }));
    {
        engine::App::Scope scope(player.app());
        match::superover_relayLobby::Inst->JoinPrivateRoom("123");
    }
    ASSERT_TRUE(runUntil([&] { return !player.toasts().empty(); }));
    // rfind with position 0 finds the text only at the very start, so this tests the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(player.toasts().back().rfind("OnJoinRoomFailed: ", 0), 0u);
    // Gives a late charge or a second attempt to join time to show before the state is checked.
    runFor(4);
    EXPECT_FALSE(player.link().inRoom());
    EXPECT_EQ(charged(player), 0);
    EXPECT_EQ(player.coins(), 100);
    EXPECT_EQ(inst<match::superover_GS>(player)->betAmount, 10) << "the bad stake is not taken up";
}

// A public room whose master fills it and then never starts the match: the player who joined
// leaves after 10 s with a message, searches on in a room of his own, and plays a bot.
// Matchmaking that is down, as in a relay cluster whose shared lobby went away: every join and
// create is refused as unavailable.
class DownMatchmaking : public relay::Matchmaking {
public:
    // Counts the request and answers it within the call, so a search is refused without any wait.
    void place(relay::PlacementRequest, std::function<void(relay::Placement)> done) override {
        ++placements;
        done(relay::placement::Refused{relay::ErrorCode::Unavailable,
                                       "Matchmaking is unavailable: the lobby is down"});
    }
    // place never sends a client to another node here, so it hands out no ticket to redeem.
    void redeem(std::string, std::string, std::function<void(relay::Redemption)> done) override {
        done(relay::placement::Refused{});
    }
    void seatReleased(const std::string&, const std::string&, bool) override {}
    void listingChanged(const std::string&, const std::string&, bool, bool,
                        const relay::Properties&) override {}
    // Atomic, so the server and the test may use it from different threads.
    std::atomic<int> placements = 0;
};

// One shared object, because the server's options and the test's count must refer to the same
// instance.
std::shared_ptr<DownMatchmaking> downMatchmaking() {
    static const auto down = std::make_shared<DownMatchmaking>();
    return down;
}

class WithoutMatchmaking : public MatchTest {
protected:
    WithoutMatchmaking() : MatchTest(options()) {}
    // Static, because it runs to build the base class's argument, before this fixture's own part
    // exists.
    static relay::ServerOptions options() {
        relay::ServerOptions options = quietServer();
        // The shared object outlives a single test, so the count has to start again at 0 for each
        // server.
        downMatchmaking()->placements = 0;
        options.matchmaking = downMatchmaking();
        return options;
    }
};

TEST_F(WithoutMatchmaking, APublicSearchEndsWithTheRelaysMessageInsteadOfRetryingForEver) {
    Client& player = addClient("sim-1");
    enterMenu<Cricket>(player);
    pressPublic<Cricket>(player);
    ASSERT_TRUE(runUntil([&] { return !player.toasts().empty(); }));
    // The refusal's error code, Unavailable, appears as returnCode 10 after the relay's own text.
    EXPECT_EQ(player.toasts().back(),
              "OnJoinRoomFailed: Matchmaking is unavailable: the lobby "
              "is down returnCode : 10");
    // Five more seconds in which a retry would raise the count above 1.
    runFor(5);
    EXPECT_EQ(downMatchmaking()->placements, 1) << "the one random join, then no create";
    EXPECT_FALSE(player.link().inRoom());
    EXPECT_EQ(charged(player), 0);
}

// A cluster whose oldest waiting room lives on a node nobody can reach: the random join is
// sent there, cannot get in, and the search goes on in a room of the player's own.
class UnreachableNodeMatchmaking : public relay::Matchmaking {
public:
    // Only a random join is sent to the other node, at an address where no relay is expected to
    // answer. Other requests are placed here under a fresh name, the first being "room-own-1",
    // which the test recognises by its prefix.
    void place(relay::PlacementRequest request, std::function<void(relay::Placement)> done) override {
        if (std::holds_alternative<relay::msg::JoinRandomRoom>(request.request)) {
            done(relay::placement::Elsewhere{"127.0.0.1:1", "ticket", std::chrono::seconds(5)});
        } else {
            done(relay::placement::Here{"room-own-" + std::to_string(++rooms), true});
        }
    }
    void redeem(std::string, std::string, std::function<void(relay::Redemption)> done) override {
        done(relay::placement::Refused{relay::ErrorCode::NoSuchRoom, "Room does not exist"});
    }
    void seatReleased(const std::string&, const std::string&, bool) override {}
    void listingChanged(const std::string&, const std::string&, bool, bool,
                        const relay::Properties&) override {}
    std::atomic<int> rooms = 0;
};

class WithAnUnreachableNode : public MatchTest {
protected:
    WithAnUnreachableNode() : MatchTest(options()) {}
    static relay::ServerOptions options() {
        relay::ServerOptions options = quietServer();
        // A new object for each server is enough here: the test reads the outcome from the room's
        // name and needs no handle on the matchmaking.
        options.matchmaking = std::make_shared<UnreachableNodeMatchmaking>();
        return options;
    }
};

TEST_F(WithAnUnreachableNode, APublicSearchGoesOnInARoomOfThePlayersOwn) {
    Client& player = addClient("sim-1");
    enterMenu<Cricket>(player);
    pressPublic<Cricket>(player);
    ASSERT_TRUE(runUntil([&] { return player.link().inRoom(); }, 30));
    EXPECT_EQ(player.link().room()->name.rfind("room-own-", 0), 0u);
    // The message is evaluated only when the check fails, and then there is a toast for front() to
    // return.
    EXPECT_TRUE(player.toasts().empty()) << player.toasts().front();
}

TEST_F(Events, ASquattedPublicRoomIsLeftAndTheSearchGoesOn) {
    Intruder squatter(server_.port());
    Client& player = addClient("sim-1");
    enterMenu<Cricket>(player);
    // Keeps handling the squatter's traffic while the player waits, so that the room stays
    // occupied and the player's own patience is what ends the wait.
    auto pump = [&](const std::function<bool()>& done, double seconds = 30) {
        return runUntil(
            [&] {
                squatter.client.waitForTraffic(std::chrono::milliseconds(1));
                return done();
            },
            seconds);
    };
    ASSERT_TRUE(pump([&] { return squatter.client.isConnectedAndReady(); }));
    relay::RoomOptions idle;
    idle.maxPlayers = 2;
    // The same stake and overs that the player's search asks for, and listed as lobby properties
    // so that the search can match on them; otherwise the player would not land in this room.
    idle.customProperties = {{"bet", "10"}, {"over", "1"}};
    idle.lobbyProperties = {"bet", "over"};
    ASSERT_TRUE(squatter.client.createRoom("", idle));
    ASSERT_TRUE(pump([&] { return squatter.client.inRoom(); }));
    const std::string squatted = squatter.client.room()->name;
    pressPublic<Cricket>(player);
    ASSERT_TRUE(pump([&] { return player.link().inRoom(); }));
    ASSERT_EQ(player.link().room()->name, squatted);
    // Taken on the player's own clock, as is the time it is compared with, so the 10 s are
    // measured in the game's time.
    const double joined = now(player);
    ASSERT_TRUE(pump([&] { return !player.toasts().empty(); }));
    EXPECT_NEAR(now(player) - joined, 10, 1);
    EXPECT_EQ(player.toasts().back(), "The match did not start. Looking for another player...");
    ASSERT_TRUE(pump([&] { return inScene(player, "swipecricketGame"); }));
    EXPECT_NE(player.link().room()->name, squatted);
    EXPECT_FALSE(inst<match::cricket_GS>(player)->opponentInfo._id.empty()) << "a bot";
}

TEST_F(Events, OfflineAnEventIsNotSentAndTheAlertSaysWhere) {
    quietMatch<Superover>();
    // The lambda returns a copy, so the texts can still be compared after its scope has closed.
    const auto t = [&] {
        engine::App::Scope scope(a->app());
        return shell::game_utility::Inst->_localData;
    }();
    // Only the reported network state changes; the test does not cut the link. An empty log on b
    // therefore shows that the game itself held the event back.
    a->device().network = engine::Reachability::NotReachable;
    EventLog log;
    b->link().addListener(&log);
    raise<Superover>(*a, MatchEvent::RequestScore, 4);
    frames(2);
    b->link().removeListener(&log);
    EXPECT_TRUE(log.events.empty());
    auto* alert = inst<match::superover_alertUI>(*a);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->exitStatus, "Network Error");
    EXPECT_EQ(alert->alertMsg->text, t.DisconnectMsg1);
    // OK leaves the match for the menu.
    ASSERT_TRUE(pressAlert<Superover>(*a, "okay"));
    ASSERT_TRUE(runUntil([&] { return inScene(*a, "superoverMenu"); }));
    // The scene can be current before its menu object exists, so both are waited for.
    ASSERT_TRUE(runUntil([&] { return inst<match::superover_menuUI>(*a) != nullptr; }));
    // Still offline, the same event is raised again from the menu, where the alert has a different
    // text from the one shown in a match.
    raise<Superover>(*a, MatchEvent::RequestScore, 4);
    frame();
    ASSERT_NE(inst<match::superover_alertUI>(*a), nullptr);
    EXPECT_EQ(inst<match::superover_alertUI>(*a)->alertMsg->text, t.InternetError);
}

TEST_F(Events, TheAlertsStatusDecidesWhatItsButtonsDo) {
    // toMenu says whether the button leads to the menu scene, syncOff whether automatic scene sync
    // is off afterwards. The two are independent: "yes" in practice leaves with sync still on, and
    // "no" to a rematch stays but turns it off.
    struct Case {
        const char* status;
        const char* button;
        bool toMenu;
        bool syncOff;
    };
    const Case cases[] = {{"livegame", "yes", true, true},  {"livegame", "no", false, false},
                          {"practice", "yes", true, false}, {"practice", "no", false, false},
                          {"", "okay", true, true},         {"rematch", "no", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.button);
        // Each case has a client of its own, removed at the end, since the button pressed may
        // change both its scene and its sync.
        Client& client = addClient("sim-1");
        script(client.app()).finish = false;
        enterMenu<Pogwick>(client);
        pressPublic<Pogwick>(client);
        ASSERT_TRUE(runUntil([&] { return inScene(client, "pogwickGame"); }));
        // Sync has to be on beforehand, or finding it off later would not show that the button did
        // it.
        ASSERT_TRUE(client.link().automaticSceneSync());
        {
            engine::App::Scope scope(client.app());
            // The kind decides which buttons exist: "okay" needs Ok, "yes" and "no" need YesNo.
            // The button is a char pointer, so it is compared as a std::string, by its text.
            match::openAlert<Pogwick>(
                c.status,
                c.button == std::string("okay") ? match::AlertKind::Ok : match::AlertKind::YesNo,
                "title", "message");
        }
        ASSERT_TRUE(pressAlert<Pogwick>(client, c.button));
        // Also gives the cases that should stay in the game time to leave it by mistake.
        runFor(0.5);
        EXPECT_EQ(inScene(client, "pogwickMenu"), c.toMenu);
        EXPECT_EQ(client.link().automaticSceneSync(), !c.syncOff);
        removeClient(client);
    }
}

TEST_F(Events, ScoreRowsKeepTheOverAndTheTotalByTheGamesRules) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    // The scene is loaded directly, without a match, so the row changes only through the calls
    // below.
    client.app().loadScene("swipecricketGame");
    frame();
    engine::App::Scope scope(client.app());
    auto& row = *match::cricket_MatchController::Inst->_gamePlayers[0];
    // 7 stands for a wicket: its cell shows a red W and adds nothing, so the total is 1 + 0 + 4 +
    // 6 + 2 = 13.
    const int runs[] = {1, 7, 0, 4, 6, 2};
    for (int ball = 0; ball < 6; ++ball) row.UpdateScore(ball, runs[ball]);
    std::string over;
    for (const auto& cell : row._6ballScore) over += cell->text + ",";
    EXPECT_EQ(over, "1,W,0,4,6,2,");
    EXPECT_EQ(row._6ballScore[1]->color, engine::Color::fromBytes(255, 0, 0));
    EXPECT_EQ(row.playerScore->text, "13");
    row.UpdateScore(6, 3);  // the next over starts afresh
    // Ball 6 goes into the first cell of a new over: the other five are emptied and the red of the
    // old wicket is gone, while the total runs on, 13 + 3 = 16.
    over.clear();
    for (const auto& cell : row._6ballScore) over += cell->text + ",";
    EXPECT_EQ(over, "3,,,,,,");
    EXPECT_EQ(row._6ballScore[1]->color, engine::Color::black());
    EXPECT_EQ(row.playerScore->text, "16");
}

TEST_F(Events, BounceRowsCountEveryValueButTheWicket) {
    Client& client = addClient("sim-1");
    enterMenu<Pogwick>(client);
    client.app().loadScene("pogwickGame");
    frame();
    engine::App::Scope scope(client.app());
    auto& row = *match::pogwick_MatchController::Inst->_gamePlayers[0];
    // In this game the wicket is -1, and 7 is an ordinary score: 8 + 7 = 15, where cricket's rule
    // would have left the 7 out.
    row.UpdateScore(0, 8);
    row.UpdateScore(1, -1);
    row.UpdateScore(2, 7);
    EXPECT_EQ(row.playerScore->text, "15");
    EXPECT_EQ(row._6ballScore[1]->text, "W");
    // Cell 3 has had no ball yet, so this is the colour of an unplayed cell.
    EXPECT_EQ(row._6ballScore[3]->color, shell::game_utility::Inst->HexToColor("00FF79FF"));
}

}  // namespace
}  // namespace matchtest
