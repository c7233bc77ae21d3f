// Several Tambola server nodes on one PostgreSQL database, on a server this program starts
// for itself: the ticket limit across nodes, and the calls of a game going on from another
// node when its caller is killed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "services/http/http.h"
#include "services/store/store.h"
#include "services/tambola/schema.h"
#include "services/tambola/tambola.h"
#include "tests/support/ports.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"

namespace arcade::services {
namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// This clock stands still, so a game set later than it stays upcoming for the whole test.
constexpr int64_t kStart = 1772366400;  // the in-process nodes' fixed clock

// Tests share one server but each gets its own database, so games and locks of one are not seen by
// another. It throws because ASSERT macros cannot be used in a function that returns a value.
std::string freshDatabase() {
    auto& server = testsupport::sharedPostgres();
    if (!server.started()) throw std::runtime_error(server.error());
    return server.createDatabase();
}

// Nodes that are to work together get the same `database` but a `dir` each. Failure to open throws
// with the service's own message, which ends the test.
std::unique_ptr<TambolaService> openNode(const std::string& database,
                                         const std::filesystem::path& dir, Clock clock,
                                         int64_t callInterval = 5) {
    TambolaOptions options;
    options.dataDir = dir;
    options.database = database;
    options.clock = std::move(clock);
    options.callIntervalSeconds = callInterval;
    auto opened = TambolaService::open(options);
    if (!opened) throw std::runtime_error(opened.failure().message);
    return std::move(*opened);
}

// Tests declare it before their nodes, so it is destroyed after them and the files are removed
// last.
struct Folder {
    Folder()
        : path(std::filesystem::temp_directory_path() /
               ("arcade-nodes-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        // The overload with an error code does not throw when removal fails; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// A node in this process: the service and its HTTP front, the per-address rate off (every
// test client comes from 127.0.0.1).
struct InProcessNode {
    InProcessNode(const std::string& database, const std::filesystem::path& dir,
                  const QuestionBank& questions)
        : tambola(openNode(database, dir, [] { return kStart; })) {
        HttpOptions http;
        http.threads = 16;
        http.ticketsPerMinutePerAddress = 0;
        http.voiceDir = dir / "voice";
        http.picturesDir = ARCADE_TEST_PICTURES;
        server = std::make_unique<HttpServer>(questions, *tambola, http);
        auto started = server->start();
        if (!started) throw std::runtime_error(started.failure().message);
        // start() returns the port, which clients need, as none is set in the options.
        port = *started;
    }
    ~InProcessNode() { server->stop(); }
    // Declared before `server`, which is built on it: members are destroyed in reverse order, so
    // the service outlives its front.
    std::unique_ptr<TambolaService> tambola;
    std::unique_ptr<HttpServer> server;
    int port = 0;
};

// With no reply the result is null, and a body that is not JSON gives a discarded value. Neither
// is an object, so callers can tell both from an answer by is_object().
json post(httplib::Client& client, const std::string& endpoint, const httplib::Params& form) {
    auto res = client.Post("/tambola_gamma/api/v1/" + endpoint, form);
    return res ? json::parse(res->body, nullptr, false) : json();
}

TEST(Nodes, TicketPressesSpreadOverThreeNodesNeverPassTheLimit) {
    const std::string database = freshDatabase();
    Folder dir;
    auto questions = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(questions);
    std::vector<std::unique_ptr<InProcessNode>> nodes;
    for (int n = 0; n < 3; ++n)
        nodes.push_back(
            std::make_unique<InProcessNode>(database, dir.path / std::to_string(n), *questions));
    constexpr int kLimit = 5, kUsers = 200, kPressesEach = 10, kClients = 40;
    auto game = nodes[0]->tambola->createGame({"Rush", kStart + 3600, 1000, kLimit, 1, "t.png"});
    ASSERT_TRUE(game);

    // Press k of user u goes to node (u + k) % 3; all 2,000 at once from 40 clients.
    std::atomic<int> granted{0}, refused{0}, other{0};
    // Each client builds its connections first and then waits here, so that thread start-up does
    // not spread the presses out.
    std::latch ready(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            std::vector<std::unique_ptr<httplib::Client>> links;
            for (auto& node : nodes)
                links.push_back(std::make_unique<httplib::Client>("127.0.0.1", node->port));
            ready.arrive_and_wait();
            // Press 437 is made by client 37 and is user 37's press k = 2, so it goes to node (37
            // + 2) % 3 = 0. With k from 0 to 9, every user reaches all three nodes.
            for (int press = c; press < kUsers * kPressesEach; press += kClients) {
                const int user = press % kUsers, k = press / kUsers;
                const json reply = post(*links[(user + k) % 3], "generateTicket",
                                        {{"game_id", std::to_string(*game)},
                                         {"user_code", "rush-" + std::to_string(user)}});
                const int code = reply.is_object() ? reply.value("code", 0) : 0;
                // The conditional picks one of the three counters and increments it. Lost
                // connections and unexpected codes land in `other`, so they cannot pass for
                // refusals.
                ++(code == 200 ? granted : code == 409 ? refused : other);
            }
        });
    for (auto& client : clients) client.join();
    // 200 users with 5 tickets each make 1,000 grants, and the 5 presses left to each make 1,000
    // refusals. One grant too many on any node would shift both sums.
    EXPECT_EQ(granted, kUsers * kLimit);
    EXPECT_EQ(refused, kUsers * (kPressesEach - kLimit));
    EXPECT_EQ(other, 0);
    for (int user = 0; user < kUsers; ++user) {
        // Totals alone could hide one user with six tickets and another with four, so each user's
        // tickets are counted too, read through one of the three nodes.
        auto held = nodes[user % 3]->tambola->getUserTicket(*game, "rush-" + std::to_string(user));
        ASSERT_TRUE(held);
        EXPECT_EQ(json::parse(*held)["content"]["tickets"].size(), size_t{kLimit}) << user;
    }
    // Every node's listing counts every participant, whichever node took their tickets.
    for (auto& node : nodes) {
        httplib::Client client("127.0.0.1", node->port);
        const json listing = post(client, "getListing", {{"page", "1"}});
        ASSERT_EQ(listing["data"]["upcoming_games"].size(), 1u) << listing;
        EXPECT_EQ(listing["data"]["upcoming_games"][0]["total_participant_count"], kUsers);
    }
}

TEST(Nodes, AListingCachedOnOneNodeMovesWhenAnotherChangesAGame) {
    const std::string database = freshDatabase();
    Folder dir;
    auto questions = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(questions);
    InProcessNode a(database, dir.path / "a", *questions), b(database, dir.path / "b", *questions);
    httplib::Client client("127.0.0.1", b.port);
    auto upcoming = [&] {
        return post(client, "getListing", {{"page", "1"}})["data"]["upcoming_games"];
    };
    ASSERT_EQ(upcoming().size(), 0u);  // now cached on b
    // Read before the game is made: taken afterwards, it might already include the announcement,
    // and the wait below would run out.
    const uint64_t before = b.tambola->listingGeneration();
    ASSERT_TRUE(a.tambola->createGame({"Elsewhere", kStart + 60, 1000, 3, 1, "t.png"}));
    // The announcement reaches b's listener after the commit; no page of b is answered
    // from before it once it is heard.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
    while (b.tambola->listingGeneration() == before && SteadyClock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(b.tambola->listingGeneration(), before) << "b never heard of a's game";
    EXPECT_EQ(upcoming().size(), 1u);
}

// The node that holds a game's caller lease, by the application name of its connection.
std::string callerOf(Database& db, int64_t gameId) {
    auto name = db.read<std::string>([&](Connection& c) {
        auto row = c.prepare(
            "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.locktype = 'advisory' AND l.granted AND l.classid = ? AND l.objid = ?");
        // PostgreSQL shows a 64-bit advisory key in two halves, the high 32 bits as classid and
        // the low 32 as objid. The lease constant gives the high half and the game's id is matched
        // with the low one.
        row.bindAll(kCallerLease >> 32, gameId);
        return row.step() ? row.text(0) : std::string();
    });
    // Empty both when nobody holds the lease and when the read failed; the test then finds no node
    // of that name.
    return name ? *name : std::string();
}

std::vector<int> calls(Database& db, int64_t gameId) {
    auto called = db.read<std::vector<int>>([&](Connection& c) {
        std::vector<int> numbers;
        auto rows =
            c.prepare("SELECT number FROM called_numbers WHERE game_id = ? ORDER BY call_index");
        rows.bindAll(gameId);
        while (rows.step()) numbers.push_back(static_cast<int>(rows.integer(0)));
        return numbers;
    });
    // A failed read looks like a game without calls, so a caller that polls just tries again.
    return called ? *called : std::vector<int>{};
}

TEST(Nodes, WhenTheCallerIsKilledAnotherNodeGoesOnWithTheNextCallOfTheOrder) {
    const std::string database = freshDatabase();
    Folder dir;
    std::map<std::string, std::unique_ptr<testsupport::Program>> nodes;
    for (const char* name : {"node-a", "node-b", "node-c"}) {
        std::filesystem::create_directories(dir.path / name);
        // The nodes share the database but not a port or data folder. The application name put on
        // the connection string is what callerOf later reads back, so it must equal the key in
        // `nodes`.
        nodes[name] = std::make_unique<testsupport::Program>(
            std::vector<std::string>{ARCADE_SERVICES_PROGRAM, "--port",
                                     std::to_string(testsupport::unusedLoopbackPort()), "--data",
                                     (dir.path / name).string(), "--db",
                                     database + "?application_name=" + name, "--voice-script",
                                     "/bin/false"},
            dir.path / name / "log", "listening on");
        ASSERT_TRUE(nodes[name]->ready()) << name;
    }
    // The game is made here, on the real clock, with a call every second.
    auto setUp = openNode(database, dir.path / "setup", {}, 1);
    auto game = setUp->createGame({"Failover", setUp->now() + 1, 1000, 3, 1, "t.png"});
    ASSERT_TRUE(game);
    // A connection of the test's own reads the tables directly, so the checks do not depend on a
    // node that may be killed.
    auto db = Database::open(database, tambolaMigrations());
    ASSERT_TRUE(db) << db.failure().message;
    // The order is fetched before any kill and kept as text, to be compared with the calls at the
    // end.
    auto order = (*db)->read<std::string>([&](Connection& c) {
        auto row = c.prepare("SELECT draw_order FROM games WHERE id = ?");
        row.bindAll(*game).step();
        return row.text(0);
    });
    ASSERT_TRUE(order);

    // Follows the calls until `count` are stored or the deadline passes.
    auto awaitCalls = [&](size_t count, std::chrono::seconds within) {
        const auto deadline = SteadyClock::now() + within;
        std::vector<int> seen;
        while ((seen = calls(**db, *game)).size() < count && SteadyClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return seen;
    };
    // With a start 1 s away and a call every second, five calls take about 6 s; 15 s leaves room
    // for slow machines.
    ASSERT_GE(awaitCalls(5, std::chrono::seconds(15)).size(), 5u);
    const std::string caller = callerOf(**db, *game);
    ASSERT_TRUE(nodes.count(caller)) << "no node holds the caller lease: '" << caller << "'";
    // Taken before the kill, so that the last check can show these calls unchanged after the
    // takeover.
    const std::vector<int> before = calls(**db, *game);
    const auto killed = SteadyClock::now();
    // The end of the process closes its database connection, and PostgreSQL then frees the
    // advisory locks of that session, which lets another node take the lease.
    nodes[caller]->kill();

    const std::vector<int> after = awaitCalls(before.size() + 1, std::chrono::seconds(5));
    const double failover = std::chrono::duration<double>(SteadyClock::now() - killed).count();
    ASSERT_GT(after.size(), before.size()) << "no call within 5 s of the caller's end";
    // Three calls more show that the new caller keeps going and does not stop after one.
    const std::vector<int> later = awaitCalls(after.size() + 3, std::chrono::seconds(10));
    const std::string next = callerOf(**db, *game);
    EXPECT_NE(next, caller);
    EXPECT_TRUE(nodes.count(next)) << next;

    std::string sequence;
    for (size_t i = 0; i < later.size(); ++i)
        sequence += (i == before.size() ? " | " : i ? "," : "") + std::to_string(later[i]);
    std::printf("caller %s killed after %zu calls; %s went on %.2f s later: %s\n", caller.c_str(),
                before.size(), next.c_str(), failover, sequence.c_str());
    // Never twice, never out of the committed order.
    EXPECT_EQ(std::set<int>(later.begin(), later.end()).size(), later.size());
    // Calls 7 and 42 become "7,42", which must be exactly how the stored order begins; a skipped
    // or swapped number breaks the match.
    std::string prefix;
    for (int number : later) prefix += (prefix.empty() ? "" : ",") + std::to_string(number);
    EXPECT_EQ(order->substr(0, prefix.size()), prefix);
    EXPECT_EQ(std::vector<int>(later.begin(), later.begin() + before.size()), before);
}

}  // namespace
}  // namespace arcade::services
