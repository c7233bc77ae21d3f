// The standalone arcade-relay program keeps a match going while hostile peers come and go.
#include <sys/resource.h>

#include <random>

#include "tests/relay/relay_fixture.h"
#include "tests/support/program.h"

namespace relay::testing {
namespace {

// arcade-relay on a free port (or the one given) with two threads and the idle timeout given,
// its log in a file.
class RelayProcess : public testsupport::Program {
public:
    explicit RelayProcess(const std::string& idleTimeout, uint16_t port = 0)
        : Program({ARCADE_RELAY_PROGRAM, "--port", std::to_string(port), "--threads", "2",
                   "--timeout", idleTimeout},
                  ::testing::TempDir() + "arcade-relay-" + std::to_string(::getpid()) + ".log",
                  "listening on") {}
    uint16_t port() const { return portInReadyLine(); }
};

TEST(Program, AnswersHelpWithItsUsage) {
    const auto [status, output] = testsupport::runToEnd({ARCADE_RELAY_PROGRAM, "--help"});
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("usage: arcade-relay"), std::string::npos);
}

// Clients of a relay process, serviced by the test until what it waits for holds.
class Players {
public:
    // A client connecting to the relay on `port`, with `login` as its "loginID" when given.
    Peer& join(uint16_t port, ClientOptions options = {}, const std::string& login = "") {
        options.log = [](const std::string&) {};
        players_.push_back(std::make_unique<Peer>(std::move(options)));
        Peer& peer = *players_.back();
        if (!login.empty()) peer.client.setLocalPlayerProperties({{"loginID", login}});
        peer.client.connect("127.0.0.1", port, "0.5");
        return peer;
    }
    // "a" and "b" join and meet in `room`: a creates it, b joins, and a sees b come in.
    ::testing::AssertionResult meet(uint16_t port, const std::string& room,
                                    const ClientOptions& options) {
        Peer& a = join(port, options, "a");
        Peer& b = join(port, options, "b");
        if (!pumpUntil(
                [&] { return a.client.isConnectedAndReady() && b.client.isConnectedAndReady(); }))
            return ::testing::AssertionFailure() << "the two did not connect";
        if (!a.client.createRoom(room, {}) || !pumpUntil([&] { return a.client.inRoom(); }))
            return ::testing::AssertionFailure() << "a did not create " << room;
        if (!b.client.joinRoom(room) ||
            !pumpUntil([&] { return b.client.inRoom() && a.entered.size() == 1; }))
            return ::testing::AssertionFailure() << "b did not join " << room;
        return ::testing::AssertionSuccess();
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
    // Every client leaves, as before an orderly stop of the relay.
    void clear() { players_.clear(); }

private:
    std::vector<std::unique_ptr<Peer>> players_;
};

// Two players who rejoin a lost seat, in a room of a real relay process.
class RelayLoss : public ::testing::Test, protected Players {
protected:
    ::testing::AssertionResult meet(uint16_t port, double rejoinSeconds = 10) {
        ClientOptions options;
        options.heartbeatSeconds = 0.05;
        options.rejoinSeconds = rejoinSeconds;
        options.reconnectIntervalSeconds = 0.05;
        return Players::meet(port, "Zandor:555", options);
    }
};

TEST_F(RelayLoss, ABrokenConnectionRejoinsItsSeatAndPlayGoesOn) {
    RelayProcess relay("0.3");
    ASSERT_NE(relay.port(), 0);
    ASSERT_TRUE(meet(relay.port()));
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
    ASSERT_TRUE(meet(port));
    relay->kill();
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
    ASSERT_TRUE(meet(relay.port(), 0.5));
    relay.kill();
    ASSERT_TRUE(pumpUntil([&] { return a().disconnected && b().disconnected; }));
    EXPECT_EQ(*a().disconnected, DisconnectCause::RelayLost);
    EXPECT_EQ(*b().disconnected, DisconnectCause::RelayLost);
    EXPECT_EQ(a().reconnecting, std::vector<DisconnectCause>{DisconnectCause::ConnectionLost});
}

TEST(Program, ServesAMatchThroughRandomBytesSilentPeersAndANonReader) {
    RelayProcess relay("1");
    ASSERT_NE(relay.port(), 0);

    Players players;
    ClientOptions options;
    options.heartbeatSeconds = 0.05;
    ASSERT_TRUE(players.meet(relay.port(), "Zandor:777", options));
    Peer& a = players.a();
    Peer& b = players.b();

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
    ASSERT_TRUE(players.pumpUntil([&] { return a.entered.size() == 2; }));

    // Heavy play until the non-reader is cut off; every event still reaches both players.
    const std::string bulk(7000, 's');
    int raised = 0;
    ASSERT_TRUE(players.pumpUntil([&] {
        stuck.send(msg::Ping{});
        if (a.client.raiseEvent(0, {"a", std::to_string(raised), bulk, bulk, bulk})) ++raised;
        return a.leftPlayers.size() == 1;
    }));
    ASSERT_TRUE(players.pumpUntil([&] {
        return garbage.closedByServer() && silent.closedByServer() && halfOpen.closedByServer();
    }));
    ASSERT_TRUE(b.client.raiseEvent(0, {"b", "last"}));
    ASSERT_TRUE(
        players.pumpUntil([&] { return a.events.size() == static_cast<size_t>(raised) + 1; }));
    ASSERT_TRUE(
        players.pumpUntil([&] { return b.events.size() == static_cast<size_t>(raised) + 1; }));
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

    Players players;
    ASSERT_TRUE(players.meet(relay.port(), "Zandor:321", {}));
    Peer& a = players.a();
    Peer& b = players.b();

    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < 120; ++i) flood.push_back(std::make_unique<RawConnection>(relay.port()));
    ASSERT_TRUE(players.pumpUntil([&] { return relay.logged("accept failed") > 0; }));
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a.client.raiseEvent(0, {"a", std::to_string(i)}));
        ASSERT_TRUE(
            players.pumpUntil([&] { return b.events.size() == static_cast<size_t>(i) + 1; }));
    }
    EXPECT_LE(relay.logged("accept failed"), 2) << "one line per interval, not per attempt";

    flood.clear();
    Peer& late = players.join(relay.port());
    ASSERT_TRUE(players.pumpUntil([&] { return late.client.isConnectedAndReady(); }));
    players.clear();
    EXPECT_TRUE(relay.stop());
}

}  // namespace
}  // namespace relay::testing
