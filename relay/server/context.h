// Server internals shared by connections, rooms and lobbies.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "relay/server/server.h"

namespace relay::detail {

class Connection;
class Lobby;

using Clock = std::chrono::steady_clock;
// An encoded frame shared by every receiver of a broadcast.
using SharedFrame = std::shared_ptr<const Bytes>;

// Encodes a message for sending; nullptr (and a log line) when it exceeds the wire bounds.
SharedFrame makeFrame(const Message& message, const std::function<void(const std::string&)>& log);

// One event loop and the connections pinned to it; touched only from its own thread.
struct Loop {
    asio::io_context io{1};
    asio::steady_timer sweepTimer{io};
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections;
};

inline constexpr size_t kMaxLobbies = 256;

struct ServerContext {
    explicit ServerContext(ServerOptions opts);
    ~ServerContext();

    void log(const std::string& line) const { options.log(line); }
    // The lobby of one application version, made on first use; null once kMaxLobbies exist,
    // so made-up versions cannot grow the server without bound. Thread-safe.
    Lobby* lobby(const std::string& appVersion);
    // Breaks the room <-> connection ownership cycles once the loops have stopped.
    void dropRooms();

    ServerOptions options;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Lobby>> lobbies_;
};

// Allows `rate` actions per second on average and `burst` at once.
class TokenBucket {
public:
    TokenBucket(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}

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

private:
    void refill(Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - last_).count();
        tokens_ = std::min(burst_, tokens_ + seconds * rate_);
        last_ = now;
    }

    double rate_, burst_, tokens_;
    Clock::time_point last_ = Clock::now();
};

}  // namespace relay::detail
