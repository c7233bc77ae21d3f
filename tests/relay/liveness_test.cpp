// Heartbeats and timeouts: dead or silent peers are noticed on both sides.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

// Checks what each side is told, and when, after a peer dies, falls silent, leaves or loses its
// server. The relay tests bring two peers into one room, disturb one side, advance time with
// passTime and let the messages travel with pumpUntil, so a timeout can be approached and then
// crossed without waiting for it. The client's own timeout and a failed connection are tested
// without a relay, against a socket that never answers and a port nobody listens on.
class Liveness : public RelayTest {};

TEST_F(Liveness, AKilledClientIsReportedAsLeftOnceItsSeatExpires) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    const int gone = b.actor();
    kill(b);
    passTime(9.5);
    EXPECT_TRUE(a.leftPlayers.empty()) << "the seat is kept for a rejoin";
    passTime(1);
    ASSERT_TRUE(pumpUntil([&] { return !a.leftPlayers.empty(); }));
    EXPECT_EQ(a.leftPlayers, std::vector<int>{gone});
    EXPECT_EQ(a.client.room()->playerCount(), 1);
}

TEST_F(Liveness, ASilentClientIsRemovedAfterTheTimeoutAndItsSeatAndLearnsWhy) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    b.serviced = false;  // frozen: its socket stays open, but it sends nothing
    passTime(10.5);
    // The seat's time starts only when the server drops the silent client, so the log line is
    // awaited before time moves again; the two periods run one after the other.
    ASSERT_TRUE(pumpUntil([&] { return serverLogged("silent for too long"); }));
    EXPECT_TRUE(a.leftPlayers.empty());
    passTime(10.5);
    ASSERT_TRUE(pumpUntil([&] { return !a.leftPlayers.empty(); }));
    // b was not serviced and still believes it is in the room, so its actor number can be read
    // here.
    EXPECT_EQ(a.leftPlayers, std::vector<int>{b.actor()});
    EXPECT_TRUE(a.client.inRoom()) << "heartbeats kept the other one in";

    b.serviced = true;
    ASSERT_TRUE(pumpUntil([&] { return b.disconnected.has_value(); }));
    EXPECT_EQ(b.reconnecting.size(), 1u);
    EXPECT_EQ(*b.disconnected, DisconnectCause::SeatExpired);
    EXPECT_EQ(b.client.room(), nullptr);

    // The way back: connect again and rejoin, as the alert's "okay" does.
    ASSERT_TRUE(b.client.connect("127.0.0.1", port_, "0.5"));
    ASSERT_TRUE(pumpUntil([&] { return b.client.isConnectedAndReady(); }));
    ASSERT_TRUE(b.client.joinRoom(a.client.room()->name));
    // a.entered already holds b's first arrival from meet(), so 2 means it came in again.
    ASSERT_TRUE(pumpUntil([&] { return b.client.inRoom() && a.entered.size() == 2; }));
    EXPECT_EQ(a.client.player(a.entered[1])->customProperties.at("loginID"), "b");
}

TEST_F(Liveness, AClientThatDisconnectsLeavesAtOnceAndHearsOfItInService) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    b.client.disconnect();
    EXPECT_EQ(b.client.state(), ClientState::Disconnected);
    EXPECT_FALSE(b.disconnected.has_value()) << "callbacks run inside service() only";
    b.client.service();
    ASSERT_TRUE(b.disconnected.has_value());
    EXPECT_EQ(*b.disconnected, DisconnectCause::ClientRequest);
    // No time is passed in this test, so the departure cannot come from an expiring seat.
    ASSERT_TRUE(pumpUntil([&] { return !a.leftPlayers.empty(); })) << "no seat kept";
}

TEST_F(Liveness, StoppingTheServerEndsInRelayLostOnceRejoiningGivesUp) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    server_->stop();
    ASSERT_TRUE(pumpUntil([&] { return !a.reconnecting.empty() && !b.reconnecting.empty(); }));
    EXPECT_EQ(a.reconnecting[0], DisconnectCause::ConnectionLost);
    EXPECT_TRUE(a.client.inRoom()) << "the room is held while rejoining";
    passTime(10.5);
    ASSERT_TRUE(pumpUntil([&] { return a.disconnected && b.disconnected; }));
    EXPECT_EQ(*a.disconnected, DisconnectCause::RelayLost);
    EXPECT_FALSE(a.client.inRoom());
}

// A listening socket that completes handshakes and never answers.
struct MuteServer {
    MuteServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets the system choose a free one, which getsockname then reads back.
        // Nothing calls accept: the kernel completes handshakes for a listening socket by itself.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~MuteServer() { ::close(fd); }
    int fd = -1;
    uint16_t port = 0;
};

TEST(ClientLiveness, GivesUpOnAServerThatSaysNothingOnItsOwnClock) {
    MuteServer mute;
    double now = 100;
    ClientOptions options;
    // The clock reads `now` by reference, so the variable must outlive the peer; declared first,
    // it is destroyed last.
    options.clock = [&now] { return now; };
    options.log = [](const std::string&) {};
    Peer peer(options);
    ASSERT_TRUE(peer.client.connect("127.0.0.1", mute.port, "0.5"));
    // These waits take real time, but the client's clock stands at 100 meanwhile, so its timeout
    // cannot run out here.
    for (int i = 0; i < 1000 && !peer.saw("connected"); ++i) {
        peer.client.waitForTraffic(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(peer.saw("connected"));
    now += 9.9;
    peer.client.service();
    EXPECT_FALSE(peer.disconnected.has_value());
    // The silence grows from 9.9 to 10.1 seconds, which crosses the timeout.
    now += 0.2;
    peer.client.service();
    ASSERT_TRUE(peer.disconnected.has_value());
    EXPECT_EQ(*peer.disconnected, DisconnectCause::ServerTimeout);
    EXPECT_FALSE(peer.saw("ready"));
}

TEST(ClientLiveness, ReportsAnUnreachableServer) {
    uint16_t closedPort = 0;
    {
        // Takes a free port and gives it back when the scope ends, so nothing listens there.
        MuteServer gone;
        closedPort = gone.port;
    }
    ClientOptions options;
    options.log = [](const std::string&) {};
    Peer peer(options);
    ASSERT_TRUE(peer.client.connect("127.0.0.1", closedPort, "0.5"));
    for (int i = 0; i < 1000 && !peer.disconnected; ++i) {
        peer.client.waitForTraffic(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(peer.disconnected.has_value());
    EXPECT_EQ(*peer.disconnected, DisconnectCause::ConnectFailed);
    EXPECT_FALSE(peer.client.connect("relay.invalid", 1, "0.5")) << "refused at once";
}

}  // namespace
}  // namespace relay::testing
