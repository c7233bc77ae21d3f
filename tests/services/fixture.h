#pragma once
// A real arcade-services on a loopback port with a temp data folder and a clock the test
// moves by hand: the games' and the connections' deadlines (10 s) alike.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/http/http.h"
#include "services/tambola/tambola.h"

namespace arcade::services::test {

using nlohmann::json;

// Whether this run keeps the services' data in PostgreSQL (ARCADE_TEST_STORE=postgresql,
// on a server of the test program's own) instead of SQLite files: every test runs on both.
bool onPostgresql();

// A fresh folder under the system temp dir, removed with the object, and the store that
// goes with it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    // The folder's own PostgreSQL database, made on first use, when the run is on
    // PostgreSQL; else empty (the services' SQLite file in the folder).
    const std::string& database() const;
    // Where a Database opens: database(), or else the SQLite file `file` in the folder.
    std::string store(const std::string& file) const;

private:
    std::filesystem::path path_;
    mutable std::string database_;
};

// 2026-03-01 12:00:00 UTC: a fixed start so every run sees the same windows.
constexpr int64_t kStartTime = 1772366400;

// A Tambola service alone (no HTTP front) with its data in `dir` and its clock standing at
// kStartTime; throws when it cannot open.
std::unique_ptr<TambolaService> openTambola(const TempDir& dir, uint64_t seed);

struct ServerOptions {
    NumberDraw draw;
    LiveSink* live = nullptr;
    bool voicePack = true;  // presenter 1 gets a pack of tiny stand-in files
    int64_t callInterval = 5;
    int maxConnectionsPerAddress = 128;
    int maxConnections = 8192;
    int ticketsPerMinutePerAddress = 60;
};

class ServicesFixture {
public:
    explicit ServicesFixture(ServerOptions options = {});
    ~ServicesFixture();

    // POSTs a URL-encoded form to the Tambola endpoint; the parsed body (null if none).
    json post(const std::string& endpoint, const httplib::Params& form);
    httplib::Result get(const std::string& path);
    httplib::Client& client() { return *client_; }
    int port() const { return port_; }

    TambolaService& tambola() { return *tambola_; }
    int64_t now() const { return clock_->load(); }
    // Moves the clock and lets the scheduler catch up.
    void advance(int64_t seconds);
    // A game starting `startsIn` seconds from now.
    int64_t createGame(int64_t startsIn, int maxTickets = 3, int64_t prizeRupees = 10000);

private:
    TempDir data_;
    std::shared_ptr<std::atomic<int64_t>> clock_;
    std::unique_ptr<TambolaService> tambola_;
    std::unique_ptr<QuestionBank> questions_;
    std::unique_ptr<HttpServer> server_;
    std::unique_ptr<httplib::Client> client_;
    int port_ = 0;
};

// Expects a success envelope and returns its data.
json successData(const json& reply);

}  // namespace arcade::services::test
