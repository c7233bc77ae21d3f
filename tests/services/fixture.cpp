/*
 * Builds a complete service for a test: a temporary data directory, a Tambola service on a clock
 * the test controls, a question bank and an HTTP server with a client connected to it. Requests go
 * through post() and get() over loopback, while createGame() and advance() call the service
 * directly. The service and the server's deadlines read the same clock, so moving it affects both.
 * Setup failures are thrown as exceptions, and the storage is either files in the directory or a
 * PostgreSQL database, chosen by an environment variable.
 */
#include "tests/services/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include "tests/support/postgres_server.h"

namespace arcade::services::test {

TempDir::TempDir() {
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's directories.
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("arcade-services-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// An unset variable or any other value selects files.
bool onPostgresql() {
    const char* store = std::getenv("ARCADE_TEST_STORE");
    return store && std::string_view(store) == "postgresql";
}

// The database is created on the first call and its name is kept, so later calls for the same
// directory reach the same data. Without PostgreSQL the name stays empty and no server is started.
const std::string& TempDir::database() const {
    if (database_.empty() && onPostgresql()) {
        auto& server = testsupport::sharedPostgres();
        if (!server.started()) throw std::runtime_error(server.error());
        database_ = server.createDatabase();
    }
    return database_;
}

std::string TempDir::store(const std::string& file) const {
    return onPostgresql() ? database() : (path_ / file).string();
}

// Opens a service without HTTP whose clock stands still at kStartTime. Opening the same directory
// again gives a service over the same stored data.
std::unique_ptr<TambolaService> openTambola(const TempDir& dir, uint64_t seed) {
    TambolaOptions options;
    options.dataDir = dir.path();
    options.database = dir.database();
    options.clock = [] { return kStartTime; };
    options.testSeed = seed;
    auto opened = TambolaService::open(options);
    if (!opened) throw std::runtime_error(opened.failure().message);
    return std::move(*opened);
}

// The order follows the dependencies: the service has to exist before its voice directory can be
// filled, and the HTTP server comes last because it is handed both the questions and the service.
ServicesFixture::ServicesFixture(ServerOptions options)
    : clock_(std::make_shared<std::atomic<int64_t>>(kStartTime)) {
    TambolaOptions tambola;
    tambola.dataDir = data_.path();
    tambola.database = data_.database();
    // The lambda holds its own shared pointer to the clock, so the value stays alive for as long
    // as the service keeps the function.
    tambola.clock = [clock = clock_] { return clock->load(); };
    tambola.testSeed = 42;
    tambola.draw = options.draw;
    tambola.live = options.live;
    tambola.callIntervalSeconds = options.callInterval;
    auto opened = TambolaService::open(tambola);
    if (!opened) throw std::runtime_error(opened.failure().message);
    tambola_ = std::move(*opened);

    if (options.voicePack) {
        std::filesystem::create_directories(tambola_->voiceDir(1));
        // There is one small text file for each number from 1 up to kHighestNumber, written before
        // the pack is registered. Each stream is a temporary, so its file is flushed and closed
        // before the next one.
        for (int n = 1; n <= kHighestNumber; ++n)
            std::ofstream(tambola_->voiceDir(1) / (std::to_string(n) + ".mp3")) << "call " << n;
        auto registered = tambola_->registerVoicePack(1, "1000");
        if (!registered) throw std::runtime_error(registered.failure().message);
    }

    auto bank = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    if (!bank) throw std::runtime_error(bank.failure().message);
    questions_ = std::make_unique<QuestionBank>(std::move(*bank));

    HttpOptions http;
    http.threads = 32;
    http.voiceDir = data_.path() / "voice";
    http.picturesDir = ARCADE_TEST_PICTURES;
    // Deadlines by the test's clock too: a connection is cut off when the test moves it on.
    http.clock = [clock = clock_] {
        // The test clock counts whole seconds, so advance(30) moves the connection deadlines by
        // exactly 30 s.
        return std::chrono::steady_clock::time_point(std::chrono::seconds(clock->load()));
    };
    // The sweep is frequent so that a test sees a cut-off soon after it has moved the clock.
    http.deadlineSweep = std::chrono::milliseconds(10);
    http.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    http.maxConnections = options.maxConnections;
    http.ticketsPerMinutePerAddress = options.ticketsPerMinutePerAddress;
    server_ = std::make_unique<HttpServer>(*questions_, *tambola_, http);
    auto port = server_->start();
    if (!port) throw std::runtime_error(port.failure().message);
    port_ = *port;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
}

ServicesFixture::~ServicesFixture() {
    // The client goes first, so its connection is gone before the server stops.
    client_.reset();
    server_->stop();
}

// Returns null when there was no response and a discarded value when the body is not JSON; callers
// tell both from a real reply with is_object().
json ServicesFixture::post(const std::string& endpoint, const httplib::Params& form) {
    auto res = client_->Post("/tambola_gamma/api/v1/" + endpoint, form);
    if (!res) return nullptr;
    return json::parse(res->body, nullptr, false);
}

httplib::Result ServicesFixture::get(const std::string& path) {
    return client_->Get(path);
}

void ServicesFixture::advance(int64_t seconds) {
    // The clock moves before the tick, so the tick sees the new time and its work is done when
    // this returns. After createGame(3600), for example, advance(3600) runs a tick at the game's
    // start time.
    clock_->fetch_add(seconds);
    auto ticked = tambola_->tick();
    ASSERT_TRUE(ticked) << ticked.failure().message;
}

int64_t ServicesFixture::createGame(int64_t startsIn, int maxTickets, int64_t prizeRupees) {
    // The start is given relative to the test clock, so a negative startsIn would lie in the past.
    auto game = tambola_->createGame(
        {"Test game", now() + startsIn, prizeRupees, maxTickets, 1, "thumb_1.png"});
    if (!game) throw std::runtime_error(game.failure().message);
    return *game;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. A reply
// that is not an object is recorded as a failure and gives an empty object.
json successData(const json& reply) {
    EXPECT_TRUE(reply.is_object()) << reply;
    if (!reply.is_object()) return json::object();
    EXPECT_EQ(reply.value("status", ""), "success") << reply;
    EXPECT_EQ(reply.value("code", 0), 200) << reply;
    return reply.value("data", json());
}

}  // namespace arcade::services::test
