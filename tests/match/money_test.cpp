// The money rules on the paths where they used to break: a rematch the balance cannot pay, a
// host that throws on the stake, and two windows logged in as one user.
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::Superover;

class Money : public MatchTest {
protected:
    // Every client's coins went start - stake + payout, and its host agrees.
    void expectCoins(Client& client, int start, int stake, int payout) {
        SCOPED_TRACE(client.login());
        EXPECT_EQ(charged(client), stake);
        EXPECT_EQ(credited(client), payout);
        EXPECT_EQ(client.coins(), start - stake + payout);
        EXPECT_EQ(client.host().wallet(), client.coins());
        EXPECT_EQ(client.host().balanceMismatches(), 0);
    }
    template <class G>
    bool alertIs(Client& client, const std::string& status) {
        auto* alert = inst<match::alertUI<G>>(client);
        return alert && alert->exitStatus == status;
    }
};

// A loses his last 10 coins; whoever asks for the rematch, A cannot pay for it.
TEST_F(Money, ARematchBelowTheStakeIsRefusedWithTheRewardAlertAndTheOtherHearsNo) {
    for (const bool poorAsks : {true, false}) {
        SCOPED_TRACE(poorAsks ? "the poor player asks" : "the other player asks");
        Client& poor = addClient(poorAsks ? "poor-1" : "poor-2", 10);
        Client& rich = addClient(poorAsks ? "rich-1" : "rich-2", 1000);
        script(poor.app()).runs = {1};
        script(rich.app()).runs = {4};
        publicMatch<Cricket>(poor, rich);
        ASSERT_TRUE(runUntil(
            [&] { return resultDeclared<Cricket>(poor) && resultDeclared<Cricket>(rich); }));
        runFor(1);
        ASSERT_EQ(poor.coins(), 0);

        Client& asker = poorAsks ? poor : rich;
        ASSERT_TRUE(press(asker, screenOf<match::cricket_winUI>(asker), "rematch"));
        ASSERT_TRUE(runUntil([&] { return alertIs<Cricket>(poor, "reward"); }, 5));
        if (poorAsks) {
            runFor(2);
            EXPECT_EQ(inst<match::cricket_alertUI>(rich), nullptr) << "nothing was asked";
            EXPECT_TRUE(rich.link().inRoom());
        } else {
            ASSERT_TRUE(runUntil([&] { return !rich.link().inRoom() && !poor.link().inRoom(); }));
            EXPECT_EQ(rich.toasts().back(), "Opponent declined the rematch!");
        }
        runFor(5);
        EXPECT_TRUE(inScene(poor, "swipecricketGame")) << "no second match";
        expectCoins(poor, 10, 10, 0);
        expectCoins(rich, 1000, 10, 20);
        removeClient(poor);
        removeClient(rich);
    }
}

TEST_F(Money, AHostThatThrowsOnTheStakeKeepsThePlayerOutOfTheMatch) {
    ClientOptions refusing;
    refusing.login = "sim-1";
    refusing.failingHostCalls = {"orbo_deductCoin"};
    Client& a = addClient(refusing);
    Client& b = addClient("sim-2");
    enterMenu<Cricket>(a);
    enterMenu<Cricket>(b);
    pressPublic<Cricket>(a);
    ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
    pressPublic<Cricket>(b);

    // B sees A leave, as for any departure: on the match screen, a win; still on the way to
    // it (the relay's timing decides), the menu and the usual message.
    const auto leftBeforeTheMatch = [&] {
        return inScene(b, "swipecricketMenu") && !b.toasts().empty() &&
               b.toasts().back() == "Opponent left the game!";
    };
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Cricket>(b) || leftBeforeTheMatch(); }, 30));
    if (resultDeclared<Cricket>(b)) {
        EXPECT_TRUE(inst<match::cricket_winUI>(b)->opponentLeft);
    }
    const std::vector<std::string>& scenes = a.scenes();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "swipecricketGame"), scenes.end());
    EXPECT_TRUE(inScene(a, "swipecricketMenu"));
    EXPECT_FALSE(a.link().inRoom());
    EXPECT_EQ(a.toasts().back(), "The coins could not be taken, so the match did not start!");
    runFor(5);
    expectCoins(a, 1000, 0, 0);
    // B wins by the departure: twice the stake, or, when A went before B's match screen had
    // started, neither stake nor winnings.
    expectCoins(b, 1000, charged(b), 2 * charged(b));
}

TEST_F(Money, AHostThatThrowsOnTheWinningsStillSeesTheResultDeclared) {
    ClientOptions refusing;
    refusing.login = "sim-1";
    refusing.failingHostCalls = {"orbo_creditCoin"};
    Client& a = addClient(refusing);
    Client& b = addClient("sim-2");
    script(a.app()).runs = {4};
    script(b.app()).runs = {1};
    publicMatch<Cricket>(a, b);
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Cricket>(a) && resultDeclared<Cricket>(b); }));
    runFor(3);
    EXPECT_EQ(a.toasts().back(), "The winnings could not be paid!");
    expectCoins(a, 1000, 10, 0);
    expectCoins(b, 1000, 10, 0);
}

