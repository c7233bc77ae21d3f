// The innings on the match screen: boards, the innings' end, score rows, challenge levels, the
// first-game hint with the countdown, and the leave question.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/input/input.h"
#include "engine/storage/storage.h"
#include "sim/batting/scripted_batter.h"
#include "shell/launch/launch.h"
#include "tests/support/cricket/fixture.h"

namespace crickettest {
namespace {

using cricket::cricket_gameUIController;
using shell::Challenge;
using shell::ChallengeType;
using shell::MyGameMode;

const shell::LocalizationData& texts() {
    return shell::game_utility::Inst->_localData;
}

// A match of one over is played with nobody batting by script. It has to stop by itself, which
// shows in the overlay appearing within 80 virtual seconds.
TEST(Innings, ASixBallInningsEndsAfterTheSixthResultShowingOneOver) {
    FieldOptions options;
    options.totalBall = 6;
    FieldApp field(options);
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    const auto* overlay = match::cricket_preloader::Inst.get();
    ASSERT_TRUE(field.runUntil([&] { return overlay->isShown(); }, 80));
    cricket_gameUIController* game = cricket_gameUIController::Inst;
    EXPECT_EQ(field.results().size(), 6u);
    EXPECT_EQ(game->overTxt->text, "1.0/1.0");
    EXPECT_EQ(game->overLbl->text, texts().GameoverText);
    // The predicate is always false, so this just lets 12 seconds pass, time in which a wrongly
    // scheduled seventh ball would show up in ballLaunch or in the results.
    field.runUntil([] { return false; }, 12);
    EXPECT_EQ(game->ballLaunch, 6);  // no seventh ball
    EXPECT_EQ(field.results().size(), 6u);
}

TEST(Innings, TheOverBoardCountsOversAndBalls) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    cricket_gameUIController* game = cricket_gameUIController::Inst;
    struct Case {
        int launched, total;
        const char* shown;
    } cases[] = {{0, 6, "0.0/1.0"}, {8, 12, "1.2/2.0"}, {6, 6, "1.0/1.0"}, {3, 9, "0.3/1.5"}};
    for (const Case& c : cases) {
        game->ballLaunch = c.launched;
        field.settings().totalBall = c.total;
        game->updateScorecardUI();
        EXPECT_EQ(game->overTxt->text, c.shown);
    }
}

TEST(Innings, TheFirstBallHasItsBowlingTypeAndFieldBeforeTheRunUp) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    cricket_gameUIController* game = cricket_gameUIController::Inst;
    auto* bowler = cricket::cricket_UIManager::Inst->bowlerAnimator.get();
    // Leaving idle marks the start of the run-up, before the ball is counted as launched, so
    // everything checked below must already have been settled by then.
    ASSERT_TRUE(field.runUntil([&] { return bowler->currentClip() != "idle"; }, 20));
    EXPECT_EQ(game->ballLaunch, 0);
    // These strings must match the game's log lines exactly. A count of one also rules out the
    // field or the clothes being set up twice for the first ball.
    EXPECT_EQ(field.app().log().count("updateFielder====="), 1u);
    EXPECT_EQ(field.app().log().count("updateClothes====="), 1u);
    // Clip names start with the bowling type. Comparing four characters works because the fixture
    // sets "fast"; a type of another length would need another substr.
    EXPECT_EQ(bowler->currentClip().substr(0, 4), field.settings().ballingType);
    const auto& layouts = cricket::cricket_groundFielder::Inst->_fielderPos;
    const engine::Vec3 first = layouts[0]._pos[0]->position();
    bool placed = false;
    // Layout 0 is compared with the others, so the loop starts at 1; starting at 0 would compare
    // it with itself and always succeed. One match within 1e-3 shows that its first position was
    // taken from one of the other layouts.
    for (std::size_t k = 1; k < layouts.size(); ++k) {
        placed |= engine::distance(first, layouts[k]._pos[0]->position()) < 1e-3f;
    }
    EXPECT_TRUE(placed);
}

