// The quiz's tests: headless clients with Mindvale's real scenes, against a real relay and a
// question service whose answers the test sets, both on loopback and started by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "games/quiz/quiz.h"
#include "relay/server/server.h"
#include "sim/runner/session.h"
#include "tests/quiz/question_server.h"

namespace quiztest {

using sim::Client;

class QuizTest : public ::testing::Test {
public:
    QuizTest();
    ~QuizTest() override;

    Client& addClient(const std::string& login = "sim-1", int coins = 1000);
    // Opens the quiz's menu and waits until the question list of the first fetch is in.
    void enterMenu(Client& client);
    // Starts a fetch as the menu does and waits for its end.
    void fetchAgain(Client& client);
    // From the menu into a match against the bot, up to the first question's answers.
    void startBotMatch(Client& client);
    // From the menu into the practice match, up to the first question's answers.
    void startPractice(Client& client);

    bool runUntil(const std::function<bool()>& done, double seconds = 60) {
        return session_->runUntil(done, seconds);
    }
    void runFor(double seconds) { session_->runFor(seconds); }
    void frame() { session_->frame(); }
    bool press(Client& client, const std::string& button);
    // Presses the right answer of the question shown, or a wrong one.
    bool pressAnswer(Client& client, bool right);

    template <class T>
    T* inst(Client& client) {
        engine::App::Scope scope(client.app());
        return T::Inst.get();
    }
    quiz::quiz_gameUIController* screen(Client& client);
    quiz::quiz_questionController* supply(Client& client);
    std::vector<match::quiz_qPlayer*> rows(Client& client);
    // Texts of named objects on the screen (active ones only); empty when absent.
    std::string textOf(Client& client, const std::string& object);
    bool shows(Client& client, const std::string& object);
    bool answersOpen(Client& client);
    bool resultDeclared(Client& client);
    // The codes of the match events this client sent, in order.
    const std::vector<int>& sentEvents(Client& client);

protected:
    relay::Server relay_;
    QuestionServer questions_;
    std::unique_ptr<sim::Session> session_;

private:
    struct Sent;
    std::vector<std::unique_ptr<Sent>> sent_;
};

}  // namespace quiztest
