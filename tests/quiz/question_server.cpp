/*
 * Answers HTTP requests on loopback with a status and body that the test can change while clients
 * run. The constructor opens the socket and then starts a thread, which loops in serve() and
 * passes each accepted connection to reply(). The mutex guards what the test and that thread
 * share, apart from the atomic stop flag and request count.
 */
#include "tests/quiz/question_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace quiztest {

QuestionServer::QuestionServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so getsockname has to read back the real one for
    // baseUrl().
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

QuestionServer::~QuestionServer() {
    // serve() notices the flag within about 20 ms, its poll timeout; the join keeps the socket
    // open until then.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string QuestionServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void QuestionServer::answer(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

void QuestionServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        reply(connection);
        ::close(connection);
    }
}

void QuestionServer::reply(int connection) {
    std::string request;
    char chunk[4096];
    // A request may arrive in pieces, so read on until the blank line that ends its headers.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    int status = 404;
    std::string body = "not found";
    const std::string_view asked = "GET /quiz/getQuestion";
    // The path must end in a space or '?', so "/quiz/getQuestions" gets the 404. The index is in
    // range because the blank line comes after the prefix.
    if (request.rfind(asked, 0) == 0 &&
        std::string(" ?").find(request[asked.size()]) != std::string::npos) {
        std::lock_guard<std::mutex> lock(mutex_);
        lastTarget_ = request.substr(4, request.find(' ', 4) - 4);
        status = status_;
        body = body_;
        ++requests_;
    }
    const std::string response = "HTTP/1.1 " + std::to_string(status) +
                                 " Reply\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
    ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
}

std::string QuestionServer::lastTarget() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastTarget_;
}

std::string questionReply(int count, const std::string& idPrefix) {
    // An explicit array makes a count of 0 give "[]" and not null.
    nlohmann::json data = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        data.push_back(
            {{"_id", idPrefix + n},
             {"lvl", 1 + i % 3},
             {"que", "Question " + idPrefix + n + "?"},
             {"ans", "B"},
             {"option", {{"A", "a" + n}, {"B", "b" + n}, {"C", "c" + n}, {"D", "d" + n}}}});
    }
    return nlohmann::json{{"code", 200}, {"status", "success"}, {"message", ""}, {"data", data}}
        .dump();
}

}  // namespace quiztest