TEST(Innings, ScoreRowsCountRunsAndShowTheOverInSixCells) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    cricket_gameUIController* game = cricket_gameUIController::Inst;
    shell::PlayerInfo me, bot;
    me._id = kLocalLogin;
    bot._id = "0042";
    // The bot is added first on purpose: the local player must still end up in row 0.
    game->UpdatePlayerDetails(bot);
    game->UpdatePlayerDetails(me);
    const cricket::cricket_qPlayer& row = *game->_gamePlayers[0];
    ASSERT_EQ(row.playerInfo._id, kLocalLogin);
    ASSERT_EQ(game->_gamePlayers[1]->playerInfo._id, "0042");
    // A 7 stands for a wicket and adds no runs, so the six balls give 4 + 0 + 1 + 6 + 2 = 13, and
    // the fourth cell shows a red W.
    const int balls[] = {4, 0, 1, 7, 6, 2};
    for (int i = 0; i < 6; ++i) game->AddScore(kLocalLogin, i, balls[i]);
    EXPECT_EQ(row.playerInfo.score, 13);
    EXPECT_EQ(row._6ballScore[3]->text, "W");
    EXPECT_EQ(row._6ballScore[3]->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(row._6ballScore[5]->text, "2");
    // The ball index picks the cell by its remainder after six, so ball 6 lands in cell 0 and
    // clears the other five. The wicket leaves the score at 13.
    game->AddScore(kLocalLogin, 6, 7);  // the next over starts with a wicket
    EXPECT_EQ(row.playerInfo.score, 13);
    EXPECT_EQ(row._6ballScore[0]->text, "W");
    for (int i = 1; i < 6; ++i) EXPECT_EQ(row._6ballScore[i]->text, "") << i;
    // Balls 7 to 11 add five singles, making 18, and ball 12 adds 3 for 21. It also opens a third
    // over, so cell 0 changes from the red W to a black 3 and the cells after it are emptied
    // again.
    for (int i = 7; i < 12; ++i) game->AddScore(kLocalLogin, i, 1);
    game->AddScore(kLocalLogin, 12, 3);
    EXPECT_EQ(row.playerInfo.score, 21);
    EXPECT_EQ(row._6ballScore[0]->text, "3");
    EXPECT_EQ(row._6ballScore[0]->color, engine::Color::black());
    EXPECT_EQ(row._6ballScore[1]->text, "");
    // A score for an id that is in neither row must be dropped, not credited to the nearest row.
    game->AddScore("someone else", 13, 6);
    EXPECT_EQ(row.playerInfo.score, 21);
    EXPECT_EQ(game->_gamePlayers[1]->playerInfo.score, 0);
}

// A challenge level on a bare match controller, with the challenge result screen's template.
class Level : public ::testing::Test {
protected:
    Level() : field_(options()), scope_(field_.app()) {
        // The prefab name is set in the same build call that adds the controller, and the step
        // after it lets the controller start and pick up the stored level before a test body runs.
        field_.app().build([&] {
            game_ =
                &field_.app().createObject("controller").addComponent<cricket_gameUIController>();
            game_->challengeWinPrefab = "cricket_challengeWinUI";
        });
        field_.app().step();
    }
    // Static because it is called in the constructor's initializer list, before any member exists.
    static FieldOptions options() {
        FieldOptions o;
        o.mode = MyGameMode::challengeMode;
        o.level = 3;
        return o;
    }
    // Null while no result screen is open, which is how the tests tell a level that goes on from
    // one that has ended.
    const match::cricket_challengeWinUI* result() { return match::cricket_challengeWinUI::Inst; }

    // The order of these members matters: field_ is built before scope_ uses its App, and scope_
    // is closed before the App is destroyed.
    FieldApp field_;
    engine::App::Scope scope_;
    cricket_gameUIController* game_ = nullptr;
};

TEST_F(Level, TheStoredLevelIsPlayedOnACopy) {
    const Challenge stored = scenes::zandorChallengeLevels()[3];
    EXPECT_EQ(game_->_curretChallenge.targetScore, stored.targetScore);
    EXPECT_EQ(game_->_curretChallenge.targetCounter, stored.targetCounter);
    // One ball is taken off the level being played, while the entry in the settings' list keeps
    // its full count. Sharing the entry would make every replay of the level start with fewer
    // balls.
    game_->UpdateBall();
    EXPECT_EQ(game_->_curretChallenge.targetBall, stored.targetBall - 1);
    EXPECT_EQ(field_.settings()._challengeList[3].targetBall, stored.targetBall);
}

