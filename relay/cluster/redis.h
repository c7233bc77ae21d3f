// One blocking connection to Redis, with timeouts, for the cluster's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct redisContext;

namespace relay::cluster {

struct Reply {
    enum class Kind { Nil, Integer, Text, Error, List };
    Kind kind = Kind::Nil;
    long long integer = 0;
    std::string text;  // a string or status; for an error, the reason
    std::vector<Reply> items;

    static Reply error(std::string reason) { return {Kind::Error, 0, std::move(reason), {}}; }
    bool failed() const { return kind == Kind::Error; }
};

using Command = std::vector<std::string>;

class Redis {
public:
    Redis(std::string host, uint16_t port, std::chrono::milliseconds timeout);
    ~Redis();
    Redis(const Redis&) = delete;
    Redis& operator=(const Redis&) = delete;

    // Empty on success, else why Redis cannot be reached.
    std::string connect();
    bool connected() const { return context_ != nullptr; }
    const std::string& where() const { return where_; }

    // Sends every command before reading any reply (one round trip for the lot). A broken or
    // silent connection fails the replies still owed and is closed; connect() opens it again.
    std::vector<Reply> run(const std::vector<Command>& commands);
    Reply run(const Command& command);

    // Round trips made and those that failed (no connection, broken, silent), for metrics;
    // read from any thread.
    uint64_t roundTrips() const { return roundTrips_.load(std::memory_order_relaxed); }
    uint64_t failures() const { return failures_.load(std::memory_order_relaxed); }

private:
    void close();

    std::string host_;
    uint16_t port_;
    std::chrono::milliseconds timeout_;
    std::string where_;
    redisContext* context_ = nullptr;
    std::atomic<uint64_t> roundTrips_{0}, failures_{0};
};

}  // namespace relay::cluster
