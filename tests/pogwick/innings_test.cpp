// The innings on Pogwick's match screen: score rows with sums and the wicket, challenge levels
// against sums, "CAUGHT" without an umpire, the batter's swing and the leave question.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/support/cricket/pogwick_field.h"

namespace pogwicktest {
namespace {

using cricket::pogwick_gameUIController;
using shell::ChallengeType;
using shell::MyGameMode;

// The total is 12 + 0 + 7 + 2 + 5 = 26: the -1 is a wicket, which shows as a red W and takes
// nothing off.
TEST(Rows, SumsAddUpAndAWicketShowsARedWWithoutChangingTheTotal) {
    PogwickApp field;
    field.load("pogwickGame");
    engine::App::Scope scope(field.app());
    pogwick_gameUIController* game = pogwick_gameUIController::Inst;
    shell::PlayerInfo me;
    me._id = kLocalLogin;
    game->UpdatePlayerDetails(me);
    const cricket::pogwick_qPlayer& row = *game->_gamePlayers[0];
    const int balls[] = {12, -1, 0, 7, 2, 5};
    for (int i = 0; i < 6; ++i) game->AddScore(kLocalLogin, i, balls[i]);
    EXPECT_EQ(row.playerInfo.score, 26);
    EXPECT_EQ(row._6ballScore[0]->text, "12");
    EXPECT_EQ(row._6ballScore[1]->text, "W");
    EXPECT_EQ(row._6ballScore[1]->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(row._6ballScore[3]->text, "7");
    // Index 6 is the seventh ball. It lands in slot 0 again and the old W in slot 1 is gone, so
    // the row starts afresh after six balls.
    game->AddScore(kLocalLogin, 6, -1);
    EXPECT_EQ(row.playerInfo.score, 26);
    EXPECT_EQ(row._6ballScore[0]->text, "W");
    EXPECT_EQ(row._6ballScore[1]->text, "");
}

// A challenge level on a bare match controller with the result label and a ball that can score.
class Level : public ::testing::Test {
protected:
    // field_ is declared before scope_ and so exists when scope_ asks it for the app; swapping the
    // two members would break this.
    Level() : field_(options()), scope_(field_.app()) {
        engine::App& app = field_.app();
        app.build([&] {
            game_ = &app.createObject("controller").addComponent<pogwick_gameUIController>();
            game_->challengeWinPrefab = "pogwick_challengeWinUI";
            game_->animatePrefab = "pogwick_animateLbl";
            game_->animateScoreParent = app.createObject("labels").transform();
            engine::GameObject& ball = app.createObject("ball");
            ball.addComponent<engine::SphereCollider>();
            ball_ = &ball.addComponent<cricket::pogwick_ballController>();
            ball_->rb = ball.addComponent<engine::RigidBody>();
        });
        app.step();
    }
    // Static because it runs in the initialiser list, before any member of the fixture exists.
    static FieldOptions options() {
        FieldOptions o;
        o.mode = MyGameMode::challengeMode;
        o.level = 2;
        return o;
    }

    PogwickApp field_;
    engine::App::Scope scope_;
    pogwick_gameUIController* game_ = nullptr;
    cricket::pogwick_ballController* ball_ = nullptr;
};

// Level 2 in the options is entry [2] of the table, so levels are counted from zero here.
TEST_F(Level, TheStoredLevelIsPlayed) {
    const shell::Challenge stored = scenes::pogwickChallengeLevels()[2];
    EXPECT_EQ(game_->_curretChallenge._challengeType, stored._challengeType);
    EXPECT_EQ(game_->_curretChallenge.targetCounter, stored.targetCounter);
}

// The four sums make 7 + 6 + 12 + 4 = 29, which leaves 40 - 29 = 11 of the score target. Of the
// fours only the 4 counts and of the sixes only the 6, so each counter drops from 3 to 2; neither
// 7 nor 12 is taken for a six.
TEST_F(Level, TargetsCountSumsAsTheyAreSoASevenIsNoSix) {
    struct Case {
        ChallengeType type;
        int target, counter;
        int targetLeft, counterLeft;
    } cases[] = {{ChallengeType::targetScore, 40, 0, 11, 0},
                 {ChallengeType::targetFour, 0, 3, 0, 2},
                 {ChallengeType::targetSix, 0, 3, 0, 2}};
    for (const Case& c : cases) {
        // Each case sets the whole challenge anew, so nothing that the case before it counted
        // carries over.
        game_->_curretChallenge = {c.type, 2, c.target, c.counter, 12};
        for (int runs : {7, 6, 12, 4}) game_->showRUN(runs);
        // A condition that is always false simply lets 2.5 s pass, time enough for the four run
        // routines to have counted before the checks.
        field_.runUntil([] { return false; }, 2.5);
        EXPECT_EQ(game_->_curretChallenge.targetScore, c.targetLeft);
        EXPECT_EQ(game_->_curretChallenge.targetCounter, c.counterLeft);
    }
}

TEST_F(Level, ACatchIsCalledCaughtWithoutAnUmpireOnTheOutLabelAndCostsAWicket) {
    game_->_curretChallenge = {ChallengeType::targetScore, 2, 10, 0, 12};
    // The catch is staged: the ball's flags are set by hand and missRUN is called directly, so no
    // delivery or fielder is needed.
    ball_->isBallHit = ball_->isStump = true;
    ball_->rb->isKinematic = true;
    game_->missRUN();
    ASSERT_TRUE(field_.runUntil([] { return cricket::pogwick_animateLbl::Inst != nullptr; }, 1));
    const cricket::pogwick_animateLbl& label = *cricket::pogwick_animateLbl::Inst;
    // Asserted, not expected, because the next lines read index 8 and must not run on a shorter
    // table.
    ASSERT_EQ(label.lblObjs.size(), 9u);
    EXPECT_TRUE(label.lblObjs[8]->activeSelf());
    EXPECT_EQ(label.lblObjs[8]->getComponent<engine::Text>()->text, "CAUGHT");
    EXPECT_EQ(field_.results().back().code, -1);
    EXPECT_EQ(field_.results().back().text, "CAUGHT");
    EXPECT_EQ(game_->_curretChallenge.wicketCounter, 1);
}

TEST_F(Level, TheRunRoutineShowsNoLabelAndClosesTheBall) {
    game_->_curretChallenge = {ChallengeType::targetScore, 2, 10, 0, 12};
    game_->showRUN(0);
    // The wait is for something that should not come. It ends early if a label appears, which the
    // next check then reports, and otherwise runs the full 2.5 s.
    field_.runUntil([] { return cricket::pogwick_animateLbl::Inst != nullptr; }, 2.5);
    EXPECT_EQ(cricket::pogwick_animateLbl::Inst.get(), nullptr);
    EXPECT_FALSE(ball_->canScore());
    EXPECT_EQ(field_.results().back().code, 0);
    game_->AnimateWithTxt("4", 0.2);  // a pad touched now shows nothing
    EXPECT_EQ(cricket::pogwick_animateLbl::Inst.get(), nullptr);
}

// A real delivery in the match scene with one swipe through the input, started `lead` seconds
// after the release and lasting `seconds`, from the screen's middle towards the upper right.
struct Swing {
    // Stays empty if none of the four swing clips was seen, and then fails the side checks.
    std::string trigger;  // the batter's animation trigger at the swing start
    bool hit = false;
};

// Waits for the release, lets `lead` pass, drags the finger and then waits up to 5 s for a hit or
// a miss. The whole match is local, so each call plays a fresh one.
Swing swipeAt(double lead, double seconds) {
    PogwickApp field;
    field.load("pogwickGame");
    engine::App::Scope scope(field.app());
    engine::App& app = field.app();
    cricket::pogwick_ballController* ball = cricket::pogwick_ballController::Inst;
    engine::Animator* batter = pogwick_gameUIController::Inst->batsmanAnimator.get();
    EXPECT_TRUE(field.runUntil([&] { return ball->isBallThrown; }, 20));
    field.runUntil([] { return false; }, lead);
    Swing swing;
    // The first swing the batter plays, whenever in the delivery it starts.
    const auto watch = [&] {
        // The clip playing is compared with the trigger names. The empty() test keeps the first
        // swing seen, so a later clip cannot replace it.
        for (const char* trigger : {"offside_1", "offside_2", "legside_1", "legside_2"}) {
            if (swing.trigger.empty() && batter->currentClip() == trigger) swing.trigger = trigger;
        }
    };
    engine::Input& input = engine::input(app);
    const engine::Vec2 from{540, 500};
    input.touchBegin(0, from);
    // Counted at 60 frames a second: 0.1 s gives 6 moves and 1.6 s gives 96. The floor of 2 keeps
    // a very short swipe from becoming a single jump.
    const int frames = std::max(2, static_cast<int>(seconds * 60));
    for (int i = 1; i <= frames; ++i) {
        app.step();
        watch();
        // Positions are worked out from the start point, not added up, so the last move lands
        // exactly where the finger is lifted, at (840, 1000).
        input.touchMove(0, from + engine::Vec2(300, 500) * (static_cast<float>(i) / frames));
    }
    input.touchEnd(0, from + engine::Vec2(300, 500));
    field.runUntil(
        [&] {
            // The swing may start only after the finger is lifted, so the watch goes on here too.
            watch();
            return ball->isBallHit || ball->isMiss;
        },
        5);
    swing.hit = ball->isBallHit;
    return swing;
}

TEST(Swing, ASwipeLiftedBeforeTheSwingStartSwingsLegSideButStillPlays) {
    // Lifted about 0.12 s after the release. The held swipe below lasts until about 1.7 s, and
    // only its side is checked, not whether it hits. Eight characters cover the side and drop the
    // variant number.
    const Swing early = swipeAt(0.02, 0.1);
    EXPECT_EQ(early.trigger.substr(0, 8), "legside_");
    EXPECT_TRUE(early.hit);
    // Held across the swing-start line, the same rightward swipe swings to the off side.
    const Swing held = swipeAt(0.1, 1.6);
    EXPECT_EQ(held.trigger.substr(0, 8), "offside_");
}

}  // namespace
}  // namespace pogwicktest