TEST_F(Level, EachKindOfTargetCountsItsOwnRuns) {
    struct Case {
        ChallengeType type;
        int target, counter;
        int targetLeft, counterLeft;
    } cases[] = {{ChallengeType::targetScore, 20, 0, 9, 0},
                 {ChallengeType::targetFour, 0, 3, 0, 2},
                 {ChallengeType::targetSix, 0, 3, 0, 2}};
    for (const Case& c : cases) {
        // The fields are type, wickets, target score, target counter and balls. The runs 4, 6 and
        // 1 add up to 11, so a score target of 20 falls to 9. A fours level counts only the 4 and
        // a sixes level only the 6, so each goes from 3 to 2.
        game_->_curretChallenge = {c.type, 2, c.target, c.counter, 12};
        for (int runs : {4, 6, 1}) game_->showRUN(runs);
        // The totals are read after 2.5 seconds, so the check does not depend on showRUN applying
        // the runs within the call.
        field_.runUntil([] { return false; }, 2.5);
        EXPECT_EQ(game_->_curretChallenge.targetScore, c.targetLeft);
        EXPECT_EQ(game_->_curretChallenge.targetCounter, c.counterLeft);
    }
}

TEST_F(Level, TheLevelEndsAtTheNextDeliveryOnceItIsComplete) {
    struct Case {
        const char* what;
        Challenge level;
        bool ends, won;
    } cases[] = {
        {"target reached", {ChallengeType::targetScore, 1, 0, 0, 3}, true, true},
        {"fours reached", {ChallengeType::targetFour, 1, 0, 0, 3}, true, true},
        {"wickets gone", {ChallengeType::targetSix, 0, 0, 2, 3}, true, false},
        {"balls gone", {ChallengeType::targetScore, 2, 5, 0, 0}, true, false},
        {"still on", {ChallengeType::targetScore, 1, 5, 0, 3}, false, false},
    };
    for (const Case& c : cases) {
        game_->_curretChallenge = c.level;
        // CheckBallStatus decides whether the level is over, and the step gives the result screen
        // a frame to appear.
        game_->CheckBallStatus();
        field_.app().step();
        ASSERT_EQ(result() != nullptr, c.ends) << c.what;
        if (!c.ends) continue;
        // The screen opens for a win and for a loss alike; what tells them apart is that only a
        // win lets the player go on to the next level.
        EXPECT_EQ(result()->nextBtn->interactable, c.won) << c.what;
        // The screen is destroyed and the App stepped so that result() is null again for the next
        // row. Otherwise a leftover screen would make the "still on" row fail. The cast is needed
        // because result() hands out a const pointer.
        field_.app().destroy(const_cast<engine::GameObject&>(result()->gameObject()));
        field_.app().step();
    }
}

TEST(Levels, ThereAreTwentyOrMoreOfEveryKindGettingHarder) {
    const std::vector<Challenge> levels = scenes::zandorChallengeLevels();
    ASSERT_GE(levels.size(), 20u);
    std::set<ChallengeType> kinds;
    for (const Challenge& level : levels) {
        kinds.insert(level._challengeType);
        EXPECT_GT(level.targetBall, 0);
        EXPECT_GT(level.wicketCounter, 0);
        // A level whose target is already met would end at its first delivery check, before a ball
        // had been played.
        EXPECT_FALSE(level.isComplete());
    }
    EXPECT_EQ(kinds.size(), 3u);
    // Runs per ball asked by the score levels, in the first and the last third.
    const auto rate = [&](std::size_t from, std::size_t to) {
        double asked = 0, balls = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (levels[i]._challengeType != ChallengeType::targetScore) continue;
            asked += levels[i].targetScore;
            balls += levels[i].targetBall;
        }
        return asked / balls;
    };
    // With 20 levels a third is 6, so levels 0 to 5 are compared with levels 14 to 19 and the
    // middle is left out.
    const std::size_t third = levels.size() / 3;
    EXPECT_LT(rate(0, third), rate(levels.size() - third, levels.size()));
    // The score levels give no more wickets at the end; a fours level may, exact fours being
    // rare (how hard each level plays is bench/balance's match_balance --levels).
    std::vector<int> scoreWickets;
    for (const Challenge& level : levels) {
        if (level._challengeType == ChallengeType::targetScore)
            scoreWickets.push_back(level.wicketCounter);
    }
    // Only the first and the last score level are compared, so the wickets may go up and down in
    // between.
    EXPECT_GE(scoreWickets.front(), scoreWickets.back());
}

