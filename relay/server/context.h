// Server internals shared by connections, rooms and lobbies.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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
    // Rooms keeping the seat of a member whose connection broke.
    std::vector<std::shared_ptr<Room>> keepingSeats;
};

inline constexpr size_t kMaxLobbies = 256;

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

struct ServerContext {
    explicit ServerContext(ServerOptions opts);
    ~ServerContext();

    void log(const std::string& line) const { options.log(line); }
    Clock::time_point now() const { return options.clock(); }

    // The lobby of one application version, made on first use and freed when nobody holds it.
    // Null once kMaxLobbies exist or `source` brought too many into being, so that made-up
    // versions cannot grow the server without bound. Thread-safe.
    std::shared_ptr<Lobby> lobby(const std::string& appVersion, const std::string& source);

    // Counts a new connection from `source`; false when a connection cap is reached.
    // Thread-safe, like release().
    bool admit(const std::string& source);
    void release(const std::string& source);
    // The failed-join budget of `source`: whether it may try a join by name, and charging
    // it for one that failed. Thread-safe.
    bool mayTryJoin(const std::string& source);
    void failedJoin(const std::string& source);

    // Breaks the room <-> connection ownership cycles once the loops have stopped.
    void dropRooms();

    // The loop for a room a connection on `creators` makes: its own, unless another holds
    // fewer rooms. Which loop a connection lands on says nothing of whether it will make a
    // room or join one, so rooms made where they were asked for could crowd on one thread.
    // Thread-safe.
    Loop& roomLoop(Loop& creators) const;

    ServerOptions options;
    std::vector<Loop*> loops;  // fixed before the loops start

private:
    struct Source {
        size_t connections = 0;
        TokenBucket failedJoins;
    };
    struct Listed {
        std::weak_ptr<Lobby> lobby;
        std::string creator;  // the source address whose hello made it
    };
    Source& source(const std::string& address);
    void forgetIdleSources();
    void forgetFreedLobbies();

    std::mutex mutex_;
    std::unordered_map<std::string, Listed> lobbies_;
    std::unordered_map<std::string, Source> sources_;
    size_t connections_ = 0;
};

// A line that may recur very often (a failing accept) is logged at most once per interval,
// with the count of those held back. One thread only.
class RateLimitedLog {
public:
    void note(const ServerContext& context, const std::string& line) {
        const Clock::time_point now = context.now();
        if (logged_ && now - last_ < kInterval) {
            ++held_;
            return;
        }
        context.log(held_ == 0 ? line
                               : line + " (and " + std::to_string(held_) + " more since the last)");
        logged_ = true;
        last_ = now;
        held_ = 0;
    }

private:
    static constexpr auto kInterval = std::chrono::seconds(10);
    bool logged_ = false;
    Clock::time_point last_;
    size_t held_ = 0;
};

}  // namespace relay::detail
