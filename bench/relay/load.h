// The relay bench's load generator: players on raw non-blocking sockets, one epoll loop per
// generator process, speaking either the relay's protocol or MQTT. Nothing per player but its
// socket, so tens of thousands of players fit inside the descriptor limit, and both servers
// see the same client doing the same work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

int64_t nowNs();

// Round trips in microseconds: 1 us steps up to 10 ms, 100 us steps up to 10 s, then one bin.
class Histogram {
public:
    static constexpr int kFine = 10'000;
    static constexpr int kBins = kFine + 100'000 + 1;

    void add(int64_t micros);
    void merge(const Histogram& other);
    uint64_t count() const;
    double percentileMs(double q) const;
    std::vector<uint64_t>& bins() { return bins_; }

private:
    std::vector<uint64_t> bins_ = std::vector<uint64_t>(kBins);
};

// What one player says and how it reads its server. Players 2k and 2k+1 share room k; the even
// one is its host.
class Protocol {
public:
    struct Heard {
        enum Kind { Nothing, Welcomed, Joined, Delivered, Refused } kind = Nothing;
        int fromPlayer = -1;  // Delivered: the player that raised it
        int64_t sentNs = 0;   // Delivered: when it was raised
    };

    virtual ~Protocol() = default;
    virtual std::string hello(int player) const = 0;
    // Sent once welcomed; a guest sends it only once its host has joined.
    virtual std::string join(int player) const = 0;
    virtual std::string event(int player, int64_t sequence, int64_t sentNs) const = 0;
    virtual std::string keepalive() const = 0;
    enum class Cut { Whole, Partial, Broken };
    // Reads the first message of `input` and moves `input` past it when it is whole.
    virtual Cut next(std::string_view& input, Heard& heard) const = 0;
};

std::unique_ptr<Protocol> relayProtocol();
std::unique_ptr<Protocol> mqttProtocol();

struct LoadSettings {
    std::string address = "127.0.0.1";  // the server's, numeric
    uint16_t port = 0;
    int firstRoom = 0, rooms = 0;
    double ratePerPlayer = 100;
    double seconds = 10;
    double drainSeconds = 1;
};

struct LoadResult {
    uint64_t raised = 0, delivered = 0, refused = 0;
    Histogram roundTrips;
};

// One generator's life, in a child process: connects and seats its players, writes one byte to
// `control` once they are all in their rooms (or exits 1 when they are not within a minute),
// reads the start time back, raises events at the steady rate from then for `seconds`, reads
// what comes back for `drainSeconds` more, and writes its LoadResult to `control`.
int runGenerator(const Protocol& protocol, const LoadSettings& settings, int control);

// Both ends of what runGenerator writes to its control socket.
bool writeResult(int fd, LoadResult& result);
bool readResult(int fd, LoadResult& result);

}  // namespace bench