// The texts of the labels shown under the scene's label parent, in order.
std::vector<std::string> watchLabels(FieldApp& field, double seconds) {
    std::vector<std::string> shown;
    std::vector<engine::Ref<engine::GameObject>> seen;  // a gone label's memory may be reused
    engine::GameObject* parent = field.app().find("labels");
    field.runUntil(
        [&] {
            // Each frame looks for labels not met before and notes which of their texts is active
            // at that first sight. A label is never read twice, so a text switched on later in the
            // same label is not recorded.
            for (engine::Transform* label : parent->transform().children()) {
                engine::GameObject* object = &label->gameObject();
                if (std::find(seen.begin(), seen.end(), object) != seen.end()) continue;
                seen.emplace_back(object);
                for (engine::Transform* text : label->children()) {
                    // The object's name is recorded, not its Text component's content: a label's
                    // children are named after what they show, such as "3" or "GO".
                    if (text->gameObject().activeSelf()) shown.push_back(text->gameObject().name());
                }
            }
            // Never done, so the labels are watched for the whole time asked for.
            return false;
        },
        seconds);
    return shown;
}

TEST(Start, TheFirstGameShowsItsHintsOneAtATimeOverFrozenPlayThenCountsDown) {
    for (MyGameMode mode : {MyGameMode::playWithTarvioFriend, MyGameMode::challengeMode}) {
        FieldOptions options;
        options.hintSeen = false;
        options.mode = mode;
        FieldApp field(options);
        // Both modes are covered because each has its own scene, and the hints must lead to a
        // single countdown in either.
        field.load(mode == MyGameMode::challengeMode ? "swipecricketChallenge"
                                                     : "swipecricketGame");
        engine::App::Scope scope(field.app());
        engine::GameObject* hint = cricket_gameUIController::Inst->controlHintObj.get();
        const auto& tour = *hint->getComponent<cricket::HelpTour>();
        const cricket::BallFlight& ball = *cricket::BallFlight::Active;
        EXPECT_TRUE(hint->activeSelf());
        EXPECT_EQ(field.app().timeScale(), 0);
        // The hint is stored as seen as soon as it shows, not when the tour ends, so a game left
        // halfway through does not show it again.
        EXPECT_EQ(engine::storedSettings(field.app()).getString("crickethint"), "1");
        // Each hint alone, in order, and no ball before the last has been seen.
        std::vector<int> order;
        bool alone = true, bowled = false;
        // Nobody taps here, and the time scale is 0, yet the tour has to finish within 15 seconds.
        // Its steps therefore cannot depend on scaled time.
        field.runUntil(
            [&] {
                int shown = 0;
                for (const auto& step : tour.steps) shown += step.panel->activeSelf() ? 1 : 0;
                // currentStep() is -1 once the tour is over, when no panel may be visible; before
                // that exactly one must be. The flag is only ever cleared, so one bad frame fails
                // the test.
                alone &= shown == (tour.currentStep() < 0 ? 0 : 1);
                if (order.empty() || order.back() != tour.currentStep()) {
                    // Only changes are noted, so many frames on one hint add a single entry and
                    // the whole tour reads 0, 1, 2, -1.
                    order.push_back(tour.currentStep());
                }
                bowled |= tour.currentStep() >= 0 && ball.isBallThrown;
                return tour.currentStep() < 0;
            },
            15);
        EXPECT_TRUE(alone);
        EXPECT_FALSE(bowled);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
        EXPECT_FALSE(hint->activeSelf());
        EXPECT_EQ(field.app().timeScale(), 1);
        // Once, even where the challenge level also schedules a resume of its own.
        const std::vector<std::string> labels = watchLabels(field, 6);
        const std::vector<std::string> countdown{"3", "2", "1", "START", "GO"};
        ASSERT_GE(labels.size(), countdown.size());
        // Only the first five labels are compared, since play that follows the countdown may add
        // labels of its own. The count of "GO" then catches a second countdown anywhere in the 6
        // seconds.
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 5), countdown);
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "GO"), 1);
    }
}

