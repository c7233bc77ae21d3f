// A question service whose answers the test sets: every GET of "/quiz/getQuestion" on a
// loopback port gets the current status and body. One request per connection, on a thread of
// its own.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace quiztest {

class QuestionServer {
public:
    QuestionServer();  // listening on a free loopback port
    ~QuestionServer();
    QuestionServer(const QuestionServer&) = delete;
    QuestionServer& operator=(const QuestionServer&) = delete;

    // The base address the module is given ("http://127.0.0.1:P/"); questions are under "quiz/".
    std::string baseUrl() const;
    void answer(int status, std::string body);
    int requests() const { return requests_; }
    // The path and query of the last question request ("/quiz/getQuestion?lang=hi").
    std::string lastTarget() const;

private:
    void serve();
    void reply(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_ = R"({"data":[]})";
    std::string lastTarget_;
    std::thread thread_;
};

// A reply of the service's form with `count` questions "q1" ... whose right answer is "B".
std::string questionReply(int count, const std::string& idPrefix = "q");

}  // namespace quiztest
