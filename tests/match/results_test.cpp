// Ends of matches: the comparison, payouts, the win by departure, the rematch handshake, the
// practice rules and the big score display.
#include "engine/platform/platform.h"
#include "shell/behaviours/behaviours.h"
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::Pogwick;
using match::Quiz;
using match::Superover;

// Both clients exist before the test body runs, but no match has begun, so a test can still set
// each side's script and then start play with publicMatch. Client `a` is sim-1 and `b` is sim-2
// throughout.
class Results : public MatchTest {
protected:
    void SetUp() override {
        a = &addClient("sim-1");
        b = &addClient("sim-2");
    }
    // Only the run lists are replaced. Values set earlier on the same script, such as ballSeconds,
    // stay as they were.
    void scripts(std::vector<int> runsA, std::vector<int> runsB) {
        script(a->app()).runs = std::move(runsA);
        script(b->app()).runs = std::move(runsB);
    }
    // ASSERT_TRUE returns only from the function it stands in, so a timeout here marks the test as
    // failed but the caller still goes on to its own checks.
    template <class G>
    void finishBoth() {
        ASSERT_TRUE(runUntil([&] { return resultDeclared<G>(*a) && resultDeclared<G>(*b); }));
    }
    // Every client's coins went start - stake + payout, and its host agrees.
    void expectCoins(Client& client, int start, int stake, int payout) {
        SCOPED_TRACE(client.login());
        // Stake and payout are totals for the whole test, not for one match. After a match and a
        // rematch, both won at stake 10, they are 20 and 40, which gives 1000 - 20 + 40 = 1020
        // coins.
        EXPECT_EQ(charged(client), stake);
        EXPECT_EQ(credited(client), payout);
        EXPECT_EQ(client.coins(), start - stake + payout);
        EXPECT_EQ(client.host().wallet(), client.coins());
        EXPECT_EQ(client.host().balanceMismatches(), 0);
    }
    // Inst is read inside a Scope for A's app, so the expected texts for both clients come from
    // A's data.
    const shell::LocalizationData& texts() {
        engine::App::Scope scope(a->app());
        return shell::game_utility::Inst->_localData;
    }
    Client* a = nullptr;
    Client* b = nullptr;
};

TEST_F(Results, EqualScoresPayTheStakeBackOnce) {
    // Both lists add up to 6 in a different order, so the draw must come from the totals and not
    // from comparing ball by ball.
    scripts({1, 2, 3}, {3, 2, 1});
    publicMatch<Cricket>(*a, *b);
    finishBoth<Cricket>();
    // Three more seconds give a second payout time to arrive. The exact amounts below would then
    // fail: a draw must end at 1000 - 10 + 10 = 1000.
    runFor(3);
    for (Client* client : {a, b}) {
        expectCoins(*client, 1000, 10, 10);
        EXPECT_EQ(inst<match::cricket_winUI>(*client)->winningTxt->text, texts().GameoverText);
    }
}

TEST_F(Results, AWinByOneRunPaysTwiceTheStakeAndFlyNineCoins) {
    // 7 runs against 6. A ends with 1000 - 10 + 20 = 1010 coins and B with 990.
    scripts({1, 2, 4}, {1, 2, 3});
    publicMatch<Pogwick>(*a, *b);
    finishBoth<Pogwick>();
    expectCoins(*a, 1000, 10, 20);
    expectCoins(*b, 1000, 10, 0);
    EXPECT_EQ(inst<match::pogwick_winUI>(*a)->winningTxt->text, texts().CongratulationText);
    EXPECT_EQ(inst<match::pogwick_winUI>(*b)->winningTxt->text, texts().LostText);
    // The effect at index 0 is the winner's and the one at index 1 the loser's; each is looked up
    // on that player's own screen.
    EXPECT_TRUE(inst<match::pogwick_winUI>(*a)->pulseEffects[0]->activeSelf());
    EXPECT_TRUE(inst<match::pogwick_winUI>(*b)->pulseEffects[1]->activeSelf());
    frame();
    EXPECT_FALSE(inst<shell::audioManager>(*a)->bgAudioSource->isPlaying()) << "the music stops";
    // The winner's coins are in the air together for a moment; the loser's never fly.
    int mostInFlight = 0;
    for (int i = 0; i < 150; ++i) {
        frame();
        // Coins are counted by name among the direct children of the result screen, so renaming
        // them or putting them under another parent would make this count zero.
        int flying = 0;
        for (engine::Transform* child :
             screenOf<match::pogwick_winUI>(*a)->transform().children()) {
            flying += child->gameObject().name() == "coin";
        }
        // The peak over 150 frames is kept because a single frame might fall before the coins are
        // all out or after some have landed.
        mostInFlight = std::max(mostInFlight, flying);
    }
    EXPECT_EQ(mostInFlight, 9);
}

