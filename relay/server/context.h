// Server internals shared by connections, rooms and lobbies.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "relay/ops/metrics.h"
#include "relay/server/server.h"

namespace relay::detail {

class Connection;
class Lobby;
class Room;

using Clock = std::chrono::steady_clock;
// An encoded frame shared by every receiver of a broadcast.
using SharedFrame = std::shared_ptr<const Bytes>;

// Encodes a message for sending; nullptr (and a log line) when it exceeds the wire bounds.
SharedFrame makeFrame(const Message& message, const std::function<void(const std::string&)>& log);

// One event loop and what is pinned to it; touched only from its own thread, but for `rooms`.
struct Loop {
    // Rooms pinned here, which new rooms weigh to spread over the loops. Shared with the rooms,
    // which may outlive the loop in a handler it drops.
    std::shared_ptr<std::atomic<int>> rooms = std::make_shared<std::atomic<int>>(0);
    asio::io_context io{1};
    asio::steady_timer sweepTimer{io};
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections;
    // Every connection of the loop reads into this one buffer and keeps only what is left of
    // an unfinished frame, so that an idle connection holds no read buffer.
    std::vector<uint8_t> readBuffer = std::vector<uint8_t>(64 * 1024);
    // Connections with frames queued in this loop turn; written once each at its end.
    std::vector<std::shared_ptr<Connection>> toFlush;
    bool flushPosted = false;
    // When the loop last read input, the start of what it now delivers.
    std::chrono::steady_clock::time_point heardAt;
    // Rooms keeping the seat of a member whose connection broke.
    std::vector<std::shared_ptr<Room>> keepingSeats;
};

inline constexpr size_t kMaxLobbies = 256;
// The one answer to a join or rejoin of a room that does not exist, whoever asks, and to one
// whose failed-join budget is spent.
inline constexpr const char* kNoSuchRoom = "Room does not exist";
inline constexpr const char* kTooManyFailures = "Too many failed attempts, try again later";
// What a draining relay tells those who ask it for a new room or a rematch.
inline constexpr const char* kDraining =
    "This relay is restarting: it starts no new matches, try again in a moment";
inline constexpr const char* kNoRematch =
    "This relay is restarting: no rematch in this room, start a new match";

// Allows `rate` actions per second on average and `burst` at once.
class TokenBucket {
public:
    TokenBucket(double rate, double burst, Clock::time_point now)
        : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

    bool take(Clock::time_point now) {
        refill(now);
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }
    bool empty(Clock::time_point now) {
        refill(now);
        return tokens_ < 1;
    }
    bool full(Clock::time_point now) {
        refill(now);
        return tokens_ >= burst_;
    }

private:
    void refill(Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - last_).count();
        tokens_ = std::min(burst_, tokens_ + std::max(0.0, seconds) * rate_);
        last_ = std::max(last_, now);
    }

    double rate_, burst_, tokens_;
    Clock::time_point last_;
};

// Lines that may recur very often (a failing accept, a flood of refusals) are logged at most
// once per interval and kind, with the count of those held back. Thread-safe.
class RateLimitedLog {
public:
    // `kind` is one of a fixed set of texts of ours, never built from what a peer sent.
    void note(const std::string& kind, const std::string& line, Clock::time_point now,
              const std::function<void(const std::string&)>& log);

private:
    static constexpr auto kInterval = std::chrono::seconds(10);
    struct Kind {
        Clock::time_point last;
        size_t held = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

// What the server counts as it goes, read by a metrics scrape (Server::registerMetrics).
struct Counters {
    // Open connections by the phase they are in (Connection::State but Closed).
    static constexpr const char* kStates[] = {"awaiting_hello", "lobby", "joining", "in_room",
                                              "leaving"};
    metrics::Gauge connections[std::size(kStates)];
    // Connections turned away at once, and requests answered with OperationFailed by code.
    static constexpr const char* kTurnedAway[] = {"connection_cap", "out_of_cluster", "draining"};
    metrics::Counter turnedAway[std::size(kTurnedAway)];
    static constexpr const char* kCodes[] = {
        "",           "no_matching_room",  "no_such_room", "room_full",       "room_closed",
        "name_taken", "too_many_attempts", "not_allowed",  "invalid_request", "seat_expired",
        "unavailable"};
    metrics::Counter refused[std::size(kCodes)];
    void refuse(ErrorCode code) {
        const auto index = static_cast<size_t>(code);
        if (index < std::size(refused)) refused[index].add();
    }
    metrics::Counter eventsIn, eventsDelivered, eventsDropped, slowReadersCut;
    metrics::Counter rejoins, redirects;
    metrics::Gauge keptSeats;
    // From reading what a loop turn handled to writing what it queued, per connection written.
    metrics::Histogram delivery{metrics::latencyBounds()};
};

struct ServerContext {
    explicit ServerContext(ServerOptions opts);
    ~ServerContext();

