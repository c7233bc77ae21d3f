// A relay node's share of a cluster: several arcade-relay processes with one lobby in Redis.
//
// Every node takes connections and matchmaking requests; a room lives on the node that created
// it, and a client whose room is elsewhere is redirected there with a ticket. Decisions run as
// Lua scripts inside Redis, so no two nodes give away the same seat. Each node registers with a
// heartbeat and a time to live: a node that dies drops out, with its rooms, when its
// registration expires. Redis is reached from one thread of the node's own, so rooms in play
// never wait for it; when it cannot be reached, new matchmaking fails with ErrorCode::Unavailable
// and rooms already playing go on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "relay/ops/metrics.h"
#include "relay/protocol/protocol.h"
#include "relay/server/matchmaking.h"

namespace relay::cluster {

struct ClusterOptions {
    std::string redisHost = "127.0.0.1";
    uint16_t redisPort = 6379;
    std::string nodeId;     // unique in the cluster
    std::string advertise;  // "HOST:PORT" (numeric) where clients reach this node
    std::chrono::milliseconds heartbeat{1000};
    std::chrono::milliseconds nodeTtl{3000};  // a silent node drops out after this
    // A redirect's reserved seat, for a client that follows at once: short, so that redirects
    // nobody follows hold seats only briefly.
    std::chrono::milliseconds ticketTtl{5'000};
    // How long random joins from other nodes pass by a room that a redirected client could not
    // reach (its node's advertised address is wrong, or not reachable from where players are).
    std::chrono::milliseconds unreachedPause{30'000};
    // Longest wait for a connection or a reply before Redis counts as gone.
    std::chrono::milliseconds redisTimeout{1000};
    std::function<void(const std::string&)> log;  // plain lines; default: standard error
};

// "redis://HOST:PORT" with a numeric or "localhost" host.
Result<ClusterOptions> parseRedisUrl(std::string_view url, ClusterOptions options = {});
// Node ids are 1 to 64 letters, digits, '.', '_' or '-'.
bool isValidNodeId(std::string_view id);
// "HOST:PORT" with a numeric host, as clients need it.
bool isValidAdvertise(std::string_view address);

class Cluster : public Matchmaking {
public:
    explicit Cluster(ClusterOptions options);
    ~Cluster() override;  // stops
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // Registers the node and starts its Redis thread. Waits out a registration of the same id
    // that a stopped predecessor left (up to the time to live), and fails when another node
    // holds the id still. A Redis that cannot be reached does not stop the start: the node keeps
    // trying and refuses matchmaking until it succeeds.
    Result<bool> start();
    // Takes the node and its rooms out of the cluster and stops the thread. Safe to call twice.
    void stop();

    void place(PlacementRequest request, std::function<void(Placement)> done) override;
    void redeem(std::string appVersion, std::string ticket,
                std::function<void(Redemption)> done) override;
    void seatReleased(const std::string& appVersion, const std::string& room,
                      bool removed) override;
    void listingChanged(const std::string& appVersion, const std::string& room, bool isOpen,
                        bool isVisible, const Properties& listed) override;
    bool takesClients() const override;

    // Names the node's registration and Redis counts in `registry`, which it must outlive.
    void registerMetrics(metrics::Registry& registry) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace relay::cluster
