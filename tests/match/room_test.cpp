// Meeting in rooms: random joins by stake and overs, private rooms by code, the bot after five
// seconds and the start three seconds after the room fills.
#include "engine/input/input.h"
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::Pogwick;
using match::Quiz;
using match::Superover;

using Rooms = MatchTest;

// The length of one frame in seconds, used for the tolerances: two frames are about 0.033 s.
constexpr double kFrame = 1.0 / 60;

TEST_F(Rooms, AloneInAPublicRoomABotSitsDownAfterFiveSecondsAndPlayStartsThreeLater) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    pressPublic<Cricket>(client);
    ASSERT_TRUE(runUntil([&] { return client.link().inRoom(); }));
    // Timing starts when the client's own link reports the room, not when the button was pressed,
    // so the time taken to find or create a room is left out.
    const double joined = now(client);
    ASSERT_TRUE(runUntil([&] { return hasBot<Cricket>(client); }));
    const double seated = now(client);
    EXPECT_NEAR(seated - joined, 5, 2 * kFrame) << "a round trip to close the room first";
    ASSERT_TRUE(runUntil([&] { return inScene(client, "swipecricketGame"); }));
    // The three seconds run from the moment the bot is seated, so play starts about eight seconds
    // after the player joined.
    EXPECT_NEAR(now(client) - seated, 3, 2 * kFrame);

    const std::string id = inst<match::cricket_GS>(client)->opponentInfo._id;
    // The bot's id is four digits and nothing else, unlike the "sim-1" style logins of the
    // clients.
    EXPECT_EQ(id.size(), 4u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), ::isdigit)) << id;
    // The room stays closed once the bot has its seat, so a random join cannot bring in a third
    // side.
    EXPECT_FALSE(client.link().room()->isOpen);
}

// Two players in the same game, each at its menu.
class TwoPlayers : public MatchTest {
protected:
    // This is not done in SetUp because some tests need their own coins or seeds; those fill `a`
    // and `b` themselves.
    template <class G>
    void enterBoth() {
        a = &addClient("sim-1");
        b = &addClient("sim-2");
        enterMenu<G>(*a);
        enterMenu<G>(*b);
    }
    Client* a = nullptr;
    Client* b = nullptr;
};

TEST_F(TwoPlayers, AHumanWhoComesAtFourPointNineSecondsBeatsTheBot) {
    enterBoth<Cricket>();
    // Opening the chooser beforehand leaves a single press for B at the critical moment, so the
    // join can be timed to the frame.
    ASSERT_TRUE(press(*b, stage(*b), "playwatch"));  // B's over chooser is up
    pressPublic<Cricket>(*a);
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    const double joined = now(*a);
    // 4.9 - 2/60 is about 4.867 s; the two frames of the press bring the clock to 4.9 s, just
    // short of the five at which a bot would sit down.
    runFor(4.9 - 2 * kFrame);  // pressing takes two frames: press, release
    ASSERT_TRUE(press(*b, screenOf<match::cricket_globalUI>(*b), "play"));
    ASSERT_TRUE(runUntil([&] { return room<Cricket>(*a)->numberOfPlayers == 2; }));
    EXPECT_NEAR(now(*a) - joined, 4.9, kFrame);
    ASSERT_TRUE(runUntil(
        [&] { return inScene(*a, "swipecricketGame") && inScene(*b, "swipecricketGame"); }));
    EXPECT_FALSE(hasBot<Cricket>(*a));
    EXPECT_FALSE(hasBot<Cricket>(*b));
}

