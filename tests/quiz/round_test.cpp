// One question on the quiz screen: the choice that counts, the timer, the background, the
// outcome events and their scores, the offline and the finished cases, the practice hint.
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "tests/quiz/fixture.h"

namespace quiztest {
namespace {

using Rounds = QuizTest;

constexpr int kRightAnswer = 1;
constexpr int kWrongAnswer = 2;

// The outcome codes among the events the client sent.
std::vector<int> outcomes(const std::vector<int>& sent) {
    // The order and any duplicates are kept, so comparing with a one-element vector also proves
    // that the client sent no second outcome.
    std::vector<int> found;
    for (int code : sent) {
        if (code == kRightAnswer || code == kWrongAnswer) found.push_back(code);
    }
    return found;
}

// Each case plays the first question of a new match with a client of its own. For the choices
// wrong, then right, the client must send the single code 1 and end with 5 points; the first
// choice must leave no event behind.
TEST_F(Rounds, OnlyTheLastChoiceBeforeTheTimeOutCounts) {
    struct Case {
        std::vector<bool> choices;  // right or wrong, in order
        int outcome;
        double points;
    };
    const Case cases[] = {
        {{true, false}, kWrongAnswer, 0},
        {{false, true}, kRightAnswer, 5},
        {{false, true, true}, kRightAnswer, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The trace counts cases from 0 and the logins count from 1, so trace 2 belongs to
        // "sim-3".
        SCOPED_TRACE(n);
        Client& client = addClient("sim-" + std::to_string(++n));
        startBotMatch(client);
        for (bool right : c.choices) {
            ASSERT_TRUE(pressAnswer(client, right));
            EXPECT_TRUE(answersOpen(client)) << "a choice does not end the question";
        }
        // Gathers the buttons whose chosen mark is active, so that a mark left over from an
        // earlier choice shows up as a second entry.
        const std::vector<engine::GameObject*> chosen = [&] {
            std::vector<engine::GameObject*> shown;
            for (const auto& answer : screen(client)->QuestionAnswers)
                if (answer.selectedAnswerObj->activeSelf())
                    shown.push_back(&answer.answerBtn->gameObject());
            return shown;
        }();
        ASSERT_EQ(chosen.size(), 1u) << "one answer shows as chosen";
        EXPECT_EQ(chosen[0]->compareTag("true_answer"), c.choices.back());
        // The limit of 20 s covers the 15 s question and the 0.8 s before its outcome is sent.
        ASSERT_TRUE(runUntil([&] { return !outcomes(sentEvents(client)).empty(); }, 20));
        EXPECT_EQ(outcomes(sentEvents(client)), std::vector<int>{c.outcome});
        // The score is read a little after the event is sent, to give it time to reach the
        // player's row.
        runFor(0.5);
        EXPECT_EQ(rows(client)[0]->playerInfo.score, c.points);
    }
}

TEST_F(Rounds, NoTouchGivesAWrongOutcomeAndShowsTheWrongIndicator) {
    Client& client = addClient();
    startBotMatch(client);
    EXPECT_EQ(screen(client)->questionTimerTxt->text, "15 sec");
    // No answer is pressed, so only the running out of the clock can close the answers here.
    ASSERT_TRUE(runUntil([&] { return !answersOpen(client); }, 20));
    EXPECT_TRUE(shows(client, "wrongIndicator"));
    EXPECT_FALSE(shows(client, "rightIndicator"));
    EXPECT_EQ(screen(client)->questionTimerTxt->text, "00 sec");
    // The progress image fills as time passes: 0 before the first question, 1 when the time is up.
    EXPECT_FLOAT_EQ(screen(client)->QuestionProgress->fillAmount, 1);
    EXPECT_TRUE(outcomes(sentEvents(client)).empty()) << "the outcome waits 0.8 s";
    // 0.85 s is just past the 0.8 s delay, so the outcome has to be there by now, while the check
    // before it found none.
    runFor(0.85);
    EXPECT_EQ(outcomes(sentEvents(client)), std::vector<int>{kWrongAnswer});
    runFor(1);
    EXPECT_FALSE(shows(client, "wrongIndicator")) << "the indicator removed itself";
    EXPECT_EQ(rows(client)[0]->playerInfo.score, 0);
}

TEST_F(Rounds, BeforeTheFirstQuestionTheCardSaysReadyAndTheClockIsFull) {
    Client& client = addClient();
    enterMenu(client);
    ASSERT_TRUE(press(client, "playwatch"));
    // The screen pointer is null until the game scene has made its controller, so it may be
    // dereferenced only after this wait. The extra frame lets the screen set its first texts.
    ASSERT_TRUE(runUntil([&] { return screen(client) != nullptr; }, 30));
    frame();
    quiz::quiz_gameUIController& game = *screen(client);
    EXPECT_EQ(game.QuestionText->text, "Ready? Let's play!");
    EXPECT_TRUE(game.QuestionText->gameObject().activeSelf());
    EXPECT_EQ(game.questionTimerTxt->text, "15 sec");
    EXPECT_FLOAT_EQ(game.QuestionProgress->fillAmount, 0);
    ASSERT_TRUE(runUntil([&] { return answersOpen(client); }, 30));
    EXPECT_NE(game.QuestionText->text, "Ready? Let's play!");
}

TEST_F(Rounds, ASettledQuestionKeepsTheChoiceMarkedAndShowsTheRightAnswer) {
    Client& client = addClient();
    startBotMatch(client);
    ASSERT_TRUE(pressAnswer(client, false));
    // From here until the next question opens, the settled question stays on view with its marks,
    // and the checks below must fall in that gap.
    ASSERT_TRUE(runUntil([&] { return !answersOpen(client); }, 20));
    // Counting both marks catches a missing or doubled one, which the comparison of each answer
    // with its tag does not do for the chosen mark.
    std::size_t chosen = 0, right = 0;
    for (const quiz::QAnswer& answer : screen(client)->QuestionAnswers) {
        const bool isRight = answer.answerBtn->gameObject().compareTag("true_answer");
        EXPECT_EQ(answer.rightAnswerObj->activeSelf(), isRight);
        if (answer.selectedAnswerObj->activeSelf()) {
            ++chosen;
            EXPECT_FALSE(isRight) << "the wrong choice stays marked";
        }
        right += answer.rightAnswerObj->activeSelf() ? 1 : 0;
    }
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(right, 1u);
    // The answers opening again means the next question is up, and the same answer objects are
    // used for it, so old marks would still be visible on them.
    ASSERT_TRUE(runUntil([&] { return answersOpen(client); }, 5));
    for (const quiz::QAnswer& answer : screen(client)->QuestionAnswers) {
        EXPECT_FALSE(answer.rightAnswerObj->activeSelf()) << "the next question starts clean";
        EXPECT_FALSE(answer.selectedAnswerObj->activeSelf());
    }
}

TEST_F(Rounds, SixSecondsInTheBackgroundShortenTheQuestionBySixSeconds) {
    Client& client = addClient();
    startBotMatch(client);
    runFor(2);
    engine::App& app = client.app();
    quiz::quiz_gameUIController& game = *screen(client);
    // Both clocks are read at the same moment, so that the game time that passes during the test
    // can be told apart from the time away.
    const double before = game.timeLeft();
    const double playedBefore = app.time().time();
    {
        // The scope makes this client's app the current one for the call and ends with the block,
        // before the app is stepped.
        engine::App::Scope scope(app);
        app.setApplicationPaused(true);
    }
    app.step(6.0);  // one frame while away (its scaled step is clamped)
    {
        engine::App::Scope scope(app);
        app.setApplicationPaused(false);
    }
    frame();
    // The clamped step and the return frame still move the game clock a little. If they add 0.1 s,
    // the question must lose 6.1 s: the six seconds away plus the time played.
    const double played = app.time().time() - playedBefore;
    EXPECT_NEAR(before - game.timeLeft(), 6 + played, 1e-6);
    EXPECT_EQ(app.activeSceneName(), "quizGame") << "six seconds away keep the match";
}

// A window system may say "restored" with no "minimised" before it, and a question screen may
// be made while the app is away: neither is time away, and the question keeps its clock.
TEST_F(Rounds, AReturnWithNoGoingAwaySeenKeepsTheQuestionsClock) {
    Client& client = addClient();
    startBotMatch(client);
    runFor(2);
    engine::App& app = client.app();
    quiz::quiz_gameUIController& game = *screen(client);
    auto resume = [&] {
        engine::App::Scope scope(app);
        app.setApplicationPaused(false);
    };
    const double before = game.timeLeft();
    resume();  // the app was never away
    frame();
    // Only the one frame's own step may be missing from the clock; any time counted as away would
    // make the difference larger.
    EXPECT_NEAR(before - game.timeLeft(), app.time().deltaTime(), 1e-6);
    {
        engine::App::Scope scope(app);
        app.setApplicationPaused(true);
        // -1 stands for no recorded going away, so the return that follows has no start from which
        // to measure an absence.
        game.lastMinimize = -1;  // as for a screen made while the app was away
    }
    // Read after the pause and before the return, so that the comparison covers just the return
    // and one frame.
    const double left = game.timeLeft();
    resume();
    frame();
    EXPECT_NEAR(left - game.timeLeft(), app.time().deltaTime(), 1e-6);
    EXPECT_EQ(app.activeSceneName(), "quizGame");
}

TEST_F(Rounds, ARightAnswerFromASenderOfNeitherPanelChangesNoScore) {
    Client& client = addClient();
    startBotMatch(client);
    {
        engine::App::Scope scope(client.app());
        // The sender's name matches neither row, and both rows are checked because a fallback to
        // one of them would give points to the wrong player.
        screen(client)->AddScore("someone-else");
    }
    EXPECT_EQ(rows(client)[0]->playerInfo.score, 0);
    EXPECT_EQ(rows(client)[1]->playerInfo.score, 0);
}

TEST_F(Rounds, OfflineTheOutcomeShowsTheNetworkAlertAndTheMatchStaysOnItsQuestion) {
    Client& client = addClient();
    startBotMatch(client);
    ASSERT_TRUE(pressAnswer(client, true));
    // The network goes after the right answer is chosen, so the choice itself is valid and the
    // missing score comes from being offline.
    client.device().network = engine::Reachability::NotReachable;
    // 17 s is beyond the 15 s question and its 0.8 s delay, so an outcome or a next question would
    // have shown by now.
    runFor(17);
    const auto* alert = inst<match::quiz_alertUI>(client);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->exitStatus, "Network Error");
    EXPECT_TRUE(outcomes(sentEvents(client)).empty());
    // The index is already 1 while the first question is shown, in step with the label "1 / 4";
    // moving on would make it 2.
    EXPECT_EQ(supply(client)->questionIndex, 1);
    EXPECT_EQ(screen(client)->questionNumberTxt->text, "1 / 4");
    EXPECT_EQ(rows(client)[0]->playerInfo.score, 0);
    EXPECT_EQ(rows(client)[1]->playerInfo.score, 0) << "no draw for the bot either";
}

TEST_F(Rounds, NoOutcomeIsShownOrRaisedWhenTheResultScreenIsAlreadyOpen) {
    Client& client = addClient();
    startBotMatch(client);
    ASSERT_TRUE(pressAnswer(client, true));
    {
        engine::App::Scope scope(client.app());
        // The result opens while the question is still running with a right answer chosen, so the
        // clock runs out behind the result screen and must have no effect there.
        ASSERT_TRUE(screen(client)->openResultScreen());
    }
    runFor(17);
    EXPECT_FALSE(shows(client, "rightIndicator"));
    EXPECT_TRUE(outcomes(sentEvents(client)).empty());
    EXPECT_EQ(rows(client)[0]->playerInfo.score, 0);
}

TEST_F(Rounds, ThePracticeHintFreezesTheQuestionThenAsksForAnAnswer) {
    Client& client = addClient();
    enterMenu(client);
    ASSERT_TRUE(press(client, "tutorial"));
    ASSERT_TRUE(runUntil([&] {
        auto* guide = inst<match::quiz_tutorialUI>(client);
        return guide && guide->animatePanel->activeSelf();
    }));
    // One more frame lets the hint stop the game's time after its panel appears.
    frame();
    EXPECT_EQ(client.app().timeScale(), 0);
    const double frozen = screen(client)->timeLeft();
    runFor(2);
    // An exact comparison is right here: with a time scale of 0 the question's clock must not move
    // at all during these two seconds.
    EXPECT_EQ(screen(client)->timeLeft(), frozen);
    // The test presses nothing, so the hint has to end by itself and set the time scale back to 1.
    ASSERT_TRUE(runUntil([&] { return client.app().timeScale() == 1; }, 5));
    EXPECT_FALSE(inst<match::quiz_tutorialUI>(client)->animatePanel->activeSelf());
    ASSERT_FALSE(client.toasts().empty());
    EXPECT_EQ(client.toasts().back(), "Choose Answer!");
    EXPECT_TRUE(answersOpen(client));
}

TEST_F(Rounds, TheBackKeyAsksBeforeLeavingAMatchOrThePractice) {
    // The second round needs its own login because the first client stays in the session, still in
    // its match.
    for (const bool practice : {false, true}) {
        SCOPED_TRACE(practice);
        Client& client = addClient(practice ? "sim-2" : "sim-1");
        if (practice) {
            startPractice(client);
        } else {
            startBotMatch(client);
        }
        {
            engine::App::Scope scope(client.app());
            engine::input(client.app()).keyDown(engine::Key::Escape);
        }
        // Two frames of a sixtieth of a second give the game time to see the key and open the
        // alert.
        runFor(2.0 / 60);
        const auto* alert = inst<match::quiz_alertUI>(client);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->exitStatus, practice ? "practice" : "livegame");
    }
}

}  // namespace
}  // namespace quiztest
