// The standalone arcade-relay program keeps a match going while hostile peers come and go.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/relay/relay_fixture.h"

extern char** environ;

namespace relay::testing {
namespace {

// Runs arcade-relay on a free port, its log in a file; stops it with SIGTERM and reports how
// it ended.
class RelayProcess {
public:
    explicit RelayProcess(const std::string& idleTimeout, uint16_t port = 0) {
        const std::string portText = std::to_string(port);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char* argv[] = {ARCADE_RELAY_PROGRAM, "--port", portText.c_str(),
                              "--threads",          "2",      "--timeout",
                              idleTimeout.c_str(),  nullptr};
        const bool spawned =
            posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned) readPort(out[0]);
        ::close(out[0]);
    }
    ~RelayProcess() {
        if (pid_ > 0) stop();
    }

    uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Lines of its log that contain `text`.
    int logged(const std::string& text) const {
        std::ifstream log(logPath_);
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }
    // As a crash would: no goodbye, no clean-up.
    void crash() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // True when the program exited by itself with status 0 after SIGTERM.
    bool stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    // The first line is "arcade-relay listening on ADDR:PORT ...".
    void readPort(int fd) {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && ::read(fd, &c, 1) == 1) line += c;
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
    }

    std::string logPath_ =
        ::testing::TempDir() + "arcade-relay-" + std::to_string(::getpid()) + ".log";
    pid_t pid_ = 0;
    uint16_t port_ = 0;
};

// Runs `argv` and gives its exit status and standard output.
std::pair<int, std::string> run(std::vector<const char*> argv) {
    int out[2];
    if (::pipe(out) != 0) return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr,
                                     const_cast<char**>(argv.data()), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (spawned) ::waitpid(pid, &status, 0);
    return {spawned && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Program, AnswersHelpWithItsUsage) {
    const auto [status, output] = run({ARCADE_RELAY_PROGRAM, "--help"});
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("usage: arcade-relay"), std::string::npos);
}

// Two players who rejoin a lost seat, in a room of a real relay process.
class RelayLoss : public ::testing::Test {
protected:
    void meet(uint16_t port, double rejoinSeconds = 10) {
        for (const char* login : {"a", "b"}) {
            ClientOptions options;
            options.heartbeatSeconds = 0.05;
            options.rejoinSeconds = rejoinSeconds;
            options.reconnectIntervalSeconds = 0.05;
            options.log = [](const std::string&) {};
            players_.push_back(std::make_unique<Peer>(options));
            players_.back()->client.setLocalPlayerProperties({{"loginID", login}});
            ASSERT_TRUE(players_.back()->client.connect("127.0.0.1", port, "0.5"));
        }
        ASSERT_TRUE(pumpUntil(
            [&] { return a().client.isConnectedAndReady() && b().client.isConnectedAndReady(); }));
        ASSERT_TRUE(a().client.createRoom("Zandor:555", {}));
        ASSERT_TRUE(pumpUntil([&] { return a().client.inRoom(); }));
        ASSERT_TRUE(b().client.joinRoom("Zandor:555"));
        ASSERT_TRUE(pumpUntil([&] { return b().client.inRoom() && a().entered.size() == 1; }));
    }
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            for (auto& p : players_) {
                if (p->serviced) p->client.waitForTraffic(std::chrono::milliseconds(1));
            }
        }
        return done();
    }
    Peer& a() { return *players_[0]; }
    Peer& b() { return *players_[1]; }

    std::vector<std::unique_ptr<Peer>> players_;
};

TEST_F(RelayLoss, ABrokenConnectionRejoinsItsSeatAndPlayGoesOn) {
    RelayProcess relay("0.3");
    ASSERT_NE(relay.port(), 0);
    meet(relay.port());
    b().serviced = false;  // silent past the relay's timeout: the relay drops it, keeps its seat
    ASSERT_TRUE(pumpUntil([&] { return relay.logged("keeps the seat") == 1; }));
    ASSERT_TRUE(a().client.raiseEvent(1, {"a", "ball 7"}));
    b().serviced = true;
    ASSERT_TRUE(pumpUntil([&] { return b().saw("rejoined") && !b().events.empty(); }));
    EXPECT_EQ(b().events.back().payload[1], "ball 7");
    EXPECT_TRUE(a().leftPlayers.empty());
    EXPECT_FALSE(b().disconnected.has_value());
}

TEST_F(RelayLoss, ARelayKilledAndRestartedHasLostTheRoomForBoth) {
    auto relay = std::make_unique<RelayProcess>("10");
    const uint16_t port = relay->port();
    ASSERT_NE(port, 0);
    meet(port);
    relay->crash();
    ASSERT_TRUE(pumpUntil([&] { return a().client.reconnecting() && b().client.reconnecting(); }));
    relay = std::make_unique<RelayProcess>("10", port);
    ASSERT_EQ(relay->port(), port);
    ASSERT_TRUE(pumpUntil([&] { return a().disconnected && b().disconnected; }));
    EXPECT_EQ(*a().disconnected, DisconnectCause::RoomGone);
    EXPECT_EQ(*b().disconnected, DisconnectCause::RoomGone);
}