TEST_F(Results, TheOpponentsResultFirstIsShownAfterTheLocalOne) {
    script(a->app()).ballSeconds = 0.5;  // A is done long before B
    scripts({6, 6}, {1, 1});
    script(b->app()).ballSeconds = 3;
    publicMatch<Superover>(*a, *b);
    ASSERT_TRUE(runUntil([&] { return inst<match::superover_winUI>(*a) != nullptr; }));
    // The controller is tested for null first, so the wait simply goes on while B has none. The
    // pending flag shows that A's result has reached B and is being held.
    ASSERT_TRUE(runUntil([&] {
        auto* controller = inst<match::superover_MatchController>(*b);
        return controller && controller->opponentResultPending;
    }));
    EXPECT_EQ(inst<match::superover_winUI>(*b), nullptr) << "B is still batting";
    EXPECT_EQ(credited(*a), 0) << "nothing is compared before both are in";
    finishBoth<Superover>();
    auto* results = inst<match::superover_winUI>(*b);
    EXPECT_EQ(results->playerNames[0]->text, "You");
    // On B's screen player1 is B itself and player2 the opponent, although A's result arrived
    // first. The places go by local and remote, not by order of arrival.
    EXPECT_EQ(results->player1->playerInfo._id, "sim-2");
    EXPECT_EQ(results->player2->playerInfo._id, "sim-1");
    EXPECT_EQ(results->playerDeclareCount, 2);
    expectCoins(*a, 1000, 10, 20);
    expectCoins(*b, 1000, 10, 0);
}

TEST_F(Results, ARepeatedFinishIsNotPaidTwice) {
    script(a->app()).runs = {1};
    script(b->app()).runs = {2};
    publicMatch<Cricket>(*a, *b);
    finishBoth<Cricket>();
    {
        // RaiseEvent is called on Inst, so B's app has to be the current one; otherwise the repeat
        // would not come from the winner's lobby.
        engine::App::Scope scope(b->app());
        match::cricket_relayLobby::Inst->RaiseEvent(match::cricket_RaiseEventType::FinishGame, -1);
    }
    runFor(1);
    // B won 2 to 1. If the second FinishGame paid again, credited would be 40 instead of 20.
    expectCoins(*b, 1000, 10, 20);
}

TEST_F(Results, AnOpponentWhoLeavesDuringTheMatchLosesItAndTheStake) {
    // Neither side's script finishes, so the result awaited below has to come from B's departure
    // and not from a comparison of scores.
    script(a->app()).finish = false;
    script(b->app()).finish = false;
    publicMatch<Quiz>(*a, *b);
    runFor(2);
    // B's client must not be used after this, which is why the result is awaited on A alone and
    // not with finishBoth.
    removeClient(*b);
    ASSERT_TRUE(
        networkUntil([&] { return !a->link().room() || a->link().room()->playerCount() == 1; }));
    // A longer limit is given here, since the result has to wait for A to act on the departure.
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Quiz>(*a); }, 30));
    auto* results = inst<match::quiz_winUI>(*a);
    EXPECT_TRUE(results->opponentLeft);
    EXPECT_TRUE(results->leftObjs[1]->activeSelf());
    EXPECT_EQ(results->winningTxt->text, texts().CongratulationText);
    runFor(1);
    // A win by departure pays like any other: 1000 - 10 + 20 = 1010.
    expectCoins(*a, 1000, 10, 20);
    EXPECT_FALSE(a->link().inRoom());
    // A rematch after the opponent left is refused.
    ASSERT_TRUE(press(*a, screenOf<match::quiz_winUI>(*a), "rematch"));
    EXPECT_EQ(a->toasts().back(), "Opponent left the game!");
}