TEST_F(Money, AgainstABotARefusedStakeEndsTheMatchUnpaid) {
    ClientOptions refusing;
    refusing.failingHostCalls = {"orbo_deductCoin"};
    Client& client = addClient(refusing);
    enterMenu<Superover>(client);
    pressPublic<Superover>(client);
    ASSERT_TRUE(runUntil([&] {
        const std::vector<std::string>& scenes = client.scenes();
        return std::count(scenes.begin(), scenes.end(), "superoverMenu") == 2;
    }));
    runFor(30);
    EXPECT_EQ(inst<match::superover_winUI>(client), nullptr);
    expectCoins(client, 1000, 0, 0);
}

// Two windows of one user: neither is seated against the other.
TEST_F(Money, TheLobbyNeverSeatsAPlayerAgainstHisOwnLogin) {
    ClientOptions twin;
    twin.login = "same-user";
    Client& a = addClient(twin);
    twin.seed = 2;
    Client& b = addClient(twin);
    enterMenu<Cricket>(a);
    enterMenu<Cricket>(b);
    pressPublic<Cricket>(a);
    ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
    const std::string roomOfA = a.link().room()->name;
    pressPublic<Cricket>(b);
    ASSERT_TRUE(runUntil([&] { return hasBot<Cricket>(a) && hasBot<Cricket>(b); }, 15))
        << "each waits alone and gets a bot";
    EXPECT_EQ(room<Cricket>(a)->numberOfPlayers, 2);
    EXPECT_EQ(a.link().room()->name, roomOfA);
    EXPECT_NE(b.link().room()->name, roomOfA);
    for (Client* client : {&a, &b}) {
        const std::vector<std::string> toasts = client->toasts();
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "Opponent left the game!"), 0);
    }
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Cricket>(a) && resultDeclared<Cricket>(b); }));
}

TEST_F(Money, JoiningOnesOwnPrivateRoomIsRefused) {
    ClientOptions twin;
    twin.login = "same-user";
    Client& a = addClient(twin);
    twin.seed = 2;
    Client& b = addClient(twin);
    enterMenu<Cricket>(a);
    enterMenu<Cricket>(b);
    {
        engine::App::Scope scope(a.app());
        match::cricket_relayLobby::Inst->CreatePrivateRoom(10, 1);
    }
    ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
    const std::string code = a.link().room()->name.substr(std::string("Zandor:").size());
    {
        engine::App::Scope scope(b.app());
        match::cricket_relayLobby::Inst->JoinPrivateRoom(code);
    }
    ASSERT_TRUE(runUntil([&] { return !b.toasts().empty(); }));
    EXPECT_EQ(b.toasts().back(), "You cannot play against yourself!");
    runFor(5);
    EXPECT_FALSE(b.link().inRoom());
    EXPECT_TRUE(a.link().inRoom());
    EXPECT_EQ(room<Cricket>(a)->numberOfPlayers, 1) << "A still waits for a real opponent";
    EXPECT_TRUE(a.toasts().empty());
    EXPECT_TRUE(inScene(a, "swipecricketMenu"));
}

// The relay goes for good in the middle of the match. A device that is online sees the relay
// itself went, with the room: the match is void and its stake comes back. A device that lost
// its own network too cannot tell, and ends the match as its own departure: stake forfeit.
// Either way the message and the menu come within 15 s.
TEST_F(Money, ARelayThatNeverComesBackEndsTheMatchWithAMessageWithinFifteenSeconds) {
    Client& online = addClient("sim-1");
    Client& offline = addClient("sim-2");
    script(online.app()).ballSeconds = script(offline.app()).ballSeconds = 10;
    publicMatch<Cricket>(online, offline);
    runFor(5);
    server_.stop();
    engine::platform(offline.app()).recordingDevice()->network = engine::Reachability::NotReachable;
    const double lost = now(online);
    ASSERT_TRUE(runUntil(
        [&] { return inScene(online, "swipecricketMenu") && inScene(offline, "swipecricketMenu"); },
        20));
    EXPECT_LE(now(online) - lost, 15);
    EXPECT_EQ(online.toasts().back(), "Connection lost! The match is void and your stake is back.");
    expectCoins(online, 1000, 10, 10);
    EXPECT_EQ(offline.toasts().back(), "Connection lost! The match is over.");
    expectCoins(offline, 1000, 10, 0);
}

// A void match gives back the stake it took, once however often it is voided, and nothing
// where it took none (practice).
TEST_F(Money, AVoidMatchGivesBackOnlyTheStakeItHeldAndOnlyOnce) {
    const auto voidMatch = [this]<class G>(Client& client, G) {
        ASSERT_TRUE(runUntil([&] { return inst<match::MatchController<G>>(client) != nullptr; }));
        engine::App::Scope scope(client.app());
        match::MatchController<G>::Inst->refundStake();
        match::MatchController<G>::Inst->refundStake();
    };
    Client& a = addClient("sim-1");
    Client& b = addClient("sim-2");
    script(a.app()).ballSeconds = script(b.app()).ballSeconds = 10;
    publicMatch<Cricket>(a, b);
    ASSERT_TRUE(runUntil([&] { return charged(a) == 10; }));
    voidMatch(a, Cricket{});
    runFor(1);
    expectCoins(a, 1000, 10, 10);

    Client& practising = addClient("sim-3");
    enterMenu<Superover>(practising);
    ASSERT_TRUE(press(practising, stage(practising), "tutorial"));
    voidMatch(practising, Superover{});
    runFor(1);
    expectCoins(practising, 1000, 0, 0);
}

}  // namespace
}  // namespace matchtest
