#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "services/form/form.h"
#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

// A raw connection from a loopback address of its own (all of 127/8 reaches the server),
// so it counts against another source than the test's normal client.
class RawClient {
public:
    RawClient(const char* from, int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in local{AF_INET, 0, {inet_addr(from)}, {}};
        sockaddr_in server{
            AF_INET, htons(static_cast<uint16_t>(port)), {inet_addr("127.0.0.1")}, {}};
        timeval patience{10, 0};  // only a safety net: a test that passes never waits this long
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        connected_ = bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The server has closed the connection, or closes it within `waitMs`.
    bool closedWithin(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char byte;
        const ssize_t got = recv(fd_, &byte, 1, MSG_PEEK);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }
    // What the server sends next (empty once it has closed).
    std::string receive() {
        char bytes[16384];
        const ssize_t got = recv(fd_, bytes, sizeof bytes, 0);
        return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
    }
    // Blocks until the server closes the connection (true) or sends something (false).
    // Closing on unread bytes resets the connection, which counts as closed too.
    bool waitForClose() {
        char byte;
        const ssize_t got = recv(fd_, &byte, 1, 0);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(HttpFront, OneSourceCannotHoldMoreThanItsShareOfConnections) {
    ServerOptions options;
    options.maxConnectionsPerAddress = 100;
    ServicesFixture services(options);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 130; ++i) {
        slow.push_back(std::make_unique<RawClient>("127.0.0.2", services.port()));
        ASSERT_TRUE(slow.back()->connected()) << i;
        slow.back()->send("G");
    }
    // Served at once while all 130 sit there; its accept also comes after theirs.
    EXPECT_EQ(services.post("getListing", {{"page", "1"}})["status"], "success");
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(slow[i]->closedWithin(0)) << i;
    for (int i = 100; i < 130; ++i) EXPECT_TRUE(slow[i]->waitForClose()) << i;
    // Another source is not charged for them.
    RawClient other("127.0.0.3", services.port());
    EXPECT_TRUE(other.send("GET /quiz/getQuestion HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_FALSE(other.waitForClose()) << "answered";
}

TEST(HttpFront, WithAllConnectionsHeldIdleANewcomerIsServedInPlaceOfTheOldestOfTheFullest) {
    ServerOptions options;
    options.maxConnections = 8;
    ServicesFixture services(options);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3",
                             "127.0.0.2", "127.0.0.3", "127.0.0.2"}) {
        idle.push_back(std::make_unique<RawClient>(from, services.port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    RawClient newcomer("127.0.0.4", services.port());
    EXPECT_TRUE(newcomer.send("GET /quiz/getQuestion HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_FALSE(newcomer.waitForClose()) << "answered";
    EXPECT_TRUE(idle[0]->waitForClose()) << "the first of 127.0.0.2, which holds five";
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->closedWithin(0)) << i;
}

TEST(HttpFront, OneAddressTakesTicketsAtItsRateWhateverUserCodesItNames) {
    ServerOptions options;
    options.ticketsPerMinutePerAddress = 3;
    ServicesFixture services(options);
    const std::string game = std::to_string(services.createGame(3600, 5));
    auto press = [&](const std::string& user) {
        return services.post("generateTicket", {{"game_id", game}, {"user_code", user}});
    };
    for (const char* user : {"a", "b", "c"}) successData(press(user));
    const json refused = press("d");
    EXPECT_EQ(refused["status"], "failure");
    EXPECT_EQ(refused["code"], 429);
    EXPECT_EQ(refused["message"],
              "Too many tickets from your network, please try again in a minute");
    EXPECT_EQ(refused["data"], json::object());
    EXPECT_TRUE(successData(services.post(
        "getUserTicket", {{"game_id", game}, {"user_code", "d"}}))["content"]["tickets"]
                    .empty());
    // Another address is not charged for them.
    RawClient other("127.0.0.3", services.port());
    const std::string body = "game_id=" + game + "&user_code=e";
    ASSERT_TRUE(
        other.send("POST /tambola_gamma/api/v1/generateTicket HTTP/1.1\r\nHost: x\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_NE(other.receive().find("\"status\":\"success\""), std::string::npos);
    // A minute refills the rate evenly: one ticket every 20 s.
    services.advance(20);
    successData(press("d"));
    EXPECT_EQ(press("f")["code"], 429);
}

TEST(HttpFront, ARequestTricklingInIsCutOffAtItsDeadline) {
    ServerOptions options;
    options.maxConnectionsPerAddress = 2;
    ServicesFixture services(options);
    RawClient idle("127.0.0.2", services.port());
    RawClient trickle("127.0.0.2", services.port());
    // Refused as the third: the two before it were accepted, their deadlines running.
    EXPECT_TRUE(RawClient("127.0.0.2", services.port()).waitForClose());
    ASSERT_TRUE(trickle.send("POST /tambola_gamma/api/v1/getListing HTTP/1.1\r\nX-Pad: "));
    // A byte every 3 s keeps any per-read timeout happy; the whole request's 10 s not.
    for (int second = 3; second <= 9; second += 3) {
        services.advance(3);
        ASSERT_TRUE(trickle.send("a")) << "cut off after " << second << " s";
    }
    services.advance(3);
    EXPECT_TRUE(trickle.waitForClose()) << "the server never cut the slow request off";
    EXPECT_TRUE(idle.waitForClose()) << "a connection that never sends is closed too";
    EXPECT_EQ(services.post("getListing", {{"page", "1"}})["status"], "success");
}

TEST(HttpFront, FormsAreReadAsTheyAreSentAndMalformedOnesRefused) {
    struct Case {
        const char* query;
        const char* type;
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields;  // empty: refused
    };
    const std::string part = "--b\r\nContent-Disposition: form-data; name=\"page\"\r\n\r\n2\r\n";
    const Case cases[] = {
        {"",
         "application/x-www-form-urlencoded",
         "a=1&b=x+y%21&c&=&d=%zz&e=%4",
         {{"a", "1"}, {"b", "x y!"}, {"c", ""}, {"", ""}, {"d", "%zz"}, {"e", "%4"}}},
        {"page=1",
         "Application/X-WWW-Form-Urlencoded; charset=UTF-8",
         "page=2",
         {{"page", "1"}, {"page", "2"}}},
        {"page=1", "text/plain", "page=2", {{"page", "1"}}},
        {"", "multipart/form-data; boundary=\"b\"", part + "--b--\r\n", {{"page", "2"}}},
        {"", "multipart/form-data; boundary=b", "preamble\r\n" + part + "--b--", {{"page", "2"}}},
        {"", "multipart/form-data", part + "--b--", {}},
        {"", "multipart/form-data; boundary=b", part, {}},
        {"", "multipart/form-data; boundary=b", "--b\r\nX: y\r\n\r\nv\r\n--b--", {}},
    };
    for (const Case& c : cases) {
        auto form = Form::parse(c.query, c.type, c.body);
        if (c.fields.empty()) {
            ASSERT_FALSE(form) << c.type << " " << c.body;
            EXPECT_EQ(form.failure().code, 400);
            continue;
        }
        ASSERT_TRUE(form) << c.type << " " << c.body;
        EXPECT_EQ(form->fields(), c.fields) << c.type << " " << c.body;
    }
}

// Tickets are taken on the database's writer and answered from there: a server stopped
// while some are on their way waits for them, and every ticket it granted is stored.
TEST(HttpFront, StoppingWhileTicketsAreTakenLosesNoneItGranted) {
    TempDir dir;
    std::unique_ptr<TambolaService> tambola = openTambola(dir, 5);
    auto bank = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(bank);
    auto game = tambola->createGame({"Stop", kStartTime + 3600, 100, 1, 1, "thumb_1.png"});
    ASSERT_TRUE(game);
    HttpOptions options;
    options.ticketsPerMinutePerAddress = 0;  // every presser shares one address
    auto server = std::make_unique<HttpServer>(*bank, *tambola, options);
    auto port = server->start();
    ASSERT_TRUE(port);

    constexpr int kPressers = 16;
    std::vector<std::vector<std::string>> granted(kPressers);  // users, each one ticket
    std::latch firstGranted(kPressers);
    std::vector<std::thread> pressers;
    for (int p = 0; p < kPressers; ++p)
        pressers.emplace_back([&, p] {
            httplib::Client client("127.0.0.1", *port);
            for (int press = 0;; ++press) {
                const std::string user =
                    "presser-" + std::to_string(p) + "-" + std::to_string(press);
                const httplib::Params form = {{"game_id", std::to_string(*game)},
                                              {"user_code", user}};
                auto res = client.Post("/tambola_gamma/api/v1/generateTicket", form);
                if (!res || res->body.find("\"status\":\"success\"") == std::string::npos) break;
                granted[p].push_back(user);
                if (press == 0) firstGranted.count_down();
            }
        });
    firstGranted.wait();
    server->stop();
    server.reset();  // closes the connections whose replies went nowhere
    for (auto& presser : pressers) presser.join();
    for (const auto& users : granted)
        for (const std::string& user : users) {
            auto held = tambola->getUserTicket(*game, user);
            ASSERT_TRUE(held);
            EXPECT_EQ(json::parse(*held)["content"]["tickets"].size(), 1u) << user;
        }
}

}  // namespace
}  // namespace arcade::services::test
