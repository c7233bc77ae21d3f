// An in-process relay on a free loopback port, recording clients, raw sockets for hostile
// peers, a clock the test moves for the server and its clients, and bounded pumping instead
// of sleeps.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "relay/client/client.h"
#include "relay/server/server.h"

namespace relay::testing {

// Records every callback it gets.
struct Peer : Listener {
    explicit Peer(ClientOptions options) : client(std::move(options)) { client.addListener(this); }

    void onConnected() override { trace.push_back("connected"); }
    void onConnectedToMaster() override { trace.push_back("ready"); }
    void onDisconnected(DisconnectCause cause) override { disconnected = cause; }
    void onReconnecting(DisconnectCause cause) override { reconnecting.push_back(cause); }
    void onRejoined() override { trace.push_back("rejoined"); }
    void onStartTimedOut() override { trace.push_back("start timed out"); }
    void onCreatedRoom() override { trace.push_back("created"); }
    void onJoinedRoom() override { trace.push_back("joined"); }
    void onLeftRoom() override { trace.push_back("left"); }
    void onCreateRoomFailed(ErrorCode code, const std::string& message) override {
        failure(code, message);
    }
    void onJoinRoomFailed(ErrorCode code, const std::string& message) override {
        failure(code, message);
    }
    void onJoinRandomFailed(ErrorCode code, const std::string& message) override {
        failure(code, message);
    }
    void onRequestRefused(Operation operation, ErrorCode code, const std::string&) override {
        refusals.emplace_back(operation, code);
    }
    void onPlayerEntered(const Player& p) override { entered.push_back(p.actorNumber); }
    void onPlayerLeft(const Player& p) override { leftPlayers.push_back(p.actorNumber); }
    void onPlayerPropertiesChanged(const Player& p, const Properties& changed) override {
        playerChanges.emplace_back(p.actorNumber, changed);
    }
    void onRoomPropertiesChanged(const Properties& changed) override {
        roomChanges.push_back(changed);
    }
    void onMasterClientChanged(const Player& p) override { masters.push_back(p.actorNumber); }
    void onEvent(const Event& e) override { events.push_back(e); }
    void onInstantiated(const NetworkObject& o) override { instantiated.push_back(o); }
    void onObjectDestroyed(const NetworkObject& o) override { destroyed.push_back(o.viewId); }
    void onRemoteCall(const RemoteCall& c) override { calls.push_back(c); }

    void failure(ErrorCode code, const std::string& message) {
        failures.emplace_back(code, message);
    }
    bool saw(const std::string& entry) const {
        return std::find(trace.begin(), trace.end(), entry) != trace.end();
    }
    int actor() const { return client.localPlayer().actorNumber; }