TEST_F(Results, ARematchAcceptedByEitherSideReplaysAndTakesTheStakeAgain) {
    // The scripts are not set again for the rematch, so A wins 4 to 2 both times and the final
    // totals can be known beforehand.
    scripts({4}, {2});
    publicMatch<Cricket>(*a, *b);
    finishBoth<Cricket>();
    ASSERT_TRUE(press(*b, screenOf<match::cricket_winUI>(*b), "rematch"));
    ASSERT_TRUE(runUntil([&] { return inst<match::cricket_alertUI>(*a) != nullptr; }));
    EXPECT_EQ(inst<match::cricket_alertUI>(*a)->exitStatus, "rematch");
    EXPECT_EQ(inst<match::cricket_alertUI>(*a)->alertMsg->text, texts().RematchMsg1);
    EXPECT_TRUE(inst<match::cricket_preloader>(*b)->isShown()) << "B waits for the answer";
    ASSERT_TRUE(pressAlert<Cricket>(*a, "yes"));
    // The first match's result screens must be gone on both sides before the second match is
    // checked, so that finishBoth is not looking at the old ones.
    ASSERT_TRUE(runUntil([&] {
        return inst<match::cricket_winUI>(*a) == nullptr &&
               inst<match::cricket_winUI>(*b) == nullptr;
    }));
    ASSERT_TRUE(runUntil([&] { return charged(*a) == 20 && charged(*b) == 20; }, 10))
        << "the match scene loads once more on each side";
    finishBoth<Cricket>();
    runFor(3);
    // Two stakes and two wins leave A with 1000 - 20 + 40 = 1020, while B has paid twice for
    // nothing and holds 980.
    expectCoins(*a, 1000, 20, 40);
    expectCoins(*b, 1000, 20, 0);
}

TEST_F(Results, ARematchDeclinedSendsBothOutOfTheRoom) {
    scripts({1}, {1});
    publicMatch<Pogwick>(*a, *b);
    finishBoth<Pogwick>();
    ASSERT_TRUE(press(*a, screenOf<match::pogwick_winUI>(*a), "rematch"));
    ASSERT_TRUE(runUntil([&] { return inst<match::pogwick_alertUI>(*b) != nullptr; }));
    ASSERT_TRUE(pressAlert<Pogwick>(*b, "no"));
    ASSERT_TRUE(runUntil([&] { return !a->link().inRoom() && !b->link().inRoom(); }));
    EXPECT_FALSE(b->link().automaticSceneSync());
    // Nothing is pressed on A during these eleven seconds, so its preloader has to close without
    // help. Only then is the back button tried.
    runFor(11);
    EXPECT_FALSE(inst<match::pogwick_preloader>(*a)->isShown()) << "A's wait ends on its own";
    ASSERT_TRUE(press(*a, screenOf<match::pogwick_winUI>(*a), "back"));
    ASSERT_TRUE(runUntil([&] { return inScene(*a, "pogwickMenu"); }));
}

TEST_F(Results, ARematchBeforeBothResultsAreInIsRefused) {
    script(b->app()).ballSeconds = 5;
    scripts({1}, {1, 1});
    publicMatch<Cricket>(*a, *b);
    // A's result screen opens as soon as A is done, while B is still playing. That is the gap in
    // which the rematch button can be pressed too early.
    ASSERT_TRUE(runUntil([&] { return inst<match::cricket_winUI>(*a) != nullptr; }));
    ASSERT_TRUE(press(*a, screenOf<match::cricket_winUI>(*a), "rematch"));
    EXPECT_EQ(a->toasts().back(), "Wait for result declare..");
}

// Derives from MatchTest and not from Results, whose SetUp would add a second client. Each test
// here adds its single player itself.
class BotResults : public MatchTest {};

