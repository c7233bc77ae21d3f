// The private panel, the waiting screen's coins, the challenge result, host messages with
// several games in one run, and a start that finds the room unusable.
#include "engine/input/input.h"
#include "engine/storage/storage.h"
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::Pogwick;
using match::Quiz;
using match::Superover;

using Screens = MatchTest;

// The same open panel is used throughout: both stepper buttons are checked at their limits, then a
// stake above the balance is tried, then one equal to it. The client has just 20 coins, so 500
// must be refused and 20 accepted, which pins the check as "more than", not "at least".
TEST_F(Screens, ThePrivatePanelsStakesStopAtBothEndsAndMayEqualTheBalance) {
    Client& client = addClient("sim-1", 20);
    enterMenu<Cricket>(client);
    ASSERT_TRUE(press(client, stage(client), "private"));
    auto* panel = inst<match::cricket_privateUI>(client);
    engine::GameObject* root = &panel->gameObject();
    ASSERT_TRUE(press(client, root, "firstPanel/create"));
    EXPECT_EQ(panel->betAmountTxt->text, "10");
    EXPECT_FALSE(panel->minusBtn->interactable);
    // The offered stakes are 10, 20, 50, 100, 200 and 500, so five steps up from 10 land exactly
    // on the last one.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(press(client, root, "secondPanel/plus"));
    EXPECT_EQ(panel->betAmount, 500);
    EXPECT_FALSE(panel->plusBtn->interactable);
    EXPECT_TRUE(panel->minusBtn->interactable);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(press(client, root, "secondPanel/oplus"));
    EXPECT_EQ(panel->overTxt->text, "5");
    EXPECT_FALSE(panel->overplusBtn->interactable);

    // 500 is more than the player has: the alert, and the panel stays.
    ASSERT_TRUE(press(client, root, "secondPanel/create"));
    auto* alert = inst<match::cricket_alertUI>(client);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->exitStatus, "");
    EXPECT_EQ(alert->alertMsg->text, [&] {
        // Inst is looked up for the current App, so the scope must name this client's App before
        // the expected text is read.
        engine::App::Scope scope(client.app());
        return shell::game_utility::Inst->_localData.CoinsMsg1;
    }());
    ASSERT_TRUE(pressAlert<Cricket>(client, "okay"));
    runFor(0.5);
    EXPECT_NE(inst<match::cricket_privateUI>(client), nullptr);
    // 20, the whole balance, may be staked.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(press(client, root, "secondPanel/minus"));
    // Four steps down from 500 pass 200, 100 and 50 and stop at 20.
    EXPECT_EQ(panel->betAmount, 20);
    ASSERT_TRUE(press(client, root, "secondPanel/create"));
    ASSERT_TRUE(runUntil([&] { return client.link().inRoom(); }));
    EXPECT_EQ(client.link().room()->customProperties.at("privatebet"), "20");
    EXPECT_EQ(client.link().room()->customProperties.at("over"), "5");
    // The settings hold balls, not overs: 5 overs of 6 balls make 30.
    EXPECT_EQ(inst<match::cricket_GS>(client)->totalBall, 30);
}

TEST_F(Screens, TheBackKeyClosesThePrivatePanelsInnermostFirst) {
    Client& client = addClient("sim-1");
    enterMenu<Superover>(client);
    ASSERT_TRUE(press(client, stage(client), "private"));
    auto* panel = inst<match::superover_privateUI>(client);
    engine::GameObject* root = &panel->gameObject();
    // Waits on both sides of the key press, so that the opening animation is over before it and
    // the closing one after it.
    auto back = [&] {
        runFor(0.5);  // a panel counts as open once it has grown to full size
        engine::input(client.app()).pressBack();
        runFor(0.5);
    };
    auto scale = [](const engine::Ref<engine::GameObject>& object) {
        return object->transform().localScale().x;
    };
    ASSERT_TRUE(press(client, root, "firstPanel/join"));
    back();
    // A closed inner panel is only shrunk to scale 0; its object stays, which is why the scale is
    // checked here and not a missing instance.
    EXPECT_EQ(scale(panel->thirdPanel), 0);
    ASSERT_TRUE(press(client, root, "firstPanel/create"));
    back();
    EXPECT_EQ(scale(panel->secondPanel), 0);
    EXPECT_NE(inst<match::superover_privateUI>(client), nullptr);
    EXPECT_EQ(inst<match::superover_alertUI>(client), nullptr) << "no leave question meanwhile";
    // With both inner panels shut, the third press removes the whole private screen.
    back();
    EXPECT_EQ(inst<match::superover_privateUI>(client), nullptr);
}