    void log(const std::string& line) const { options.log(line); }
    // A line of `kind` (see RateLimitedLog), for what a peer can make happen at will.
    void logOften(const std::string& kind, const std::string& line) {
        often_.note(kind, line, now(), options.warn);
    }
    Clock::time_point now() const { return options.clock(); }

    // The lobby of one application version, made on first use and freed when nobody holds it.
    // Null once `source` brought too many into being, or once kMaxLobbies exist and `source`
    // has made one already, so that made-up versions cannot grow the server without bound nor
    // lock out the first client of a new version from elsewhere. Thread-safe.
    std::shared_ptr<Lobby> lobby(const std::string& appVersion, const std::string& source);

    // Counts a new connection from `source`; false when a connection cap is reached.
    // Thread-safe, like release().
    bool admit(const std::string& source);
    void setConnectionCaps(size_t total, size_t perAddress);
    void release(const std::string& source);

    // The failed-join record of `source`, which reconnecting does not reset. Thread-safe.
    enum class JoinRecord {
        Clean,   // no failure for failedJoinMemory: not held back by others' failures
        Failed,  // failed lately: held back too while the lobby's budget is spent
        Spent,   // its own budget is spent: joins by name are refused
    };
    JoinRecord joinRecord(const std::string& source);
    void failedJoin(const std::string& source);

    // Redirect tickets given to `source` whose seat may still be reserved: bounded, so that
    // redirects nobody follows cannot hold the seats of a cluster. A placement that may end in
    // a redirect takes one first (false: none left), and says how it ended: a ticket of that
    // lifetime, or none. Thread-safe.
    bool takeTicket(const std::string& source);
    void ticketPlaced(const std::string& source, std::optional<std::chrono::milliseconds> lifetime);

    // Bytes the server keeps for `source`: the player identities of its connections and the
    // state of the rooms it made. Whether `more` stays within the address's budget, and the
    // count itself. Thread-safe.
    bool mayHoldBytes(const std::string& source, size_t more);
    void countBytes(const std::string& source, std::ptrdiff_t change);

    // Breaks the room <-> connection ownership cycles once the loops have stopped.
    void dropRooms();

    // The loop for a room a connection on `creators` makes: its own, unless another holds
    // fewer rooms. Which loop a connection lands on says nothing of whether it will make a
    // room or join one, so rooms made where they were asked for could crowd on one thread.
    // Thread-safe.
    Loop& roomLoop(Loop& creators) const;

    ServerOptions options;
    std::vector<Loop*> loops;  // fixed before the loops start
    Counters counters;
    // Set once on SIGTERM: no new rooms, no new connections, no second match in a room.
    std::atomic<bool> draining = false;

    // Lobbies in use, and players seated in open, visible rooms with a free seat. Thread-safe.
    size_t lobbyCount();
    size_t waitingPlayers();
    void drain();

private:
    struct Source {
        size_t connections = 0;
        TokenBucket failedJoins;
        Clock::time_point lastFailedJoin = Clock::time_point::min();
        std::vector<Clock::time_point> tickets;  // until when each reserves a seat
        size_t bytes = 0;
    };
    struct Listed {
        std::weak_ptr<Lobby> lobby;
        std::string creator;  // the source address whose hello made it
    };
    Source& source(const std::string& address);
    std::vector<std::shared_ptr<Lobby>> liveLobbies();
    void forgetIdleSources();
    void forgetFreedLobbies();

    std::mutex mutex_;
    std::unordered_map<std::string, Listed> lobbies_;
    std::unordered_map<std::string, Source> sources_;
    size_t connections_ = 0;
    RateLimitedLog often_;
};

}  // namespace relay::detail
