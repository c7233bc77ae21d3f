// A cluster on loopback for one test: a redis-server in a temp folder and arcade-relay nodes
// on free ports, each a real process; clients that look for a match as the lobby does.
#pragma once

#include <hiredis.h>

#include <filesystem>

#include "tests/relay/relay_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/program.h"

namespace cluster::testing {

using namespace relay;
using relay::testing::Peer;
using testsupport::Program;
using testsupport::runToEnd;

// A client with the lobby's habits: a random join that finds nothing creates the room, and a
// create that fails is tried again.
struct Seeker : Peer {
    Seeker(ClientOptions options, Properties filter)
        : Peer(std::move(options)), filter(std::move(filter)) {}

    // The filter serves as the room's properties and its keys as the list of keys to match on, so
    // another Seeker with an equal filter can find the room.
    RoomOptions publicRoom() const {
        Strings keys;
        for (const auto& [key, value] : filter) keys.push_back(key);
        return RoomOptions{true, true, 2, filter, keys};
    }
    void seek() { client.joinRandomRoom(filter); }
    void onJoinRandomFailed(ErrorCode code, const std::string& message) override {
        Peer::onJoinRandomFailed(code, message);
        // Other codes, such as Unavailable, start no create, so a test that stops Redis sees one
        // failure for one seek.
        if (code == ErrorCode::NoMatchingRoom) client.createRoom("", publicRoom());
    }
    void onCreateRoomFailed(ErrorCode code, const std::string& message) override {
        Peer::onCreateRoomFailed(code, message);
        // A retry while matchmaking is unavailable would just fail again, so that code ends the
        // chain.
        if (code != ErrorCode::Unavailable) client.createRoom("", publicRoom());
    }

    Properties filter;
};

class ClusterTest : public ::testing::Test {
protected:
    static constexpr int kNodes = 3;

    // `nodeFlags`: more arcade-relay flags for every node.
    explicit ClusterTest(std::vector<std::string> nodeFlags = {})
        : nodeFlags_(std::move(nodeFlags)) {
        std::filesystem::create_directories(folder_);
        startRedisOnAFreePort();
        for (int i = 0; i < kNodes; ++i) startNode(i);
    }
    ~ClusterTest() override {
        peers_.clear();
        nodes_.clear();
        redis_.reset();
        std::filesystem::remove_all(folder_);
    }

    // A free port found now can be taken by a parallel test before redis binds it: a few tries
    // on fresh ports, then the failure is real.
    void startRedisOnAFreePort() {
        for (int attempt = 0; attempt < 3 && !(redis_ && redis_->ready()); ++attempt) {
            redisPort_ = static_cast<uint16_t>(testsupport::unusedLoopbackPort());
            launchRedis();
        }
        ASSERT_TRUE(redis_->ready()) << "redis-server did not start";
    }

    // Again on its own port, as after a restart.
    void startRedis() {
        launchRedis();
        ASSERT_TRUE(redis_->ready()) << "redis-server did not start";
    }

    void launchRedis() {
        redis_ = std::make_unique<Program>(
            std::vector<std::string>{"redis-server", "--port", std::to_string(redisPort_), "--bind",
                                     "127.0.0.1", "--dir", folder_.string(), "--save", "",
                                     "--appendonly", "no", "--logfile", ""},
            folder_ / "redis.log", "Ready to accept connections");
    }

