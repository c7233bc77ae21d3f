// The real arcade-services program on a loopback port, spoken to with raw bytes: the HTTP
// cases of RFC 9110 and 9112 a client or a proxy in front relies on, and draws that two
// servers started alike never share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/services/fixture.h"
#include "tests/support/ports.h"
#include "tests/support/program.h"

namespace arcade::services::test {
namespace {

// arcade-services with a data folder of its own; no voices are recorded.
class ServicesProcess {
public:
    explicit ServicesProcess(std::vector<std::string> extra = {}) {
        port_ = testsupport::unusedLoopbackPort();
        std::vector<std::string> argv = {
            ARCADE_SERVICES_PROGRAM, "--port",         std::to_string(port_), "--data",
            data_.path().string(),   "--voice-script", "/bin/false"};
        // The database is created by this call on its first use, so it exists before the program
        // is started with its name.
        if (onPostgresql()) argv.insert(argv.end(), {"--db", data_.database()});
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The program's output goes to a log inside the temp folder, where logged() can count a
        // text later.
        program_ =
            std::make_unique<testsupport::Program>(argv, data_.path() / "log", "listening on");
    }
    bool ready() const { return program_->ready(); }
    int port() const { return port_; }
    int logged(std::string_view text) const { return program_->logged(text); }

private:
    // Members are destroyed in reverse order, so program_ goes before the folder that holds its
    // data and log. Keep data_ first.
    TempDir data_;
    int port_ = 0;
    std::unique_ptr<testsupport::Program> program_;
};

// A status of 0 means that no complete head came before the connection ended or timed out. A
// filled head with an empty body can also mean that the body was cut short.
struct Response {
    int status = 0;
    std::string head;  // status line and header lines, CRLF after each
    std::string body;
};

// One connection spoken to byte by byte.
class Connection {
public:
    explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in server{
            AF_INET, htons(static_cast<uint16_t>(port)), {inet_addr("127.0.0.1")}, {}};
        timeval patience{10, 0};  // only a safety net: a test that passes never waits this long
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~Connection() { close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result instead of a
        // SIGPIPE that would end the test program. A partial write counts as a failure too.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // The next response; a HEAD's has no body whatever its Content-Length says.
    Response read(bool head = false) {
        Response response;
        size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return response;
        // The cut keeps the CRLF of the last header line and drops only the blank line's. Both
        // contentLength and carries look for a line with CRLF on either side, so without it they
        // would miss the last header.
        response.head = pending_.substr(0, end + 2);
        pending_.erase(0, end + 4);
        // "HTTP/1.1 " is nine characters long, so the three digits of the status start at offset
        // 9.
        response.status = std::stoi(response.head.substr(9, 3));
        const size_t length = head ? 0 : contentLength(response.head);
        while (pending_.size() < length)
            if (!fill()) return response;
        response.body = pending_.substr(0, length);
        // Bytes beyond this body stay in pending_ for the next read. That is how a second,
        // unwanted reply is noticed.
        pending_.erase(0, length);
        return response;
    }

    // Nothing more comes: the server closed the connection (a reset counts too).
    bool closedAfterwards() { return pending_.empty() && !fill(); }

private:
    // The header name is matched in any case. A reply without the header counts as having no body,
    // so any body bytes it did send would stay in pending_.
    static size_t contentLength(const std::string& head) {
        std::smatch found;
        if (!std::regex_search(head, found,
                               std::regex("\r\nContent-Length: *([0-9]+)\r\n", std::regex::icase)))
            return 0;
        return std::stoul(found[1]);
    }
    bool fill() {
        char bytes[16384];
        const ssize_t got = recv(fd_, bytes, sizeof bytes, 0);
        // Zero is an orderly close and a negative result an error, which includes the 10 s receive
        // timeout; callers see all of them as no more data.
        if (got <= 0) return false;
        pending_.append(bytes, static_cast<size_t>(got));
        return true;
    }

    int fd_;
    bool connected_ = false;
    std::string pending_;
};

// Matches a whole header line, so "Allow: GET" would not be found in "Allow: GET, HEAD". Letter
// case counts, and the status line can never match because no CRLF precedes it.
bool carries(const Response& response, const std::string& line) {
    return response.head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Serves both as the request hidden behind a bad Transfer-Encoding and as the probe that shows a
// connection is still in step.
const std::string kQuestions = "GET /quiz/getQuestion HTTP/1.1\r\nHost: h\r\n\r\n";
const std::string kApi = "/tambola_gamma/api/v1/";
const std::string kBanner = "/tambola_gamma/media/pictures/banner.png";

TEST(ServicesProcess, AnswersTheHttpCasesOfTheRfcs) {
    ServicesProcess services;
    ASSERT_TRUE(services.ready());
    // The length comes from the picture on disk, so replacing the file needs no change here. GET
    // and HEAD must both announce it.
    const std::string bannerBytes =
        "Content-Length: " +
        std::to_string(std::filesystem::file_size(ARCADE_TEST_PICTURES "/banner.png"));
    const std::string listing = "POST " + kApi + "getListing HTTP/1.1\r\nHost: h\r\n";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    auto transferEncoding = [&](const std::string& codings) {
        // A request hidden in what is no body: a second reply would mean it was answered.
        return listing + "Transfer-Encoding: " + codings + "\r\n\r\n" + kQuestions;
    };
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::vector<std::string> lines;  // header lines the reply carries
        bool head = false;               // a HEAD request: no body comes
        bool closes = false;             // the server closes the connection after it
    };
    // In the chunked case the 6 is the size of "page=1" and the 0 ends the body. If the server
    // stopped reading at the wrong byte, the follow-up request on the same connection would fail.
    const Case cases[] = {
        {"chunked, then another coding",
         transferEncoding("chunked, identity"),
         400,
         {},
         false,
         true},
        {"a coding named like chunked", transferEncoding("xchunked"), 400, {}, false, true},
        {"a coding without chunked", transferEncoding("gzip"), 400, {}, false, true},
        {"a chunked body",
         listing + form + "Transfer-Encoding: chunked\r\n\r\n6\r\npage=1\r\n0\r\n\r\n",
         200,
         {"Content-Type: application/json"}},
        {"HEAD on an API path",
         "HEAD " + kApi + "getListing HTTP/1.1\r\nHost: h\r\n\r\n",
         405,
         {"Allow: POST"},
         true},
        {"HEAD on a picture",
         "HEAD " + kBanner + " HTTP/1.1\r\nHost: h\r\n\r\n",
         200,
         {"Content-Type: image/png", bannerBytes},
         true},
        {"GET on a picture", "GET " + kBanner + " HTTP/1.1\r\nHost: h\r\n\r\n", 200, {bannerBytes}},
        {"HEAD on the questions",
         "HEAD /quiz/getQuestion HTTP/1.1\r\nHost: h\r\n\r\n",
         200,
         {},
         true},
        {"GET on an API path",
         "GET " + kApi + "getListing HTTP/1.1\r\nHost: h\r\n\r\n",
         405,
         {"Allow: POST"}},
        {"POST on the questions",
         "POST /quiz/getQuestion HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n",
         405,
         {"Allow: GET, HEAD"}},
        {"an unknown API path", "POST " + kApi + "nothing HTTP/1.1\r\nHost: h\r\n\r\n", 404, {}},
        {"an unknown path", "GET /nothing HTTP/1.1\r\nHost: h\r\n\r\n", 404, {}},
        {"no Host", "GET /quiz/getQuestion HTTP/1.1\r\n\r\n", 400, {}, false, true},
        {"two Hosts",
         "GET /quiz/getQuestion HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
         400,
         {},
         false,
         true},
        {"HTTP/1.0 needs no Host", "GET /quiz/getQuestion HTTP/1.0\r\n\r\n", 200, {}, false, true},
        {"an absolute-form target",
         "GET http://127.0.0.1:" + std::to_string(services.port()) +
             "/quiz/getQuestion HTTP/1.1\r\nHost: h\r\n\r\n",
         200,
         {}},
        {"an oversized header",
         "GET /quiz/getQuestion HTTP/1.1\r\nHost: h\r\nX-Pad: " + std::string(8192, 'p') +
             "\r\n\r\n",
         431,
         {},
         false,
         true},
        {"an oversized target",
         "GET /quiz/getQuestion?pad=" + std::string(9000, 'p') + " HTTP/1.1\r\nHost: h\r\n\r\n",
         414,
         {},
         false,
         true},
    };
    // The fixed-length HTTP date, always in GMT. Each case's reply is checked for it, refusals
    // included.
    const std::regex date(
        "\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
        "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new connection, since some of them end with the server closing it.
        Connection connection(services.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.request));
        // HEAD on the picture announces the full file size but sends no bytes, so read has to be
        // told, or it would wait for a body until the timeout.
        const Response response = connection.read(c.head);
        EXPECT_EQ(response.status, c.status) << response.head;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(carries(response, line)) << response.head;
        EXPECT_TRUE(std::regex_search(response.head, date)) << response.head;
        if (c.closes) {
            // Fails as well when a second reply is already buffered, which is what an answer to
            // the hidden request would look like.
            EXPECT_TRUE(connection.closedAfterwards());
            continue;
        }
        // In step: the next request on the connection gets its own reply, not left-over bytes.
        ASSERT_TRUE(connection.send(kQuestions));
        const Response next = connection.read();
        EXPECT_EQ(next.status, 200) << next.head;
        // The nine characters compared end with the first digit of the code, so a code such as 200
        // passes. Only the first 40 characters of the body are printed on failure.
        EXPECT_EQ(next.body.substr(0, 9), "{\"code\":2") << next.body.substr(0, 40);
    }
}

TEST(ServicesProcess, AClientThatExpectsToContinueIsToldToAndServed) {
    ServicesProcess services;
    ASSERT_TRUE(services.ready());
    Connection connection(services.port());
    ASSERT_TRUE(connection.send("POST " + kApi +
                                "getListing HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 6\r\n\r\n"));
    // The interim reply is a head alone, so it is read like a HEAD's. The real reply follows only
    // after the six body bytes announced above are sent.
    EXPECT_EQ(connection.read(true).status, 100);
    ASSERT_TRUE(connection.send("page=1"));
    const Response listing = connection.read();
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(json::parse(listing.body, nullptr, false).value("status", ""), "success");
    // One that would be refused hears it at once, and sends no body.
    ASSERT_TRUE(connection.send("POST " + kApi +
                                "getListing HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n"
                                "Content-Length: 99999\r\n\r\n"));
    // The first reply has to be the final refusal, not a 100. The connection is not used again, as
    // the announced 99999 bytes never follow.
    EXPECT_EQ(connection.read().status, 413);
}

// Every completed game's draw_order, newest first, as the demo left them.
std::vector<json> completedOrders(const ServicesProcess& services) {
    httplib::Client client("127.0.0.1", services.port());
    std::vector<json> orders;
    for (const char* page : {"1", "2"}) {
        auto res =
            client.Post("/tambola_gamma/api/v1/getCompletedGames", httplib::Params{{"page", page}});
        // A missing reply is recorded as a failure and the orders gathered so far are returned,
        // because an ASSERT cannot be used in a function that returns a value. The caller's check
        // for 12 games then stops the test.
        if (!res) {
            ADD_FAILURE() << "no reply: " << httplib::to_string(res.error());
            return orders;
        }
        const json reply = json::parse(res->body);
        for (const json& game : reply["data"]["games"]) orders.push_back(game["draw_order"]);
    }
    return orders;
}

TEST(ServicesProcess, TwoServersStartedAlikeDrawUnrelatedOrdersUnlessGivenATestSeed) {
    std::vector<std::vector<json>> runs;
    // Runs 0 and 1 have no seed, runs 2 and 3 share seed 7. The first entry spells out its type so
    // that the plain braces after it become vectors of strings. Each pass builds its own process
    // and data folder, so equal orders cannot come from stored data.
    for (const auto& options : {std::vector<std::string>{"--demo"},
                                {"--demo"},
                                {"--demo", "--test-seed", "7"},
                                {"--demo", "--test-seed", "7"}}) {
        ServicesProcess services(options);
        ASSERT_TRUE(services.ready());
        runs.push_back(completedOrders(services));
        ASSERT_EQ(runs.back().size(), 12u);
        // Only the seeded option lists have more than one entry, and just those servers must log
        // the warning, exactly once.
        EXPECT_EQ(services.logged("INSECURE"), options.size() > 1 ? 1 : 0);
    }
    // Secure: no game's order opens as any other game's of either server (by chance two
    // orders share their first three numbers once in 700,000 pairs).
    std::set<json> openings;
    // Both runs go into one set, so a repeat within a server is caught as well as one between the
    // two. Their 24 orders form 276 pairs, which makes a chance match about one in 2,500 test
    // runs.
    for (const auto& run : {runs[0], runs[1]})
        for (const json& order : run) {
            // The length is checked before indexing, because reading past the end of a const json
            // array is undefined.
            ASSERT_EQ(order.size(), 90u);
            EXPECT_TRUE(openings.insert(json{order[0], order[1], order[2]}).second) << order;
        }
    // The lists are compared game by game in the order the server returned them, so the seed has
    // to reproduce the sequence of games as well as each draw.
    EXPECT_EQ(runs[2], runs[3]) << "the test seed reproduces every order";
    EXPECT_NE(runs[2], runs[0]);
}

}  // namespace
}  // namespace arcade::services::test