// Plays the same meeting of two clients once through the public search and once through a private
// room, and counts the coins on the first client's waiting screen.
TEST_F(Screens, StakeCoinsFlyInAPrivateRoomOnlyWhileThePublicSearchAnimates) {
    struct Case {
        bool isPrivate;
        int coins;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 18}}) {
        SCOPED_TRACE(c.isPrivate);
        Client& a = addClient("sim-1");
        Client& b = addClient("sim-2");
        enterMenu<Pogwick>(a);
        enterMenu<Pogwick>(b);
        if (c.isPrivate) {
            engine::App::Scope scope(a.app());
            match::pogwick_relayLobby::Inst->CreatePrivateRoom(10, 1);
        } else {
            pressPublic<Pogwick>(a);
        }
        // The first client must be in its room before the second acts, because the private code is
        // worked out from that room's name.
        ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
        auto* waiting = inst<match::pogwick_menuUI>(a)->_waitingUI.get();
        EXPECT_EQ(waiting->isSearching(), !c.isPrivate);
        if (c.isPrivate) {
            engine::App::Scope scope(b.app());
            match::pogwick_relayLobby::Inst->JoinPrivateRoom(
                match::GameProfile::roomCode(a.link().room()->name));
        } else {
            pressPublic<Pogwick>(b);
        }
        // Coins come and go, so the peak over the frames is kept, not the final count. The loop
        // ends after 90 frames, or sooner if the match scene replaces the menu. In the private
        // case the peak must be 18, that is 2 x 9.
        int mostInFlight = 0;
        for (int i = 0; i < 90 && inScene(a, "pogwickMenu"); ++i) {
            frame();
            int flying = 0;
            for (engine::Transform* child : waiting->transform().children()) {
                flying += child->gameObject().name() == "coin";
            }
            mostInFlight = std::max(mostInFlight, flying);
        }
        EXPECT_EQ(mostInFlight, c.coins) << "nine from each side";
        // Both clients go before the next case, which adds new ones under the same ids.
        removeClient(a);
        removeClient(b);
    }
}

// Opens two games' menus in one App and checks that the balance of 400 shows up in the second
// one's menu, although the first one's settings object is still alive.
TEST_F(Screens, TheLoginReachesTheGameThatAskedWhenSeveralWereVisited) {
    Client& client = addClient("sim-1", 400);
    enterMenu<Cricket>(client);
    enterMenu<Quiz>(client);
    EXPECT_NE(inst<match::cricket_GS>(client), nullptr) << "the first game's settings stay";
    EXPECT_EQ(inst<match::quiz_menuUI>(client)->userCoins->text, "400");
    std::vector<std::string> calls = client.hostCalls();
    // The calls are counted over the whole run, so 2 means one login request for each game
    // visited.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "orbo_showLoginUi"), 2);
}

TEST_F(Screens, NextLevelAfterTheLastLevelStartsAgainAtTheFirst) {
    Client& client = addClient("sim-1");
    enterMenu<Pogwick>(client);
    {
        engine::App::Scope scope(client.app());
        // Levels are indexed from 0, so the last one is the list's size minus one.
        const auto last = static_cast<int>(match::pogwick_GS::Inst->_challengeList.size()) - 1;
        engine::storedSettings(client.app()).setInt("pogwickChallenge", last);
        // The returned level is dropped; the call is made so that the settings take up the index
        // just stored.
        match::pogwick_GS::Inst->getChallenge();
    }
    script(client.app()).runs = {6, 6};
    ASSERT_TRUE(press(client, stage(client), "challenge"));
    ASSERT_TRUE(runUntil([&] { return inst<match::pogwick_challengeWinUI>(client) != nullptr; }));
    auto* level = inst<match::pogwick_challengeWinUI>(client);
    ASSERT_TRUE(level->nextBtn->interactable) << "the stand-in won the level";
    ASSERT_TRUE(press(client, &level->gameObject(), "nextlevel"));
    runFor(0.5);
    engine::App::Scope scope(client.app());
    // The fallback of -1 keeps a missing entry from passing as level 0.
    EXPECT_EQ(engine::storedSettings(client.app()).getInt("pogwickChallenge", -1), 0);
    EXPECT_EQ(match::pogwick_GS::Inst->challengeIndex, 0);
}

// Breaks the connection after a bot has been found but before the match starts, once at the device
// and once at the link. Each cause has its own toast, and neither may cost the player the stake.
TEST_F(Screens, AStartThatFindsTheClientOfflineOrCutOffGoesBackToTheMenu) {
    struct Case {
        bool offline;
        const char* toast;
    };
    for (const Case& c :
         {Case{true, "No internet connection!"}, Case{false, "Disconnected from server!"}}) {
        SCOPED_TRACE(c.toast);
        Client& client = addClient("sim-1");
        enterMenu<Cricket>(client);
        pressPublic<Cricket>(client);
        ASSERT_TRUE(runUntil([&] { return hasBot<Cricket>(client); }));
        if (c.offline) {
            client.device().network = engine::Reachability::NotReachable;
        } else {
            client.link().disconnect();
        }
        // Long enough to outlast the 3 seconds between finding an opponent and the start, which is
        // when the room is checked.
        runFor(3.5);
        EXPECT_TRUE(inScene(client, "swipecricketMenu"));
        // An assertion that stops the test, because back() on the next line needs at least one
        // toast.
        ASSERT_FALSE(client.toasts().empty());
        EXPECT_EQ(client.toasts().back(), c.toast);
        EXPECT_EQ(charged(client), 0);
        removeClient(client);
    }
}

}  // namespace
}  // namespace matchtest