TEST(Start, APlayerTapsThroughTheHintsAndEachPointsAtWhatItExplains) {
    FieldOptions options;
    options.hintSeen = false;
    FieldApp field(options);
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    cricket_gameUIController& game = *cricket_gameUIController::Inst;
    const auto& tour = *game.controlHintObj->getComponent<cricket::HelpTour>();
    const engine::Camera& batting = *cricket::cricket_UIManager::Inst->gameCam[0];
    engine::Input& input = engine::input(field.app());
    const auto pointerAt = [&](int step) {
        return tour.steps[static_cast<std::size_t>(step)]
            .pointer->gameObject()
            .getComponent<engine::RectTransform>()
            ->screenRect();
    };
    // The score row's pointer sits just under the local player's row.
    const engine::ScreenRect row =
        game._gamePlayers[0]->gameObject().getComponent<engine::RectTransform>()->screenRect();
    const engine::ScreenRect score = pointerAt(0);
    // Screen y grows upwards, so the pointer's top edge must be at or below the row's bottom edge,
    // but less than 40 below it. The next check keeps their centres within 5 of each other
    // sideways.
    EXPECT_LE(score.max.y, row.min.y);
    EXPECT_GT(score.max.y, row.min.y - 40);
    EXPECT_LT(std::abs((score.min.x + score.max.x) - (row.min.x + row.max.x)) / 2, 5);
    field.runUntil([] { return false; }, 0.5);
    // A tap is a press, one frame, and a release. The step is read straight after the release with
    // no further frame, so the hint must have moved on by then.
    input.mouseDown({540, 960});
    field.app().step();
    input.mouseUp({540, 960});
    ASSERT_EQ(tour.currentStep(), 1);
    // The ring circles a good length on the pitch, as the batting camera sees it.
    const engine::ScreenRect ring = pointerAt(1);
    // The spot is projected through the batting camera itself, so the ring is tested against what
    // the player sees, and moving the camera without the ring fails here.
    const engine::Vec3 spot = batting.worldToScreenPoint({0, 0, 6});
    EXPECT_NEAR((ring.min.x + ring.max.x) / 2, spot.x, 40);
    EXPECT_NEAR((ring.min.y + ring.max.y) / 2, spot.y, 40);
    field.runUntil([] { return false; }, 0.5);
    input.mouseDown({540, 960});
    field.app().step();
    input.mouseUp({540, 960});
    EXPECT_EQ(tour.currentStep(), 2);  // the swipe, low in the middle of the screen
    // The top of the swipe's pointer must stay within the lowest 40 percent of the screen.
    EXPECT_LT(pointerAt(2).max.y, field.app().screenHeight() * 0.4f);
}

TEST(Start, CountdownDigitsLookUnlikeRunsOfTheSameDigit) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    engine::GameObject* parent = field.app().find("labels");
    // An alpha of 0 means that no such label has been seen yet; finding an active "3" overwrites
    // it with that text's colour.
    engine::Color countdown{0}, runs{0};
    field.runUntil(
        [&] {
            for (engine::Transform* label : parent->transform().children()) {
                const engine::Transform* three = label->find("3");
                if (three && three->gameObject().activeSelf()) {
                    countdown = three->gameObject().getComponent<engine::Text>()->color;
                }
            }
            return countdown.a > 0;
        },
        8);
    ASSERT_GT(countdown.a, 0);
    const cricket::DeliveryManager& delivery = *cricket::DeliveryManager::Active;
    // Both kinds of label name their text "3", so the countdown must be over and its labels gone
    // before a run label is made. Otherwise the loop below could pick up the countdown's digit
    // again and compare it with itself.
    ASSERT_TRUE(field.runUntil([&] { return !delivery.countingDown(); }, 10));
    field.runUntil([] { return false; }, 1);                   // the countdown's labels gone
    cricket_gameUIController::Inst->AnimateWithTxt("3", 0.9);  // a run of three, later
    for (engine::Transform* label : parent->transform().children()) {
        const engine::Transform* three = label->find("3");
        if (three && three->gameObject().activeSelf()) {
            runs = three->gameObject().getComponent<engine::Text>()->color;
        }
    }
    EXPECT_GT(runs.a, 0);
    EXPECT_NE(runs, countdown);
}