TEST_F(TwoPlayers, APlayerWhoseJoinCrossesTheCloseForTheBotTakesTheSeat) {
    enterBoth<Cricket>();
    pressPublic<Cricket>(*a);
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    const double joined = now(*a);
    // B joins by this name and not by a random search, so that it is certain to head for the room
    // A is about to close.
    const std::string roomName = a->link().room()->name;
    // B's join reaches the relay in the frame in which A's timer closes the room: after A has
    // read its traffic for that frame, before A's close goes out.
    bool joinedB = false;
    // The hook is called in every frame of A, so it has to pick its frame itself and act only
    // once.
    a->app().addFrameHook(engine::FramePhase::Input, [&] {
        // The tiny 1e-9 makes up for rounding in the summed frame times; without it the frame that
        // should count as joined + 5 could be missed and the join would come one frame late.
        if (joinedB || now(*a) + 1e-9 < joined + 5) return;
        joinedB = true;
        // The hook runs inside A's frame, so B's app has to be made current before B's lobby is
        // used through Inst.
        engine::App::Scope scope(b->app());
        ASSERT_TRUE(match::cricket_relayLobby::Inst->addProperty());
        ASSERT_TRUE(b->link().joinRoom(roomName));
        // A's frame is held here until B is in the room, at most 2000 waits of a millisecond each.
        // The close that follows in this frame therefore comes after B's join.
        for (int i = 0; i < 2000 && !b->link().inRoom(); ++i) {
            b->link().waitForTraffic(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(runUntil(
        [&] { return inScene(*a, "swipecricketGame") && inScene(*b, "swipecricketGame"); }, 20));
    EXPECT_TRUE(joinedB);
    // The log line shows that the crossing really took place. Without it the test could pass
    // merely because B had joined in good time.
    EXPECT_TRUE(a->app().log().contains("room closed for a bot, but a player came in first"));
    EXPECT_FALSE(hasBot<Cricket>(*a)) << "two sides: no bot beside two humans";
    EXPECT_FALSE(hasBot<Cricket>(*b));
    EXPECT_EQ(room<Cricket>(*a)->numberOfPlayers, 2);
}

TEST_F(TwoPlayers, RandomJoinsMeetOnlyOnTheSameStakeAndOvers) {
    enterBoth<Cricket>();
    // The second argument is the position in the over choice, not the number of overs: 1 picks 2
    // overs and 0 picks 1.
    pressPublic<Cricket>(*a, 1);  // 2 overs
    pressPublic<Cricket>(*b, 0);  // 1 over
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom() && b->link().inRoom(); }));
    EXPECT_NE(a->link().room()->name, b->link().room()->name);
    EXPECT_EQ(a->link().room()->customProperties.at("over"), "2");
    // Six balls to an over: 2 overs make 12 balls and 1 over makes 6.
    EXPECT_EQ(inst<match::cricket_GS>(*a)->totalBall, 12);
    EXPECT_EQ(inst<match::cricket_GS>(*b)->totalBall, 6);

    // A third player with A's choice must land in A's room. This shows that A and B were kept
    // apart by their overs and not because random joins find nothing.
    Client& c = addClient("sim-3");
    enterMenu<Cricket>(c);
    pressPublic<Cricket>(c, 1);
    ASSERT_TRUE(runUntil([&] { return c.link().inRoom(); }));
    EXPECT_EQ(c.link().room()->name, a->link().room()->name);
}

TEST_F(TwoPlayers, APrivateRoomIsFoundByItsCodeOnlyAndNeverGetsABot) {
    enterBoth<Cricket>();
    ASSERT_TRUE(press(*a, stage(*a), "private"));
    engine::GameObject* panel = screenOf<match::cricket_privateUI>(*a);
    ASSERT_TRUE(press(*a, panel, "firstPanel/create"));
    ASSERT_TRUE(press(*a, panel, "secondPanel/plus"));  // stake 20
    ASSERT_TRUE(press(*a, panel, "secondPanel/create"));
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    const std::string name = a->link().room()->name;
    // Searching with rfind from position 0 can match only at the start, so this is a test for the
    // prefix. "Zandor:" has 7 characters, hence the substr(7) below.
    ASSERT_EQ(name.rfind("Zandor:", 0), 0u) << name;
    const std::string code = name.substr(7);
    ASSERT_EQ(code.size(), 3u);
    // Codes use the digits 1 to 8 only. The wrong code further down relies on this, since 0 and 9
    // can never be part of a real one.
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char d) { return d >= '1' && d <= '8'; }));
    EXPECT_EQ(a->link().room()->customProperties.at("privatebet"), "20");

    auto* waiting = inst<match::cricket_menuUI>(*a)->_waitingUI.get();
    EXPECT_TRUE(waiting->sharePanel->activeSelf());
    // The lambda keeps the scope as short as the lookup and returns a copy of the message, to
    // which the code is then added.
    EXPECT_EQ(waiting->privateRoomCodeTxt->text, [&] {
        engine::App::Scope s(a->app());
        return shell::game_utility::Inst->_localData.roomCodeMsg;
    }() + code);
    ASSERT_TRUE(press(*a, &waiting->gameObject(), "sharePanel/share"));
    ASSERT_EQ(a->shares().size(), 1u);
    EXPECT_EQ(a->shares()[0].subject, "Zandor");
    EXPECT_EQ(a->shares()[0].text,
              "Hey! I invite you to play the Zandor available exclusively on Tarvio. Install the "
              "app on your device from https://tarvio.app/get Start the game, go to \u2018Play "
              "With Friends\u2019 mode & join using room code \u2018" +
                  code + "\u2019. Hurry! I\u2019m waiting.");

    // A random search at the same stake never lands in it; nor does any other code.
    runFor(6);
    // Six seconds have passed, one more than a public room waits before it seats a bot.
    EXPECT_FALSE(hasBot<Cricket>(*a)) << "no bot in a private room";
    // Each call starts from the menu, so the panels of an earlier attempt must be closed first.
    // The half second at the end leaves time for the relay's answer.
    auto joinWith = [&](const std::string& typed) {
        ASSERT_TRUE(press(*b, stage(*b), "private"));
        engine::GameObject* join = screenOf<match::cricket_privateUI>(*b);
        ASSERT_TRUE(press(*b, join, "firstPanel/join"));
        inst<match::cricket_privateUI>(*b)->joinPrivateField->setText(typed);
        ASSERT_TRUE(press(*b, join, "thirdPanel/join"));
        runFor(0.5);
    };
    // The first digit becomes 9 if it was 1 and 0 otherwise: "123" gives "923" and "456" gives
    // "056". Either way the result is a code that no room can have.
    const std::string wrongDigit = std::string(1, code[0] == '1' ? '9' : '0') + code.substr(1);
    // The first entry is the right code with a space in front, which must fail as well: the typed
    // text has to match exactly.
    for (const std::string& typed : {" " + code, wrongDigit}) {
        joinWith(typed);
        EXPECT_FALSE(b->link().inRoom()) << typed;
        ASSERT_FALSE(b->toasts().empty());
        EXPECT_EQ(b->toasts().back().rfind("OnJoinRoomFailed: ", 0), 0u) << b->toasts().back();
        EXPECT_NE(screenOf<match::cricket_privateUI>(*b), nullptr) << "the panel stays open";
        // Both panels are closed, the inner one first, so that the next joinWith can begin at the
        // menu again.
        ASSERT_TRUE(press(*b, screenOf<match::cricket_privateUI>(*b), "thirdPanel/close"));
        ASSERT_TRUE(press(*b, screenOf<match::cricket_privateUI>(*b), "firstPanel/close"));
        runFor(0.5);
    }
    joinWith(code);
    ASSERT_TRUE(runUntil([&] { return b->link().inRoom(); }));
    // B never chose a stake; the 20 comes from the room it joined.
    EXPECT_EQ(inst<match::cricket_GS>(*b)->betAmount, 20);
    ASSERT_TRUE(runUntil([&] { return !waiting->sharePanel->activeSelf(); }))
        << "the share panel hides once the second player is in";
    ASSERT_TRUE(runUntil(
        [&] { return inScene(*a, "swipecricketGame") && inScene(*b, "swipecricketGame"); }));
    EXPECT_FALSE(hasBot<Cricket>(*a));
}