    Client client;
    bool serviced = true;  // false: the test has frozen this client
    std::vector<std::string> trace;
    std::optional<DisconnectCause> disconnected;
    std::vector<DisconnectCause> reconnecting;
    std::vector<std::pair<ErrorCode, std::string>> failures;
    std::vector<std::pair<Operation, ErrorCode>> refusals;
    std::vector<int> entered, leftPlayers, masters;
    std::vector<std::pair<int, Properties>> playerChanges;
    std::vector<Properties> roomChanges;
    std::vector<Event> events;
    std::vector<NetworkObject> instantiated;
    std::vector<int> destroyed;
    std::vector<RemoteCall> calls;
    std::vector<std::string> scenes;
};

// Time that moves only when the test says, shared by the server and the fixture's clients.
class VirtualClock {
public:
    double seconds() const { return static_cast<double>(micros_.load()) / 1e6; }
    std::chrono::steady_clock::time_point point() const {
        return std::chrono::steady_clock::time_point(std::chrono::microseconds(micros_.load()));
    }
    void advance(double seconds) { micros_ += static_cast<int64_t>(seconds * 1e6); }

private:
    std::atomic<int64_t> micros_{int64_t{1000} * 1'000'000};
};

// A plain TCP socket for peers that misbehave, from any loopback address (127.0.0.x) so that
// tests can play several sources.
class RawConnection {
public:
    explicit RawConnection(uint16_t port, int receiveBuffer = 0, const char* source = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(std::span<const uint8_t> bytes) {
        (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void send(const Message& message) { send(encodeFrame(message).value()); }

    // Reads what has arrived, waiting up to a millisecond; true once the server has closed.
    bool closedByServer() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0) return false;
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            received_.insert(received_.end(), buffer, buffer + n);
            return false;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    const Bytes& received() const { return received_; }
    // The server's messages that have arrived so far.
    std::vector<Message> messages() const {
        FrameReader reader;
        reader.append(received_);
        std::vector<Message> all;
        for (Message m; reader.next(m);) all.push_back(std::move(m));
        return all;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    Bytes received_;
};

inline ServerOptions quietServer() {
    ServerOptions options;
    options.threads = 2;  // rooms and connections on different loops get exercised too
    return options;
}

class RelayTest : public ::testing::Test {
protected:
    explicit RelayTest(ServerOptions options = quietServer()) : options_(std::move(options)) {
        options_.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            serverLog_.push_back(line);
        };
        options_.clock = [this] { return clock_.point(); };
        options_.timerInterval = std::chrono::milliseconds(1);  // virtual time is seen at once
        startServer();
    }

    // A new server on the same port when there was one (a relay restart).
    void startServer() {
        options_.port = port_;
        server_ = std::make_unique<Server>(options_);
        Result<uint16_t> port = server_->start();
        EXPECT_TRUE(port) << port.error();
        port_ = port ? port.value() : 0;
    }
    ~RelayTest() override {
        peers_.clear();
        server_->stop();
    }

    // A client that has reached the master server, carrying the match's player properties.
    Peer& connectPeer(const std::string& login, const std::string& appVersion = "0.5",
                      ClientOptions options = rejoining()) {
        options.log = [](const std::string&) {};
        if (!options.clock) options.clock = [this] { return clock_.seconds(); };
        peers_.push_back(std::make_unique<Peer>(std::move(options)));
        Peer& peer = *peers_.back();
        peer.client.setNickName(login);
        peer.client.setLocalPlayerProperties(
            {{"loginID", login}, {"playerName", "name-" + login}, {"playerProfile", "avatar1"}});
        peer.client.setSceneLoader(
            [&peer](const std::string& scene) { peer.scenes.push_back(scene); });
        EXPECT_TRUE(peer.client.connect("127.0.0.1", port_, appVersion));
        EXPECT_TRUE(pumpUntil([&] { return peer.client.isConnectedAndReady(); })) << login;
        return peer;
    }

    static ClientOptions rejoining() {
        ClientOptions options;
        options.rejoinSeconds = 10;
        return options;
    }

    // Drops the client without a goodbye, as if its process had died.
    void kill(Peer& peer) {
        std::erase_if(peers_, [&](const auto& p) { return p.get() == &peer; });
    }

    // Services every live client until `done` holds; false when it never did.
    bool pumpUntil(const std::function<bool()>& done, int maxIterations = 3000) {
        for (int i = 0; i < maxIterations; ++i) {
            if (done()) return true;
            for (auto& peer : peers_) {
                if (peer->serviced) peer->client.waitForTraffic(std::chrono::milliseconds(1));
            }
        }
        return done();
    }

    // Moves virtual time in steps, servicing the clients between them, so that heartbeats
    // go out and the server's timers see each step.
    void passTime(double seconds, double step = 0.25) {
        for (double passed = 0; passed < seconds; passed += step) {
            clock_.advance(step);
            pumpUntil([] { return false; }, 10);
        }
    }

    bool serverLogged(const std::string& text) { return serverLogLines(text) > 0; }
    size_t serverLogLines(const std::string& text = "") {
        std::lock_guard lock(logMutex_);
        return std::count_if(serverLog_.begin(), serverLog_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    static RoomOptions publicRoom(const std::string& bet, const std::string& over) {
        return RoomOptions{true, true, 2, {{"bet", bet}, {"over", over}}, {"bet", "over"}};
    }

    // Creates a room with `owner` and brings `others` in by name.
    void meet(Peer& owner, const std::vector<Peer*>& others, const RoomOptions& options = {}) {
        ASSERT_TRUE(owner.client.createRoom("", options));
        ASSERT_TRUE(pumpUntil([&] { return owner.client.inRoom(); }));
        for (Peer* other : others) {
            ASSERT_TRUE(other->client.joinRoom(owner.client.room()->name));
            ASSERT_TRUE(pumpUntil([&] { return other->client.inRoom(); }));
        }
        const int everyone = static_cast<int>(others.size()) + 1;
        ASSERT_TRUE(pumpUntil([&] {
            return std::all_of(
                       others.begin(), others.end(),
                       [&](Peer* p) { return p->client.room()->playerCount() == everyone; }) &&
                   owner.client.room()->playerCount() == everyone;
        }));
    }

    VirtualClock clock_;
    ServerOptions options_;
    std::unique_ptr<Server> server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::mutex logMutex_;
    std::vector<std::string> serverLog_;
};

}  // namespace relay::testing