TEST(Start, ALaterGameCountsDownAtOnce) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    EXPECT_FALSE(cricket_gameUIController::Inst->controlHintObj->activeSelf());
    const std::vector<std::string> labels = watchLabels(field, 7.5);  // the intro overlay first
    // The whole list is compared, so any extra label in the first 7.5 seconds fails, as does a
    // repeated countdown.
    EXPECT_EQ(labels, (std::vector<std::string>{"3", "2", "1", "START", "GO"}));
}

TEST(Cameras, AHitSwitchesToTheFollowViewAndNoCamerasMeansNoSwitching) {
    for (bool cameras : {true, false}) {
        FieldOptions options;
        options.totalBall = 30;
        FieldApp field(options);
        // A hit is needed to switch cameras, so a scripted batter plays, and the innings of 30
        // balls gives it plenty of chances to connect.
        cricket::attachScriptedBatter(field.app(), {}, 5);
        field.load("swipecricketGame");
        engine::App::Scope scope(field.app());
        cricket::cricket_UIManager* manager = cricket::cricket_UIManager::Inst;
        // The batting camera is looked up before any ball is hit, while it is still the main one,
        // and the pointer is kept for the checks after the switch.
        engine::Camera* batting = engine::Camera::main(field.app());
        engine::GameObject* followObject = field.app().find("followCam");
        engine::Camera* follow = followObject->getComponent<engine::Camera>();
        // An empty camera list must leave the batting view on throughout, without the hit or the
        // end of the ball failing on it.
        if (!cameras) manager->gameCam.clear();
        const auto* ball = cricket::cricket_ballController::Inst.get();
        ASSERT_TRUE(field.runUntil([&] { return ball->isBallHit; }, 120));
        EXPECT_EQ(follow->enabled(), cameras);
        EXPECT_EQ(batting->enabled(), !cameras);
        // Once the ball is dead the batting view must be back, in both cases: by switching back
        // with cameras, by never having left without them.
        ASSERT_TRUE(field.runUntil([&] { return !ball->isBallThrown; }, 20));
        EXPECT_FALSE(follow->enabled());
        EXPECT_TRUE(batting->enabled());
    }
}

TEST(Leaving, TheBackKeyAsksOnceWhetherToLeave) {
    for (MyGameMode mode : {MyGameMode::playWithTarvioFriend, MyGameMode::challengeMode}) {
        FieldOptions options;
        options.mode = mode;
        FieldApp field(options);
        field.load("swipecricketGame");
        engine::App::Scope scope(field.app());
        engine::input(field.app()).pressBack();
        field.runUntil([] { return false; }, 0.5);
        const auto* alert = match::cricket_alertUI::Inst.get();
        ASSERT_TRUE(alert);
        // The status tells the alert which kind of game is being left, and the message has to
        // agree with it: a challenge level is "practice", a match against an opponent is
        // "livegame".
        EXPECT_EQ(alert->exitStatus, mode == MyGameMode::challengeMode ? "practice" : "livegame");
        EXPECT_EQ(alert->alertMsg->text,
                  mode == MyGameMode::challengeMode ? texts().ExitMsg1 : texts().LeaveMsg1);
        engine::input(field.app()).pressBack();
        field.runUntil([] { return false; }, 0.5);
        // The second press comes while the question is still open, so it must not put another
        // alert on top of the first.
        EXPECT_EQ(field.app().findComponents<match::cricket_alertUI>().size(), 1u);
    }
}

}  // namespace
}  // namespace crickettest