TEST_F(TwoPlayers, APrivateCodeAlreadyInUseIsDrawnAgain) {
    // The same seed draws the same code on both clients.
    ClientOptions options;
    // One options object serves both clients and only the login changes, so the seed stays the
    // same for the two.
    options.seed = 5;
    options.login = "sim-1";
    a = &addClient(options);
    options.login = "sim-2";
    b = &addClient(options);
    for (Client* client : {a, b}) {
        enterMenu<Cricket>(*client);
        engine::App::Scope scope(client->app());
        // A is already in its room when B creates one, so B's first draw meets a name that is
        // taken. The names can differ only if B draws again.
        match::cricket_relayLobby::Inst->CreatePrivateRoom(10, 1);
        ASSERT_TRUE(runUntil([&] { return client->link().inRoom(); }));
    }
    EXPECT_NE(a->link().room()->name, b->link().room()->name);
    EXPECT_EQ(b->link().room()->name.rfind("Zandor:", 0), 0u);
}

TEST_F(TwoPlayers, APlayerWhoCannotPayTheRoomsStakeLeavesItAgain) {
    a = &addClient("sim-1", 1000);
    // 15 coins are less than the stake of 20 that A sets below, but more than the 10 it would be
    // without the press on plus.
    b = &addClient("sim-2", 15);
    enterMenu<Superover>(*a);
    enterMenu<Superover>(*b);
    ASSERT_TRUE(press(*a, stage(*a), "private"));
    engine::GameObject* panel = screenOf<match::superover_privateUI>(*a);
    ASSERT_TRUE(press(*a, panel, "firstPanel/create"));
    ASSERT_TRUE(press(*a, panel, "secondPanel/plus"));  // stake 20
    ASSERT_TRUE(press(*a, panel, "secondPanel/create"));
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    const std::string code = match::GameProfile::roomCode(a->link().room()->name);
    {
        engine::App::Scope scope(b->app());
        // The lobby is called directly, because this test is about the stake and not about typing
        // a code into the panel.
        match::superover_relayLobby::Inst->JoinPrivateRoom(code);
    }
    ASSERT_TRUE(runUntil([&] { return inst<match::superover_alertUI>(*b) != nullptr; }));
    EXPECT_EQ(inst<match::superover_alertUI>(*b)->exitStatus, "reward");
    // Four seconds are longer than the three between a full room and the start, so a match begun
    // in spite of the alert would show in A's scene and coins.
    runFor(4);
    EXPECT_FALSE(b->link().inRoom());
    EXPECT_TRUE(inScene(*a, "superoverMenu")) << "the creator is told and starts afresh";
    EXPECT_EQ(a->coins(), 1000);
    EXPECT_EQ(b->coins(), 15);
    EXPECT_EQ(a->host().wallet(), 1000);
}

