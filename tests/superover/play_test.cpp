// The play screen and the over controller on one App: the rules of a ball, the shuffle, the
// sweep and the tap in each state, the outcomes acted out, the over board and the innings' end.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input.h"
#include "tests/support/superover/fixture.h"

namespace superovertest {
namespace {

using superover::BallSpeed;
using superover::TapStatus;
using Ovrin = ::testing::Test;

TEST(Rules, ResultCodesAndRunsOfEachTile) {
    const struct {
        const char* tile;
        int code;
    } cases[] = {{"DOT", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"6", 6}, {"W", 7}};
    // W has code 7, so a code is not always a number of runs: callers must set 7 apart before
    // adding codes to a score.
    for (const auto& c : cases) EXPECT_EQ(superover::resultCode(c.tile), c.code) << c.tile;
    // The durations are doubles compared exactly; 0.6 held as a float would come back as about
    // 0.60000002 and fail the second check.
    EXPECT_EQ(superover::bowlingDuration(BallSpeed::SLOW), 1.0);
    EXPECT_EQ(superover::bowlingDuration(BallSpeed::FAST), 0.6);
}

TEST(Rules, TheNearestTileWinsAndATieGoesToTheLaterOne) {
    const std::vector<engine::Vec3> tiles{{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(superover::closestTile(tiles, {-1.9f, 0.3f, 0}), 0);
    // The point is 1 unit from tiles 1 and 2 alike. The later one must win, so a scan in index
    // order has to replace its best on an equal distance, not just on a smaller one.
    EXPECT_EQ(superover::closestTile(tiles, {1, 0, 0}), 2) << "halfway between 1 and 2";
    EXPECT_EQ(superover::closestTile(tiles, {-1, 0, 0}), 1) << "halfway between 0 and 1";
    // With no tiles the answer is -1, which a caller must rule out before using it as an index.
    EXPECT_EQ(superover::closestTile({}, {0, 0, 0}), -1);
}

TEST(Rules, ShotVelocitiesStayInTheirRanges) {
    // The fixed seed makes the 500 rounds repeat exactly, and the three shots of a round draw from
    // the same stream.
    engine::Random random(7);
    for (int i = 0; i < 500; ++i) {
        const engine::Vec2 six = superover::shotVelocity("6", random);
        // The bounds are written as a share of a speed: a six needs 0.8 * 65 = 52 or more
        // sideways, and a two 0.7 * 25 = 17.5 both sideways and downwards.
        EXPECT_GE(std::abs(six.x), 0.8f * 65) << "sixes go square";
        EXPECT_LE(std::abs(six.x), 69.0f);
        const engine::Vec2 two = superover::shotVelocity("2", random);
        EXPECT_LE(two.y, -0.7f * 25) << "twos go down the ground";
        EXPECT_GE(std::abs(two.x), 0.7f * 25);
        const engine::Vec2 dot = superover::shotVelocity("DOT", random);
        EXPECT_LE(dot.y, 0.3f * 29);
        // The small allowance absorbs float rounding at the lower edge of 2.5.
        EXPECT_GE(std::abs(dot.x), 0.1f * 25 - 1e-4f);
    }
}

// --- the play screen

bool waitFor(PlayApp& game, TapStatus status, double seconds = 15) {
    // The result is false when the time runs out, so a short limit is a check in itself: waiting
    // with 1 second also demands that the change comes promptly.
    return game.runUntil([&] { return game.play()._tapStatus == status; }, seconds);
}

TEST_F(Ovrin, NoTapPlaysTheTileNearestSweepEndZeroAfterOneSweepOutAndBack) {
    PlayApp game;
    game.load();
    ASSERT_TRUE(waitFor(game, TapStatus::Play));
    superover::superover_playUI& play = game.play();
    const float from = play.boundaryPoints[0]->position().x;
    const float to = play.boundaryPoints[1]->position().x;
    std::set<float> counters;
    while (play._tapStatus == TapStatus::Play) {
        const float x = play.batObj->transform().position().x;
        EXPECT_GE(x, from - 1e-4f) << "no overshoot";
        EXPECT_LE(x, to + 1e-4f) << "no overshoot";
        // Sampled at each step, the set keeps one copy of each value, however many steps a leg of
        // the sweep takes.
        counters.insert(play.Counter);
        game.step();
    }
    // Exactly these values may be seen during Play: the counter grows by a half for each leg, out
    // and back. Halves are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(counters, (std::set<float>{0, 0.5f, 1}));
    // The first check ties the outcome to the tile at index 0, the second to its name; together
    // they show that a sweep left to run out scores a dot.
    EXPECT_EQ(play._Run, play.runsObj[0]->name());
    EXPECT_EQ(play._Run, "DOT");
    ASSERT_TRUE(game.runUntil([&] { return !game.results().empty(); }, 10));
    EXPECT_EQ(game.results()[0].outcome, "DOT");
    // The log must tell a ball played by the sweep running out from one the player stopped, even
    // when the outcome is the same.
    EXPECT_FALSE(game.results()[0].tapped);
}

TEST_F(Ovrin, ATapWhileGettingReadyStartsAtOnceAndCancelsTheTimer) {
    PlayApp game;
    game.load();
    ASSERT_TRUE(waitFor(game, TapStatus::GetReady));
    const double ready = game.app().time().time();
    game.tap();
    ASSERT_TRUE(waitFor(game, TapStatus::None, 1));
    // The pending call has to go when the tap starts the ball; left standing, it could start
    // bowling again during that ball.
    EXPECT_FALSE(game.play().isInvoking("startBowling"));
    ASSERT_TRUE(waitFor(game, TapStatus::Play, 1));
    // The two waits above allow 1 second each, so this is the tighter limit: tap, fade and start
    // of the sweep together must take less than 1 second.
    EXPECT_LT(game.app().time().time() - ready, 1.0) << "the 3 s timer was not waited for";
}

TEST_F(Ovrin, TapsWhileNoneDoNothing) {
    PlayApp game;
    game.load();
    ASSERT_TRUE(waitFor(game, TapStatus::GetReady));
    game.tap();
    ASSERT_TRUE(waitFor(game, TapStatus::None, 1));
    game.tap();  // lands during the overlay's fade
    ASSERT_TRUE(waitFor(game, TapStatus::Play, 1));
    EXPECT_EQ(game.play().Counter, 0) << "the fade's tap neither hit nor sped the sweep";
    // The sweep gets a moment to move, so that the next tap falls clearly within Play and is the
    // one that counts.
    game.runFor(0.1);
    game.tap();  // stops the marker
    ASSERT_TRUE(waitFor(game, TapStatus::None, 1));
    // The choice is noted right after the tap that made it. Comparing it with the logged outcome
    // shows that the tap during the run-in did not choose again.
    const std::string chosen = game.play()._Run;
    game.tap();  // while the bowler runs in
    ASSERT_TRUE(game.runUntil([&] { return !game.results().empty(); }, 10));
    EXPECT_EQ(game.results().size(), 1u);
    EXPECT_EQ(game.results()[0].outcome, chosen);
    EXPECT_TRUE(game.results()[0].tapped);
    // One launch and one result for four taps: an ignored tap must not count a ball either.
    EXPECT_EQ(game.game().ballLaunch, 1);
}

TEST_F(Ovrin, WicketAndDotCountTheBallAndPlayTheBatSound) {
    for (const char* tile : {"W", "DOT"}) {
        PlayOptions options;
        // With a single tile in the row, the untouched sweep can end on nothing else, which fixes
        // the outcome without any timing or seed.
        options.field.tiles = {{tile}};
        PlayApp game(options);
        game.load();
        ASSERT_TRUE(game.runUntil([&] { return !game.results().empty(); }, 20)) << tile;
        const superover::BallResult& ball = game.results()[0];
        EXPECT_EQ(ball.outcome, tile);
        EXPECT_EQ(ball.code, superover::resultCode(tile));
        EXPECT_EQ(game.game().ballLaunch, 1) << tile;
        // The wicket counts as a ball just as the dot does: one ball of a one-over innings reads
        // 0.1 of 1.0.
        EXPECT_EQ(game.game().overTxt->text, "0.1/1.0");
        auto* sounds = game.inst<shell::audioManager>();
        EXPECT_EQ(game.plays(sounds->batHitAudioSource), 1) << tile;
        const bool out = std::string(tile) == "W";
        EXPECT_EQ(game.play().batsmanStumpAnimator->currentClip(), out ? "out" : "idle");
        EXPECT_EQ(game.plays(sounds->wicketAudioSource), out ? 1 : 0) << tile;
    }
}

TEST_F(Ovrin, AResultScreenStopsTheGameLoop) {
    PlayApp game;
    game.load();
    ASSERT_TRUE(waitFor(game, TapStatus::GetReady));
    {
        // The screen is opened from the test and not from within a step, so the App has to be made
        // current first; the block ends that before the clock runs on.
        engine::App::Scope scope(game.app());
        ASSERT_NE(game.game().openResultScreen(), nullptr);
    }
    game.runFor(4);  // past the 3 s timer
    game.tap();
    game.runFor(1);
    // The status is still GetReady after both ways of starting a ball, the timer and the tap, have
    // had their chance.
    EXPECT_EQ(game.play()._tapStatus, TapStatus::GetReady);
    EXPECT_EQ(game.play().Counter, 0);
    EXPECT_TRUE(game.results().empty());
}

TEST_F(Ovrin, TheShuffleKeepsTileZeroFirstAndEveryTileInTheRow) {
    PlayApp game;
    game.load();
    engine::App::Scope scope(game.app());
    superover::superover_playUI& play = game.play();
    engine::Transform& row = *play.batObj->transform().parent();
    std::set<std::vector<std::string>> orders;
    for (int ball = 0; ball < 200; ++ball) {
        // Resetting directly deals a new row without playing a ball, so 200 shuffles need no
        // virtual time.
        play.ResetAll();
        std::vector<std::string> order;
        for (engine::Transform* child : row.children()) order.push_back(child->gameObject().name());
        // The extra child is the marker, which shares the parent with the tiles. It must stay
        // last, and the set below leaves it out by stopping one short of the end.
        ASSERT_EQ(order.size(), play.runsObj.size() + 1);
        EXPECT_EQ(order.front(), "DOT");
        EXPECT_EQ(order.back(), "batMarker") << "the marker draws over the tiles";
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end() - 1),
                  (std::set<std::string>{"DOT", "1", "2", "3", "4", "6", "W"}));
        orders.insert(order);
        // Laid out left to right in sibling order: the sweep begins before tile 0, so a sweep
        // that runs out plays it.
        EXPECT_LT(play.boundaryPoints[0]->position().x, play.runsObj[0]->transform().position().x);
        EXPECT_EQ(play.getClosest(), 0);
    }
    // Six tiles can move, which gives 6! = 720 orders. An even shuffle would show about 174
    // different ones in 200 draws, so 100 leaves a wide margin while still catching a shuffle that
    // hardly varies.
    EXPECT_GT(orders.size(), 100u) << "the order changes from ball to ball";
}

TEST_F(Ovrin, EachBallDrawsASpeedClassFromItsRangeAndShowsIt) {
    PlayApp game;
    game.load();
    const auto& t = game.texts();
    engine::App::Scope scope(game.app());
    superover::superover_playUI& play = game.play();
    std::set<int> classes;
    for (int ball = 0; ball < 60; ++ball) {
        play.ResetAll();
        classes.insert(play.ballSpeed);
        // Class 0 is slow, 1 medium and 2 fast. Any other number would be treated as fast here,
        // but the set of classes after the loop would then fail.
        const shell::MinMax& range = play.ballSpeed == 0   ? play._slowBallSpeed
                                     : play.ballSpeed == 1 ? play._mediumBallSpeed
                                                           : play._fastBallSpeed;
        EXPECT_TRUE(range.IsInRange(play.batSpeed)) << play.batSpeed;
        const std::string& shown = play.ballSpeed == 0   ? t.slowMsg
                                   : play.ballSpeed == 1 ? t.mediumMsg
                                                         : t.fastMsg;
        EXPECT_EQ(play.ballTrackTxt->text, shown);
    }
    // If the classes are drawn evenly, the chance of missing one in 60 balls is below one in a
    // billion.
    EXPECT_EQ(classes, (std::set<int>{0, 1, 2}));
}

// --- the over controller

TEST_F(Ovrin, OneOverIsSixBallsFromBoardZeroToOne) {
    PlayApp game;
    game.load();
    const auto& t = game.texts();
    EXPECT_EQ(game.game().overTxt->text, "0.0/1.0");
    EXPECT_EQ(game.game().overLbl->text, t.Overs);
    ASSERT_TRUE(game.runUntil([&] { return game.results().size() == 6; }, 120));
    ASSERT_TRUE(game.runUntil([&] { return game.game().overLbl->text == t.GameoverText; }, 5));
    EXPECT_EQ(game.game().overTxt->text, "1.0/1.0");
    EXPECT_TRUE(game.inst<match::superover_preloader>()->isShown()) << "waiting for the result";
    // Eight seconds is well past the 3 s ready timer, so a further ball would at least have begun
    // to get ready.
    game.runFor(8);
    EXPECT_EQ(game.results().size(), 6u) << "no seventh ball";
    EXPECT_NE(game.play()._tapStatus, TapStatus::GetReady);
}

TEST_F(Ovrin, NoOversEndsTheInningsAtTheScreenStart) {
    PlayOptions options;
    // Zero overs means the innings is complete before a ball is bowled: the first board update
    // already has to find 0 balls of 0 due and go to the end.
    options.gameOver = 0;
    PlayApp game(options);
    game.load();
    EXPECT_EQ(game.game().overLbl->text, game.texts().GameoverText);
    EXPECT_EQ(game.game().overTxt->text, "0.0/0.0");
    EXPECT_TRUE(game.inst<match::superover_preloader>()->isShown());
    game.runFor(12);
    EXPECT_TRUE(game.results().empty());
    EXPECT_NE(game.play()._tapStatus, TapStatus::GetReady);
}

TEST_F(Ovrin, TheOverBoardCountsOversAndBalls) {
    const struct {
        int overs, balls;
        const char* board;
    } cases[] = {{2, 0, "0.0/2.0"}, {2, 7, "1.1/2.0"}, {2, 12, "2.0/2.0"}, {5, 29, "4.5/5.0"}};
    PlayApp game;
    game.load();
    for (const auto& c : cases) {
        game.settings().gameOver = c.overs;
        // The count is set by hand, so the board is tested without playing. It shows whole overs
        // and the balls left over: 29 balls are 4 * 6 + 5 and read 4.5, while 12 read 2.0 and
        // never 1.6.
        game.game().ballLaunch = c.balls;
        game.game().updateOverBoard();
        EXPECT_EQ(game.game().overTxt->text, c.board);
    }
}

// Press and release both come before the clock moves; the short run afterwards lets the screens
// react before the caller looks.
void pressBack(PlayApp& game) {
    engine::input(game.app()).keyDown(engine::Key::Escape);
    engine::input(game.app()).keyUp(engine::Key::Escape);
    game.runFor(0.1);
}

TEST_F(Ovrin, TheBackKeyAsksToLeaveUnlessTheWaitingOverlayShows) {
    PlayApp game;
    game.load();
    const auto press = [&] { pressBack(game); };
    {
        engine::App::Scope scope(game.app());
        game.inst<match::superover_preloader>()->EnablePreloader(10, "");
    }
    press();
    EXPECT_EQ(game.inst<match::superover_alertUI>(), nullptr);
    {
        engine::App::Scope scope(game.app());
        game.inst<match::superover_preloader>()->DisableLoader();
    }
    // The same key is pressed again once the overlay is gone, which shows that the overlay alone
    // held the question back.
    press();
    auto* alert = game.inst<match::superover_alertUI>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->exitStatus, "livegame");
    EXPECT_EQ(alert->alertMsg->text, game.texts().LeaveMsg1);
}

// The hint over the practice's first ball goes at the first tap, or the first back key (which
// then does nothing else), or when the ball is played untouched; then the back key asks.
TEST_F(Ovrin, ThePracticeHintGoesAtATapTheBackKeyOrTheFirstBallAndThenThePlayerMayLeave) {
    enum class Away { Tap, Back, Ball };
    for (const Away away : {Away::Tap, Away::Back, Away::Ball}) {
        SCOPED_TRACE(static_cast<int>(away));
        PlayOptions options;
        options.practice = true;
        PlayApp game(options);
        game.load("superoverTutorial");
        auto* tutorial = game.inst<match::superover_tutorialUI>();
        // The tutorial counts as finished while its hint panel is still showing, so the flag alone
        // does not mean that the hint is gone.
        ASSERT_TRUE(game.runUntil([&] { return tutorial->isFinishTutorial; }, 20));
        EXPECT_TRUE(tutorial->animatePanel->activeSelf());
        ASSERT_TRUE(waitFor(game, TapStatus::GetReady));
        switch (away) {
            case Away::Tap:
                game.tap();
                game.runFor(0.1);
                EXPECT_EQ(game.play()._tapStatus, TapStatus::None) << "the tap started the ball";
                break;
            case Away::Back:
                pressBack(game);
                EXPECT_EQ(game.inst<match::superover_alertUI>(), nullptr) << "only the hint went";
                break;
            case Away::Ball:
                // No key or tap is sent here: the sweep runs out and the ball is played by itself,
                // which must clear the hint too.
                ASSERT_TRUE(game.runUntil([&] { return !game.results().empty(); }, 20));
                break;
        }
        EXPECT_FALSE(tutorial->animatePanel->activeSelf());
        // In the Back case this is the second press, the first having been spent on the hint; in
        // the other two it is the first and must ask at once.
        pressBack(game);
        auto* alert = game.inst<match::superover_alertUI>();
        ASSERT_NE(alert, nullptr);
        // Practice has its own exit status and message, unlike the live game's "livegame", so the
        // alert can tell which one is being left.
        EXPECT_EQ(alert->exitStatus, "practice");
        EXPECT_EQ(alert->alertMsg->text, game.texts().ExitMsg1);
    }
}

}  // namespace
}  // namespace superovertest