    void startNode(int index) {
        const std::string name = "node" + std::to_string(index + 1);
        // Its port is advertised, so it is chosen before the start: retried on a fresh one when a
        // parallel test took it first.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const uint16_t port = static_cast<uint16_t>(testsupport::unusedLoopbackPort());
            std::vector<std::string> args{ARCADE_RELAY_PROGRAM,
                                          "--port",
                                          std::to_string(port),
                                          "--threads",
                                          "2",
                                          "--max-per-address",
                                          "5000",
                                          "--cluster",
                                          "redis://127.0.0.1:" + std::to_string(redisPort_),
                                          "--node-id",
                                          name,
                                          "--advertise",
                                          "127.0.0.1:" + std::to_string(port)};
            args.insert(args.end(), nodeFlags_.begin(), nodeFlags_.end());
            auto node = std::make_unique<Program>(args, folder_ / (name + ".log"),
                                                  "arcade-relay listening");
            if (!node->ready() && attempt < 2) continue;
            nodes_.push_back(std::move(node));
            ports_.push_back(port);
            break;
        }
        ASSERT_TRUE(nodes_.back()->ready()) << name << " did not start";
    }

    // This starts the connection without waiting for it. Extra arguments go to P's constructor,
    // such as a Seeker's filter. The returned reference stays good as peers_ grows, because the
    // vector holds pointers.
    template <class P = Peer, class... Extra>
    P& connect(int node, const std::string& login, ClientOptions options = {}, Extra&&... extra) {
        options.log = [](const std::string&) {};
        auto peer = std::make_unique<P>(std::move(options), std::forward<Extra>(extra)...);
        P& made = *peer;
        peers_.push_back(std::move(peer));
        made.client.setNickName(login);
        made.client.setLocalPlayerProperties({{"loginID", login}});
        EXPECT_TRUE(made.client.connect("127.0.0.1", ports_[node], "0.5"));
        return made;
    }

    // Services every client until `done` holds. Each turn waits a little for traffic when there
    // are few clients, and only services when there are many.
    bool pumpUntil(const std::function<bool()>& done, int maxTurns = 20000) {
        // The limit is in turns, not time, so a test with many clients, whose turns do not wait,
        // may need a larger one.
        for (int turn = 0; turn < maxTurns; ++turn) {
            if (done()) return true;
            for (auto& peer : peers_) {
                // A peer with this flag off is left unserviced while the others go on.
                if (!peer->serviced) continue;
                if (peers_.size() > 8) {
                    peer->client.service();
                } else {
                    peer->client.waitForTraffic(std::chrono::milliseconds(1));
                }
            }
        }
        return done();
    }

    bool everyoneReady() {
        return std::all_of(peers_.begin(), peers_.end(),
                           [](const auto& p) { return p->client.isConnectedAndReady(); });
    }

    // One reply from the cluster's Redis, as text (nil: empty), for what only Redis can tell.
    std::string redisText(const std::vector<std::string>& command) {
        // A new connection for each command lets this work again after Redis restarts.
        // "unreachable" equals none of the replies the tests wait for, so a wait simply goes on.
        redisContext* c = redisConnect("127.0.0.1", redisPort_);
        if (!c || c->err) {
            // On a connection error hiredis still returns a context, which has to be freed; null
            // means it could not be allocated.
            if (c) redisFree(c);
            return "unreachable";
        }
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& word : command) {
            // Lengths are passed along, so a word with a space in it, such as a node's record,
            // stays one argument.
            argv.push_back(word.c_str());
            lengths.push_back(word.size());
        }
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        std::string text;
        // A nil or error reply matches none of these types and gives an empty string.
        if (reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS))
            text.assign(reply->str, reply->len);
        if (reply && reply->type == REDIS_REPLY_INTEGER) text = std::to_string(reply->integer);
        // For an array the result is the number of elements, not their contents.
        if (reply && reply->type == REDIS_REPLY_ARRAY) text = std::to_string(reply->elements);
        if (reply) freeReplyObject(reply);
        redisFree(c);
        return text;
    }

    std::filesystem::path folder_ =
        std::filesystem::path(::testing::TempDir()) /
        ("arcade-cluster-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> nodeFlags_;
    uint16_t redisPort_ = 0;
    std::unique_ptr<Program> redis_;
    std::vector<std::unique_ptr<Program>> nodes_;
    std::vector<uint16_t> ports_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace cluster::testing