TEST_F(TwoPlayers, TheCreatorOfAPrivateRoomCanGoBackWhileWaiting) {
    enterBoth<Quiz>();
    inst<match::quiz_GS>(*a)->questionCount = [] { return std::size_t(3); };
    ASSERT_TRUE(press(*a, stage(*a), "private"));
    engine::GameObject* panel = screenOf<match::quiz_privateUI>(*a);
    // The quiz asks for a stake only: no over choice.
    EXPECT_EQ(inst<match::quiz_privateUI>(*a)->overTxt.get(), nullptr);
    ASSERT_TRUE(press(*a, panel, "firstPanel/create"));
    ASSERT_TRUE(press(*a, panel, "secondPanel/create"));
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    // The property is left out altogether for the quiz, not stored as zero or as an empty text.
    EXPECT_EQ(a->link().room()->customProperties.count("over"), 0u);
    engine::input(a->app()).pressBack();
    // The back key takes effect as frames run, so two are stepped before the wait for the room to
    // be left.
    frames(2);
    ASSERT_TRUE(runUntil([&] { return !a->link().inRoom(); }));
    EXPECT_FALSE(inst<match::quiz_menuUI>(*a)->_waitingUI->isOpen);
}

TEST_F(TwoPlayers, AnOpponentWhoLeavesBeforeTheStartSendsTheOtherBackToTheMenu) {
    enterBoth<Pogwick>();
    pressPublic<Pogwick>(*a);
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    pressPublic<Pogwick>(*b);
    // A has to see both players before B is removed; otherwise this would be a player waiting
    // alone and not an opponent lost before the start.
    ASSERT_TRUE(runUntil([&] { return room<Pogwick>(*a)->numberOfPlayers == 2; }));
    removeClient(*b);  // gone, as if its process had died
    // The room pointer is tested first, since A may have left by the time this is checked. Both
    // states show that the departure has reached A.
    ASSERT_TRUE(
        networkUntil([&] { return !a->link().room() || a->link().room()->playerCount() == 1; }));
    ASSERT_TRUE(runUntil([&] { return !a->toasts().empty(); }, 20));
    EXPECT_EQ(a->toasts().back(), "Opponent left the game!");
    // Another three seconds, as long as the delay before a start, show that the countdown begun
    // with B no longer leads into a match.
    runFor(3);
    EXPECT_TRUE(inScene(*a, "pogwickMenu"));
    EXPECT_EQ(a->coins(), 1000);
    EXPECT_EQ(a->host().wallet(), 1000);
}

}  // namespace
}  // namespace matchtest
