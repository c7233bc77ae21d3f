// The relay server: rooms, matchmaking and message fan-out for realtime matches over TCP.
//
// Runs one event loop per thread. Each room is pinned to the loop that held the fewest rooms
// when it was made, and its creator and joiners move to that loop, so a room's traffic stays on
// one thread and the message path takes no lock. What one loop turn sends a connection leaves
// in one write. A member whose
// connection breaks keeps its seat for a while, for clients that rejoin (see msg::KeepSeats).
// Usable in-process (tests, headless runner) or behind the arcade-relay program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "relay/ops/metrics.h"
#include "relay/protocol/protocol.h"
#include "relay/server/matchmaking.h"

namespace relay {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port
    int threads = 1;
    // Time as the server judges it: idleness, rates, kept seats. Called on every loop thread.
    // Default: the steady clock; tests pass one they drive.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // How often, in real time, each loop looks at its timers. 0: a tenth of the idle timeout,
    // between 5 ms and 1 s.
    std::chrono::milliseconds timerInterval{0};
    // A connection that sends no complete message for this long is dropped.
    std::chrono::milliseconds idleTimeout{10'000};
    // The seat of a room member whose connection broke, kept for a client that rejoins.
    std::chrono::milliseconds seatKeeping{10'000};
    // Connections at once, in all and from one source address. Beyond, a new one is told why
    // and closed.
    size_t maxConnections = 100'000;
    size_t maxConnectionsPerAddress = 512;
    // Lobbies (one per application version) that connections from one address may bring into
    // being; a lobby with nobody in it is freed.
    size_t maxLobbiesPerAddress = 16;
    // Members of one room, also of rooms that asked for no limit.
    uint8_t maxRoomMembers = 16;
    // Messages per connection: room messages (events, remote calls, instantiations, property
    // and scene changes), matchmaking requests, and player property and nick name changes in a
    // room or not.
    double messagesPerSecond = 100;
    double messageBurst = 200;
    // Failed joins by name and rejoins, per source address and per lobby. Private room codes
    // have only 512 values, so guessing is throttled: while an address's budget is spent its
    // joins by name are refused; while a lobby's is spent, those of addresses that failed
    // lately are, but never the first try of an address with no recent failure.
    double failedJoinsPerSecond = 0.5;
    double failedJoinBurst = 10;
    double lobbyFailedJoinsPerSecond = 5;
    double lobbyFailedJoinBurst = 100;
    // How long after its last failed join an address counts as having failed lately.
    std::chrono::milliseconds failedJoinMemory{60'000};
    // Bytes waiting for a slow reader: beyond `lagBytes` unreliable events are dropped for it,
    // beyond `maxQueuedBytes` it is cut off.
    size_t lagBytes = 64 * 1024;
    size_t maxQueuedBytes = 1024 * 1024;
    size_t maxObjectsPerRoom = kMaxListItems;
    // Bytes a room keeps (its properties and its network objects' template names, keys and
    // values counted), and what the server keeps for one source address in all: the player
    // identities of its connections and the rooms it made. Beyond, the request is refused.
    size_t maxRoomBytes = 32 * 1024;
    size_t maxBytesPerAddress = 4 * 1024 * 1024;
    // Redirect tickets (in a cluster) one address may hold while their seats are reserved;
    // beyond, its joins are placed on this node only, so that redirects nobody follows cannot
    // hold the waiting seats of the cluster. 0: an eighth of maxConnectionsPerAddress, as
    // players behind one address (a carrier's NAT) look for matches at once too.
    size_t maxTicketsPerAddress = 0;
    // One plain line per call, from any loop thread. Default: standard error. `warn` takes
    // what a peer can make recur (refusals, closes, throttles), once per interval and kind
    // with a count; default: `log`.
    std::function<void(const std::string&)> log;
    std::function<void(const std::string&)> warn;
    // Matchmaking shared with other nodes; null: this server's lobby alone (the default).
    std::shared_ptr<Matchmaking> matchmaking;
};

class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts the loop threads; the value is the bound port. A stopped server does not
    // start again.
    Result<uint16_t> start();
    // Closes every connection and joins the loop threads. Safe to call twice.
    void stop();
    uint16_t port() const;

    // Drains before a restart: new connections are turned away, new rooms and a second match
    // in a room (a rematch) refused, and in a cluster this node's rooms leave the shared
    // lobby; the matches in play go on. Thread-safe; stop() ends it.
    void drain();
    bool draining() const;
    // New caps on connections (a reloaded config); those open beyond stay. Thread-safe.
    void setConnectionCaps(size_t maxConnections, size_t maxConnectionsPerAddress);
    // Rooms that exist now: a drained server has none left. Thread-safe.
    size_t rooms() const;

    // Names the server's counts in `registry`, which the server must outlive.
    void registerMetrics(metrics::Registry& registry) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace relay
