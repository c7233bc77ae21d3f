// The question supply: the practice set, the online list and its fetches, the step to the
// next question and the end of the list.
#include <chrono>

#include "engine/net/http.h"
#include "shell/launch/launch.h"
#include "tests/quiz/fixture.h"

namespace quiztest {
namespace {

using Supply = QuizTest;

// The question ids the client's screen shows, in order, until the result is declared.
std::vector<std::string> playThrough(QuizTest& test, Client& client,
                                     std::vector<std::string>* numbers = nullptr) {
    std::vector<std::string> shown;
    std::string last;
    // The condition doubles as a sampler: while waiting, it looks at the screen and records a
    // question whenever the text changes. Two neighbouring questions with the same text would
    // count as one, so the served texts must differ.
    test.runUntil(
        [&] {
            quiz::quiz_gameUIController* game = test.screen(client);
            quiz::quiz_questionController* supply = test.supply(client);
            // The screen and the supply may not exist yet while scenes load, so both are tested
            // before use.
            if (game && supply && game->QuestionText && game->QuestionText->text != last) {
                last = game->QuestionText->text;
                for (const quiz::APIQuestion& question : supply->getQuestions()) {
                    // A text that belongs to no question, such as the "Ready?" card, updates last
                    // but adds no id.
                    if (question.que != last) continue;
                    shown.push_back(question._id);
                    if (numbers) numbers->push_back(game->questionNumberTxt->text);
                }
            }
            return test.resultDeclared(client);
        },
        400);
    return shown;
}

TEST_F(Supply, PracticePlaysTheThreeBuiltInQuestionsWhateverTheOnlineList) {
    // Six online questions with another id prefix make a mix-up visible: the practice must still
    // show the ids 1 to 3 and count to 3.
    questions_.answer(200, questionReply(6, "online"));
    Client& client = addClient();
    enterMenu(client);
    ASSERT_EQ(supply(client)->_apiQuestionLists.size(), 6u);
    const quiz::APIQuestion& first = supply(client)->_totorialQuestionLists.at(0);
    EXPECT_EQ(first.lvl, 1);
    EXPECT_EQ(first.que, "Which team has won most consecutive ODI matches?");
    EXPECT_EQ(first.option.D, "Australia");
    EXPECT_EQ(first.ans, "D");

    ASSERT_TRUE(press(client, "tutorial"));
    std::vector<std::string> numbers;
    EXPECT_EQ(playThrough(*this, client, &numbers), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1 / 3", "2 / 3", "3 / 3"}));
    EXPECT_TRUE(sentEvents(client).empty()) << "practice sends nothing";
    const auto* overlay = inst<match::quiz_preloader>(client);
    // Either no overlay at all or a hidden one passes.
    EXPECT_FALSE(overlay && overlay->isShown()) << "both results are in: nothing to wait for";
}

TEST_F(Supply, AServedArrayOfNGivesNQuestionsInTheServedOrderNumberedOneToN) {
    for (const int count : {1, 7}) {
        SCOPED_TRACE(count);
        // Each round has its own prefix, so ids from the other round's list could not pass. For a
        // count of 7 the ids run from "n7-1" to "n7-7" and the labels from "1 / 7" to "7 / 7".
        const std::string prefix = "n" + std::to_string(count) + "-";
        // The reply is set before the client exists, so that its very first fetch already gets
        // this list.
        questions_.answer(200, questionReply(count, prefix));
        Client& client = addClient("sim-" + std::to_string(count));
        startBotMatch(client);
        std::vector<std::string> numbers;
        const std::vector<std::string> shown = playThrough(*this, client, &numbers);
        std::vector<std::string> served, labels;
        for (int i = 1; i <= count; ++i) {
            served.push_back(prefix + std::to_string(i));
            labels.push_back(std::to_string(i) + " / " + std::to_string(count));
        }
        EXPECT_EQ(shown, served);
        EXPECT_EQ(numbers, labels);
        // The index ends equal to the count: it has moved once for each question and not past the
        // last.
        EXPECT_EQ(supply(client)->questionIndex, count);
    }
}

TEST_F(Supply, AFailedFetchKeepsTheListASucceedingOneReplacesItAnUnreadableOneEmptiesIt) {
    questions_.answer(200, questionReply(3, "a"));
    Client& client = addClient();
    enterMenu(client);
    // Reads the stored online list afresh at each call, so the same helper serves before and after
    // every fetch.
    auto ids = [&] {
        std::vector<std::string> found;
        for (const auto& question : supply(client)->_apiQuestionLists)
            found.push_back(question._id);
        return found;
    };
    ASSERT_EQ(ids(), (std::vector<std::string>{"a1", "a2", "a3"}));

    // An error status must leave the three old questions in place and only add a line to the log.
    questions_.answer(500, "server fault");
    fetchAgain(client);
    EXPECT_EQ(ids(), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_TRUE(client.app().log().contains("Error While Sending: "));

    questions_.answer(200, questionReply(2, "b"));
    fetchAgain(client);
    EXPECT_EQ(ids(), (std::vector<std::string>{"b1", "b2"}));

    // Three ways to be unreadable: text that is not JSON, a "data" that is an object and not an
    // array, and a bare array with no "data" at all.
    for (const char* unreadable : {"not json", R"({"data":{"_id":"x"}})", "[]"}) {
        SCOPED_TRACE(unreadable);
        // Fills the list again before each bad reply. Without this the second and third rounds
        // would start from an empty list and prove nothing.
        questions_.answer(200, questionReply(2, "c"));
        fetchAgain(client);
        questions_.answer(200, unreadable);
        fetchAgain(client);
        EXPECT_TRUE(ids().empty());
    }
}

TEST_F(Supply, WithoutQuestionsTheMenuStartsNoMatchSaysTheyAreLoadingAndAsksAgain) {
    // This reply is well formed but its list is empty, so the fetch succeeds and there is still
    // nothing to play.
    questions_.answer(200, questionReply(0));
    Client& client = addClient();
    enterMenu(client);
    for (const char* mode : {"playwatch", "private"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(press(client, mode));
        // A second gives a wrongly started match time to enter a room before the checks look for
        // one.
        runFor(1);
        EXPECT_FALSE(client.link().inRoom());
        EXPECT_FALSE(inst<match::quiz_privateUI>(client));
        ASSERT_FALSE(client.toasts().empty());
        EXPECT_EQ(client.toasts().back(), "Questions are loading..");
    }
    // Each such press asks the service again, so a list served later is not waited for in vain.
    questions_.answer(200, questionReply(3));
    // Only this press can bring in the new list, because the test starts no fetch of its own here.
    ASSERT_TRUE(press(client, "playwatch"));
    ASSERT_TRUE(runUntil([&] { return supply(client)->getQuestions().size() == 3; }));
}

TEST_F(Supply, TheControllerLivesAcrossTheQuizScenesAndStartsUpOnce) {
    Client& client = addClient();
    enterMenu(client);
    // The address is kept so that the later checks prove it is the same object and not a new one
    // with equal contents.
    quiz::quiz_questionController* first = supply(client);
    ASSERT_TRUE(press(client, "tutorial"));
    ASSERT_TRUE(runUntil([&] { return client.app().activeSceneName() == "quizTutorial"; }));
    EXPECT_EQ(supply(client), first);
    engine::App& app = client.app();
    app.loadScene("quizMenu");
    ASSERT_TRUE(runUntil([&] { return app.activeSceneName() == "quizMenu"; }));
    // Leaves time after the return to the menu for a repeated start-up to log another fetch, which
    // would raise the count above 2.
    runFor(2);
    EXPECT_EQ(supply(client), first);
    EXPECT_EQ(app.log().count("Question Fetch"), 2u) << "its own start-up, then the menu's";
}

TEST_F(Supply, NextAfterTheLastQuestionRaisesFinishGameAgainAndChangesNothingElse) {
    // With a single question the list ends after one round, so Next() below is called at its end.
    questions_.answer(200, questionReply(1));
    Client& client = addClient();
    startBotMatch(client);
    ASSERT_TRUE(runUntil([&] { return resultDeclared(client); }, 40));
    // Lets the scores and the payment settle before they are noted; a late change would otherwise
    // look like an effect of Next().
    runFor(3);
    const auto finishes = [&] {
        const auto& sent = sentEvents(client);
        // Code 3 is the finish event, which outcomes 1 and 2 are not part of.
        return std::count(sent.begin(), sent.end(), 3);
    };
    ASSERT_EQ(finishes(), 1);
    const std::vector<double> scores{rows(client)[0]->playerInfo.score,
                                     rows(client)[1]->playerInfo.score};
    const int coins = client.coins();
    {
        engine::App::Scope scope(client.app());
        // Called directly on the finished match: the finish count must go from 1 to 2 while the
        // index stays at 1.
        screen(client)->Next();
    }
    runFor(1);
    EXPECT_EQ(finishes(), 2);
    EXPECT_EQ(supply(client)->questionIndex, 1);
    EXPECT_EQ(rows(client)[0]->playerInfo.score, scores[0]);
    EXPECT_EQ(rows(client)[1]->playerInfo.score, scores[1]);
    EXPECT_EQ(client.coins(), coins) << "paid once";
}

TEST_F(Supply, BothPlayersOfAMatchPlayTheListServedAsTheirMatchBegins) {
    // Three lists with different prefixes show which fetch a question came from: "x" for the first
    // menu, "y" for the second, and "z" only for fetches made once both menus are done.
    questions_.answer(200, questionReply(3, "x"));
    Client& a = addClient("sim-1");
    enterMenu(a);
    questions_.answer(200, questionReply(3, "y"));
    Client& b = addClient("sim-2");
    enterMenu(b);
    questions_.answer(200, questionReply(3, "z"));
    ASSERT_TRUE(press(a, "playwatch"));
    // The first client must be in its room before the second presses, so that the second can join
    // it and not open another.
    ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
    ASSERT_TRUE(press(b, "playwatch"));
    ASSERT_TRUE(runUntil([&] {
        return a.app().activeSceneName() == "quizGame" && b.app().activeSceneName() == "quizGame";
    }));
    for (Client* client : {&a, &b}) {
        // The reply takes real time while frames advance simulated time, so running frames alone
        // could use up the countdown before the list arrives. Each round waits for up to 10 ms and
        // then runs a frame; 300 rounds bound the wait at about 3 s.
        for (int i = 0; i < 300 && client->app().log().count("Question Request Complete") < 2;
             ++i) {
            engine::net::httpClient(client->app()).wait(std::chrono::milliseconds(10));
            frame();
        }
    }
    ASSERT_TRUE(runUntil([&] { return answersOpen(a) && answersOpen(b); }, 10));
    for (Client* client : {&a, &b}) {
        SCOPED_TRACE(client->login());
        EXPECT_EQ(supply(*client)->_apiQuestionLists.at(0)._id, "z1");
        EXPECT_EQ(screen(*client)->QuestionText->text, "Question z1?");
    }
}

TEST_F(Supply, AListArrivingDuringAMatchLeavesItsQuestionsAlone) {
    questions_.answer(200, questionReply(3, "a"));
    Client& client = addClient();
    startBotMatch(client);
    questions_.answer(200, questionReply(5, "b"));
    // The service now has five questions, but the running match must keep its three, in both the
    // stored list and the label.
    fetchAgain(client);
    EXPECT_EQ(supply(client)->_apiQuestionLists.size(), 3u);
    EXPECT_EQ(screen(client)->questionNumberTxt->text, "1 / 3");
    ASSERT_TRUE(runUntil([&] { return resultDeclared(client); }, 120));
    // Once the result is declared a fetch may replace the list again, so the five questions come
    // in.
    fetchAgain(client);  // the next match's
    EXPECT_EQ(supply(client)->_apiQuestionLists.size(), 5u);
}

TEST_F(Supply, TheListIsAskedForInTheModulesLanguage) {
    Client& client = addClient();
    enterMenu(client);
    EXPECT_EQ(questions_.lastTarget(), "/quiz/getQuestion?lang=en");
    {
        engine::App::Scope scope(client.app());
        // Changing the language needs no new client; the next fetch must already carry it in its
        // query.
        shell::game_utility::Inst->onLanguageChange("hi");
    }
    fetchAgain(client);
    EXPECT_EQ(questions_.lastTarget(), "/quiz/getQuestion?lang=hi");
}

}  // namespace
}  // namespace quiztest