TEST_F(RelayLoss, ARelayThatStaysDownIsReportedOnceTheRejoinWindowCloses) {
    RelayProcess relay("10");
    ASSERT_NE(relay.port(), 0);
    meet(relay.port(), 0.5);
    relay.crash();
    ASSERT_TRUE(pumpUntil([&] { return a().disconnected && b().disconnected; }));
    EXPECT_EQ(*a().disconnected, DisconnectCause::RelayLost);
    EXPECT_EQ(*b().disconnected, DisconnectCause::RelayLost);
    EXPECT_EQ(a().reconnecting, std::vector<DisconnectCause>{DisconnectCause::ConnectionLost});
}

TEST(Program, ServesAMatchThroughRandomBytesSilentPeersAndANonReader) {
    RelayProcess relay("1");
    ASSERT_NE(relay.port(), 0);

    std::vector<std::unique_ptr<Peer>> players;
    for (const char* login : {"a", "b"}) {
        ClientOptions options;
        options.heartbeatSeconds = 0.05;
        options.log = [](const std::string&) {};
        players.push_back(std::make_unique<Peer>(options));
        players.back()->client.setLocalPlayerProperties({{"loginID", login}});
        ASSERT_TRUE(players.back()->client.connect("127.0.0.1", relay.port(), "0.5"));
    }
    Peer& a = *players[0];
    Peer& b = *players[1];
    auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            for (auto& p : players) p->client.waitForTraffic(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil(
        [&] { return a.client.isConnectedAndReady() && b.client.isConnectedAndReady(); }));
    ASSERT_TRUE(a.client.createRoom("Zandor:777", {}));
    ASSERT_TRUE(pumpUntil([&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Zandor:777"));
    ASSERT_TRUE(pumpUntil([&] { return b.client.inRoom(); }));

    std::mt19937 random(11);
    Bytes noise(8192);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    RawConnection garbage(relay.port());
    garbage.send(noise);
    RawConnection silent(relay.port());
    RawConnection halfOpen(relay.port());
    Bytes hello = encodeFrame(msg::Hello{"0.5"}).value();
    halfOpen.send(std::span<const uint8_t>(hello).first(3));
    RawConnection stuck(relay.port(), 4096);
    stuck.send(msg::Hello{"0.5"});
    stuck.send(msg::JoinRoom{"Zandor:777"});
    ASSERT_TRUE(pumpUntil([&] { return a.entered.size() == 2; }));

    // Heavy play until the non-reader is cut off; every event still reaches both players.
    const std::string bulk(7000, 's');
    int raised = 0;
    ASSERT_TRUE(pumpUntil([&] {
        stuck.send(msg::Ping{});
        if (a.client.raiseEvent(0, {"a", std::to_string(raised), bulk, bulk, bulk})) ++raised;
        return a.leftPlayers.size() == 1;
    }));
    ASSERT_TRUE(pumpUntil([&] {
        return garbage.closedByServer() && silent.closedByServer() && halfOpen.closedByServer();
    }));
    ASSERT_TRUE(b.client.raiseEvent(0, {"b", "last"}));
    ASSERT_TRUE(pumpUntil([&] { return a.events.size() == static_cast<size_t>(raised) + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return b.events.size() == static_cast<size_t>(raised) + 1; }));
    for (int i = 0; i < raised; ++i) ASSERT_EQ(b.events[i].payload[1], std::to_string(i));
    EXPECT_EQ(a.events.back().payload[1], "last");
    EXPECT_TRUE(a.client.inRoom() && b.client.inRoom());

    players.clear();
    EXPECT_TRUE(relay.stop()) << "a clean exit on SIGTERM";
}

// Out of descriptors, accepting waits and logs once instead of spinning, and the match it
// serves goes on; once descriptors come back, so do new clients.
TEST(Program, OutOfDescriptorsItKeepsServingItsConnectionsAndLogsOnce) {
    RelayProcess relay("10");
    ASSERT_NE(relay.port(), 0);
    rlimit few{48, 48};
    ASSERT_EQ(::prlimit(relay.pid(), RLIMIT_NOFILE, &few, nullptr), 0);

    std::vector<std::unique_ptr<Peer>> players;
    auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            for (auto& p : players) p->client.waitForTraffic(std::chrono::milliseconds(1));
        }
        return done();
    };
    auto join = [&]() -> Peer& {
        ClientOptions options;
        options.log = [](const std::string&) {};
        players.push_back(std::make_unique<Peer>(options));
        players.back()->client.connect("127.0.0.1", relay.port(), "0.5");
        return *players.back();
    };
    Peer& a = join();
    Peer& b = join();
    ASSERT_TRUE(pumpUntil(
        [&] { return a.client.isConnectedAndReady() && b.client.isConnectedAndReady(); }));
    ASSERT_TRUE(a.client.createRoom("Zandor:321", {}));
    ASSERT_TRUE(pumpUntil([&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Zandor:321"));
    ASSERT_TRUE(pumpUntil([&] { return b.client.inRoom(); }));

    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < 120; ++i) flood.push_back(std::make_unique<RawConnection>(relay.port()));
    ASSERT_TRUE(pumpUntil([&] { return relay.logged("accept failed") > 0; }));
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a.client.raiseEvent(0, {"a", std::to_string(i)}));
        ASSERT_TRUE(pumpUntil([&] { return b.events.size() == static_cast<size_t>(i) + 1; }));
    }
    EXPECT_LE(relay.logged("accept failed"), 2) << "one line per interval, not per attempt";

    flood.clear();
    Peer& late = join();
    ASSERT_TRUE(pumpUntil([&] { return late.client.isConnectedAndReady(); }));
    players.clear();
    EXPECT_TRUE(relay.stop());
}

}  // namespace
}  // namespace relay::testing