TEST_F(BotResults, ARematchAgainstTheBotReplaysAtOnce) {
    Client& client = addClient("sim-1");
    enterMenu<Superover>(client);
    pressPublic<Superover>(client);
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Superover>(client); }));
    // The id is copied into a string, because the same field is read again after the rematch to
    // compare the two.
    const std::string bot = inst<match::superover_GS>(client)->opponentInfo._id;
    ASSERT_TRUE(press(client, screenOf<match::superover_winUI>(client), "rematch"));
    ASSERT_TRUE(runUntil([&] { return charged(client) == 20; }, 10));
    EXPECT_EQ(inst<match::superover_GS>(client)->opponentInfo._id, bot) << "the same bot";
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Superover>(client); }));
    runFor(2);
    // The bot's score is not scripted, so the outcome is open. Whatever was credited is put into
    // the sum: with nothing credited the client must hold 980, with 20 credited 1000.
    const int paid = credited(client);
    EXPECT_EQ(client.coins(), 1000 - 20 + paid);
    EXPECT_EQ(client.host().wallet(), client.coins());
}

TEST_F(BotResults, APracticeMatchTakesAndPaysNothingAndPlaysAgainAsPractice) {
    Client& client = addClient("sim-1");
    enterMenu<Superover>(client);
    ASSERT_TRUE(press(client, stage(client), "tutorial"));
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Superover>(client); }, 60));
    runFor(1);
    auto* results = inst<match::superover_winUI>(client);
    EXPECT_FALSE(results->userCoins->transform().parent()->gameObject().activeSelf())
        << "no coin panel in practice";
    EXPECT_EQ(charged(client), 0);
    EXPECT_EQ(credited(client), 0);
    EXPECT_EQ(client.coins(), 1000);
    EXPECT_TRUE(inst<match::superover_tutorialUI>(client)->isFinishTutorial);
    // Play Again: another practice match, free as the first.
    ASSERT_TRUE(press(client, &results->gameObject(), "rematch"));
    ASSERT_TRUE(runUntil([&] { return !inst<match::superover_winUI>(client); }, 5));
    EXPECT_TRUE(inScene(client, "superoverTutorial"));
    EXPECT_TRUE(inst<match::superover_GS>(client)->isTutorial);
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Superover>(client); }, 60));
    runFor(1);
    EXPECT_EQ(charged(client), 0);
    EXPECT_EQ(client.coins(), 1000);
    // The pointer from the first match belongs to a screen that has since gone, so the new screen
    // must be fetched before its back button is pressed.
    results = inst<match::superover_winUI>(client);
    ASSERT_TRUE(press(client, &results->gameObject(), "back"));
    ASSERT_TRUE(runUntil([&] { return inScene(client, "superoverMenu"); }));
}

TEST_F(BotResults, TheBigScoreUsesTwoThreeOrFourDigits) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    // The game scene is loaded directly, with no room and no opponent, as only the result screen's
    // digits matter here.
    client.app().loadScene("swipecricketGame");
    frame();
    // The scope lasts to the end of the test because the controller and the screen are called
    // directly from here on.
    engine::App::Scope scope(client.app());
    auto* controller = match::cricket_MatchController::Inst.get();
    auto* results = controller->openResultScreen();
    ASSERT_NE(results, nullptr);
    struct Case {
        int score;
        std::size_t group;
        std::string shown;
    };
    // The scores lie on the borders between groups: 99 and 100, 999 and 1000. A single digit is
    // padded, so 7 shows as "07" in the two-digit group.
    for (const Case& c : {Case{7, 0, "07"}, Case{99, 0, "99"}, Case{100, 1, "100"},
                          Case{999, 1, "999"}, Case{1000, 2, "1000"}}) {
        results->updatePlayerScore(c.score);
        // Exactly one group may be active for each score, so the group used for the previous case
        // must have been switched off.
        for (std::size_t g = 0; g < 3; ++g) {
            EXPECT_EQ(results->_scores[g]._obj->activeSelf(), g == c.group) << c.score;
        }
        std::string shown;
        for (const auto& digit : results->_scores[c.group]._scoreList) shown += digit->text;
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_TRUE(client.app().log().contains("Max 4 digit score support !!!!"));
}

}  // namespace
}  // namespace matchtest
