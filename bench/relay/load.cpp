/*
 * Plays many two-player rooms against a message server and measures how long events take to come
 * back. One interface hides the wire format, with one implementation for the relay and one for
 * MQTT, so a single epoll loop drives both. A run has a fixed order: connect every player, seat
 * hosts and then guests, report ready on the control descriptor, wait there for a start time, send
 * on schedule, drain, and write the result back. The start time is shared state: it ends the
 * keepalives and decides which deliveries count. Raw counters and histogram bins cross the
 * descriptor, so writer and reader must agree on their layout.
 */
#include "bench/relay/load.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>

#include "relay/protocol/protocol.h"

namespace bench {

// Start times, due times and the stamps inside events are all compared with one another, so they
// must all come from this clock.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- round trips ---

void Histogram::add(int64_t micros) {
    // A negative value would turn into a huge index in the cast below.
    micros = std::max<int64_t>(0, micros);
    // Bins are 1 µs wide below kFine and 100 µs wide above: kFine + 250 µs lands in bin kFine + 2.
    // The last bin also takes everything beyond the range.
    const int64_t bin = micros < kFine ? micros : kFine + (micros - kFine) / 100;
    ++bins_[static_cast<size_t>(std::min<int64_t>(bin, kBins - 1))];
}

void Histogram::merge(const Histogram& other) {
    for (size_t i = 0; i < bins_.size(); ++i) bins_[i] += other.bins_[i];
}

uint64_t Histogram::count() const {
    return std::accumulate(bins_.begin(), bins_.end(), uint64_t{0});
}

// Walks the bins until the running count exceeds q of all samples. With 200 samples and q = 0.99,
// wanted is 198, so the answer is the bin holding the 199th smallest.
double Histogram::percentileMs(double q) const {
    const auto wanted = static_cast<uint64_t>(q * static_cast<double>(count()));
    uint64_t seen = 0;
    for (size_t bin = 0; bin < bins_.size(); ++bin) {
        seen += bins_[bin];
        if (seen > wanted) {
            // Reverses the binning in add() and gives the lower edge of the bin: bin kFine + 2
            // reads as kFine + 200 µs.
            const double micros = bin < kFine ? bin : kFine + 100.0 * (bin - kFine);
            return micros / 1000;
        }
    }
    // Reached when the histogram is empty.
    return 0;
}

namespace {

// Parses the leading number and ignores what follows it, so "123|login-4" gives 123. from_chars
// leaves value alone on failure, so text without a number gives -1, which matches no player.
int64_t numberIn(std::string_view text) {
    int64_t value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Players 2k and 2k + 1 share room k: 6 and 7 both get "3".
std::string roomOf(int player) {
    return std::to_string(player / 2);
}

// --- the relay's protocol ---

class RelayProtocol : public Protocol {
public:
    std::string hello(int) const override { return frame(relay::msg::Hello{"bench"}); }
    // The even player creates the room and the odd one joins it, so the generator must hold back
    // the odd player's join until the even one is in.
    std::string join(int player) const override {
        const std::string room = "bench-" + roomOf(player);
        if (player % 2 == 0) return frame(relay::msg::CreateRoom{room, true, false, 2, {}, {}});
        return frame(relay::msg::JoinRoom{room});
    }
    // A score event as the games raise it: identity, run and sequence, plus the time sent.
    std::string event(int player, int64_t sequence, int64_t sentNs) const override {
        // next() reads the sender from the first entry and the send time from the sixth, so these
        // positions must change together with it.
        relay::msg::RaiseEvent raise;
        raise.payload = {"login-" + std::to_string(player),
                         "Player",
                         "avatar1",
                         "4",
                         std::to_string(sequence),
                         std::to_string(sentNs)};
        return frame(raise);
    }
    std::string keepalive() const override { return frame(relay::msg::Ping{}); }

    // Cuts one message off the front of input. The view only moves once a message is decoded, so
    // after Partial the caller can retry with the same bytes and more behind them.
    Cut next(std::string_view& input, Heard& heard) const override {
        if (input.size() < relay::kFrameHeaderBytes) return Cut::Partial;
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        // The body length is big-endian: 00 00 01 02 means 258 bytes.
        const size_t body = size_t{bytes[0]} << 24 | size_t{bytes[1]} << 16 |
                            size_t{bytes[2]} << 8 | size_t{bytes[3]};
        if (input.size() < relay::kFrameHeaderBytes + body) return Cut::Partial;
        auto message = relay::decodeBody({bytes + relay::kFrameHeaderBytes, body});
        if (!message) return Cut::Broken;
        input.remove_prefix(relay::kFrameHeaderBytes + body);
        // The caller reuses one Heard for a whole batch, so the previous message's values must go.
        heard = {};
        std::visit(relay::Overloaded{
                       [&](const relay::msg::Welcome&) { heard.kind = Heard::Welcomed; },
                       [&](const relay::msg::JoinedRoom&) { heard.kind = Heard::Joined; },
                       [&](const relay::msg::OperationFailed&) { heard.kind = Heard::Refused; },
                       [&](const relay::msg::EventReceived& event) {
                           // This leaves only the lambda; the message is still consumed and
                           // reported as Whole.
                           if (event.payload.size() < 6) return;
                           heard.kind = Heard::Delivered;
                           // Skips the six characters of "login-": "login-17" gives 17.
                           heard.fromPlayer = static_cast<int>(
                               numberIn(std::string_view(event.payload[0]).substr(6)));
                           heard.sentNs = numberIn(event.payload[5]);
                       },
                       [](const auto&) {},
                   },
                   message.value());
        return Cut::Whole;
    }

private:
    static std::string frame(const relay::Message& message) {
        const auto bytes = relay::encodeFrame(message);
        return {bytes.value().begin(), bytes.value().end()};
    }
};

// --- MQTT 3.1.1, the little of it a room needs: one topic per room, both players on it ---

class MqttProtocol : public Protocol {
public:
    std::string hello(int player) const override {
        // Protocol level 4, the clean session flag, then a two-byte keepalive of 0x003c seconds.
        // The bytes are appended one by one because a zero byte inside a plain literal would end
        // the string.
        std::string body = field("MQTT") + '\x04' + '\x02' + '\x00' + '\x3c';  // clean, 60 s
        return packet(0x10, body + field("bench-" + std::to_string(player)));
    }
    std::string join(int player) const override {
        // A subscribe with packet id 1 and a final QoS of 0. Both players of a room subscribe to
        // the topic they publish on, so a sender gets its own event back and can time it. The
        // explicit length of 2 keeps the leading zero byte.
        return packet(0x82, std::string("\x00\x01", 2) + field(topicOf(player)) + '\x00');
    }
    // The same content as the relay's score event.
    std::string event(int player, int64_t sequence, int64_t sentNs) const override {
        // next() takes the sender from before the first bar and the send time from after the
        // second, so those fields must keep their places.
        const std::string payload = std::to_string(player) + "|" + std::to_string(sequence) + "|" +
                                    std::to_string(sentNs) + "|login-" + std::to_string(player) +
                                    "|Player|avatar1|4";
        // At QoS 0 a publish carries no packet id, so the payload follows the topic directly.
        return packet(0x30, field(topicOf(player)) + payload);
    }
    std::string keepalive() const override { return std::string("\xc0\x00", 2); }

    Cut next(std::string_view& input, Heard& heard) const override {
        // The length is stored seven bits per byte, lowest first, with the top bit set while more
        // follow: c1 02 gives 0x41 + (2 << 7) = 321. When the loop ends, at is the last length
        // byte and the body starts one further.
        size_t length = 0, at = 1;
        for (int shift = 0;; shift += 7, ++at) {
            if (at >= input.size()) return Cut::Partial;
            // MQTT allows four length bytes, with shifts 0 to 21; a fifth means the stream is out
            // of step.
            if (shift > 21) return Cut::Broken;
            length |= (size_t{static_cast<uint8_t>(input[at])} & 0x7f) << shift;
            if ((static_cast<uint8_t>(input[at]) & 0x80) == 0) break;
        }
        if (input.size() < at + 1 + length) return Cut::Partial;
        const auto type = static_cast<uint8_t>(input[0]) & 0xf0;
        const std::string_view body = input.substr(at + 1, length);
        input.remove_prefix(at + 1 + length);
        heard = {};
        // The second byte of a connect acknowledgement is the return code, and 0 means accepted.
        if (type == 0x20)
            heard.kind = body.size() == 2 && body[1] == 0 ? Heard::Welcomed : Heard::Refused;
        // Two bytes of packet id come before the return code, where 0 grants QoS 0.
        if (type == 0x90)
            heard.kind = body.size() == 3 && body[2] == 0 ? Heard::Joined : Heard::Refused;
        if (type == 0x30 && body.size() >= 2) {
            const size_t topic =
                size_t{static_cast<uint8_t>(body[0])} << 8 | static_cast<uint8_t>(body[1]);
            // The min keeps substr from throwing when the stated topic length runs past the body.
            const std::string_view payload = body.substr(std::min(body.size(), 2 + topic));
            // With no bar at all, first is npos and first + 1 wraps to 0, so the second search
            // fails too and one check covers both cases.
            const size_t first = payload.find('|'), second = payload.find('|', first + 1);
            if (second == std::string_view::npos) return Cut::Whole;
            heard.kind = Heard::Delivered;
            heard.fromPlayer = static_cast<int>(numberIn(payload.substr(0, first)));
            heard.sentNs = numberIn(payload.substr(second + 1));
        }
        return Cut::Whole;
    }

private:
    static std::string topicOf(int player) { return "arcade/room/" + roomOf(player); }
    // A text with its length in two big-endian bytes before it: 300 characters start with 01 2c.
    static std::string field(const std::string& text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} +
               text;
    }
    static std::string packet(uint8_t type, const std::string& body) {
        std::string out(1, static_cast<char>(type));
        size_t length = body.size();
        // Writes the length that next() decodes: 200 becomes c8 01. The loop runs at least once
        // because an empty body still needs a zero length byte.
        do {
            const auto digit = static_cast<uint8_t>(length & 0x7f);
            length >>= 7;
            out += static_cast<char>(length ? digit | 0x80 : digit);
        } while (length);
        return out + body;
    }
};

}  // namespace

std::unique_ptr<Protocol> relayProtocol() {
    return std::make_unique<RelayProtocol>();
}
std::unique_ptr<Protocol> mqttProtocol() {
    return std::make_unique<MqttProtocol>();
}

// --- the generator ---

namespace {

// Welcomed is where a guest waits while its host is not yet in the room; a host passes straight
// through it to Joining.
enum class Stage { Welcoming, Welcomed, Joining, Ready };

struct Player {
    int fd = -1;
    int index = 0;
    Stage stage = Stage::Welcoming;
    // input holds received bytes that do not yet make a whole message; output holds bytes the
    // socket would not take. While output is not empty, epoll also watches the socket for writing.
    std::string input, output;
    int64_t due = 0;
};

constexpr int64_t kKeepaliveNs = 2'000'000'000;
constexpr int64_t kSetupNs = 60'000'000'000;

// Runs on one thread. It keeps references to the protocol and settings, so both must outlive it.
// Players lie in index order, each host directly before its guest, and hostOf() and joined() rely
// on that.
class Generator {
public:
    Generator(const Protocol& protocol, const LoadSettings& settings, int control)
        : protocol_(protocol), settings_(settings), control_(control) {}

    int run() {
        if (!connectAll() || !seatAll()) return 1;
        const char ready = 'R';
        if (::write(control_, &ready, 1) != 1) return 1;
        const int64_t start = awaitStart();
        if (start == 0) return 1;
        play(start);
        return writeResult(control_, result_) ? 0 : 1;
    }

private:
    bool connectAll() {
        epoll_ = epoll_create1(0);
        // The control descriptor is registered as -1; players are registered by their position in
        // players_, so the sign tells them apart.
        watch(control_, -1, EPOLLIN);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(settings_.port);
        if (::inet_pton(AF_INET, settings_.address.c_str(), &address.sin_addr) != 1) {
            std::fprintf(stderr, "relay bench: %s is no IPv4 address\n", settings_.address.c_str());
            return false;
        }
        // Starting at an even index puts hosts at even positions: firstRoom 3 with 2 rooms gives
        // players 6 to 9 at positions 0 to 3.
        const int first = 2 * settings_.firstRoom;
        for (int index = first; index < first + 2 * settings_.rooms; ++index) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
                std::perror("relay bench: player cannot connect");
                return false;
            }
            // Without this, the kernel may hold small events back until earlier data is
            // acknowledged, which would add to the measured round trips.
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Player& player = players_.emplace_back();
            player.fd = fd;
            player.index = index;
            // Must come before send(), which modifies this registration if the socket cannot take
            // everything.
            watch(fd, static_cast<int>(players_.size() - 1), EPOLLIN);
            send(players_.back(), protocol_.hello(index));
        }
        return true;
    }

    bool seatAll() {
        const int64_t deadline = nowNs() + kSetupNs;
        while (seated_ < players_.size()) {
            if (nowNs() > deadline) {
                std::fprintf(stderr, "relay bench: %zu of %zu players seated in time\n", seated_,
                             players_.size());
                return false;
            }
            // Waits at most 100 ms at a time, so the deadline is checked even when nothing
            // arrives.
            if (!serviceFor(100'000'000)) return false;
        }
        return true;
    }

    // The start time the parent writes once every generator is seated; 0 when it is gone.
    int64_t awaitStart() {
        while (!startReceived_) {
            if (!serviceFor(100'000'000)) return 0;
        }
        return start_;
    }

    void play(int64_t start) {
        // Nanoseconds between one player's events: a rate of 20 per second gives 50,000,000.
        const auto interval = static_cast<int64_t>(1e9 / settings_.ratePerPlayer);
        // The seed follows from the first room, so a run repeats its schedule and generators with
        // different first rooms get different ones.
        std::mt19937_64 random(static_cast<uint64_t>(settings_.firstRoom) + 1);
        for (Player& player : players_) {
            // Spreads the first sends over one interval so that players do not all send at once.
            player.due = start + static_cast<int64_t>(random() % static_cast<uint64_t>(interval));
        }
        // Sends come round in one fixed order, so the next one due is always at the cursor.
        std::vector<size_t> order(players_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // One sort is enough because each send moves a player by the same interval: with dues 10,
        // 30 and 45 and an interval of 50, the first becomes 60 and is now last.
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return players_[a].due < players_[b].due; });
        const int64_t end = start + static_cast<int64_t>(settings_.seconds * 1e9);
        // Nothing is raised after end, but the loop keeps reading until here so that late
        // deliveries are still counted.
        const int64_t drainEnd = end + static_cast<int64_t>(settings_.drainSeconds * 1e9);
        int64_t sequence = 0;
        size_t cursor = 0;
        for (int64_t now = nowNs(); now < drainEnd; now = nowNs()) {
            while (now < end && players_[order[cursor]].due <= now) {
                Player& player = players_[order[cursor]];
                // The stamp is taken at the send, not at the due time. Time the bytes then spend
                // queued in output counts towards the round trip.
                if (send(player, protocol_.event(player.index, sequence++, nowNs()))) {
                    ++result_.raised;
                }
                // Counts on from the due time rather than from now, so a late send does not lower
                // the rate; overdue events are caught up in this loop.
                player.due += interval;
                cursor = (cursor + 1) % order.size();
            }
            const int64_t wake = now < end ? std::min(players_[order[cursor]].due, end) : drainEnd;
            serviceFor(std::max<int64_t>(0, wake - now));
        }
    }

    // One wait for traffic of at most `ns`, and everything that arrived; false when a player's
    // stream broke or the parent is gone.
    bool serviceFor(int64_t ns) {
        std::array<epoll_event, 256> events;
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
        // The timeout has nanosecond resolution, which epoll_wait's whole milliseconds lack; sends
        // due within a fraction of a millisecond need it. A failed wait returns a negative count
        // and skips the loop.
        const int ready = epoll_pwait2(epoll_, events.data(), events.size(), &timeout, nullptr);
        for (int k = 0; k < ready; ++k) {
            const int which = static_cast<int>(events[k].data.u32);
            if (which < 0 && !readControl()) return false;
            if (which < 0) continue;
            Player& player = players_[static_cast<size_t>(which)];
            if ((events[k].events & EPOLLOUT) && !flush(player)) return false;
            if ((events[k].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) && !receive(player)) {
                return false;
            }
        }
        keepAlive();
        return true;
    }

    bool readControl() {
        int64_t start = 0;
        // The start time arrives as the raw bytes of an int64_t; a closed descriptor gives a short
        // read.
        if (::read(control_, &start, sizeof start) != sizeof start) return false;
        start_ = start;
        startReceived_ = true;
        return true;
    }

    // Servers drop connections that stay silent; every player pings while it waits.
    void keepAlive() {
        const int64_t now = nowNs();
        // start_ turns nonzero when the start time arrives. From then on the events keep the
        // connections busy, and pings would only mix with the measured traffic.
        if (start_ != 0 || now - lastKeepalive_ < kKeepaliveNs) return;
        lastKeepalive_ = now;
        for (Player& player : players_) send(player, protocol_.keepalive());
    }

    bool receive(Player& player) {
        for (;;) {
            const ssize_t got = ::recv(player.fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                std::fprintf(stderr, "relay bench: the server closed player %d\n", player.index);
                return false;
            }
            if (got < 0) break;
            player.input.append(buffer_.data(), static_cast<size_t>(got));
            // A partly filled buffer means the socket was most likely drained, which saves a call.
            // Epoll is level-triggered here, so anything left over is reported again.
            if (static_cast<size_t>(got) < buffer_.size()) break;
        }
        // A view into player.input, so nothing hear() calls may change that string; replies only
        // touch output.
        std::string_view unread = player.input;
        Protocol::Heard heard;
        Protocol::Cut cut;
        while ((cut = protocol_.next(unread, heard)) == Protocol::Cut::Whole) hear(player, heard);
        if (cut == Protocol::Cut::Broken) {
            std::fprintf(stderr, "relay bench: player %d cannot read its server\n", player.index);
            return false;
        }
        // Drops the consumed front in one go: with 300 bytes held and 40 unread, 260 are erased.
        player.input.erase(0, player.input.size() - unread.size());
        return true;
    }

    void hear(Player& player, const Protocol::Heard& heard) {
        switch (heard.kind) {
            case Protocol::Heard::Welcomed:
                return welcomed(player);
            case Protocol::Heard::Joined:
                return joined(player);
            case Protocol::Heard::Refused:
                ++result_.refused;
                return;
            case Protocol::Heard::Delivered:
                // Skips events stamped before the start, including those whose time could not be
                // parsed and came out as -1.
                if (start_ == 0 || heard.sentNs < start_) return;
                ++result_.delivered;
                // Every copy counts as delivered, but only the sender's own copy is timed.
                if (heard.fromPlayer == player.index) {
                    result_.roundTrips.add((nowNs() - heard.sentNs) / 1000);
                }
                return;
            case Protocol::Heard::Nothing:
                return;
        }
    }

    // Called for a player's own welcome and again by joined() for a guest that was waiting. A
    // guest whose host is not Ready stays in Welcomed and sends nothing yet.
    void welcomed(Player& player) {
        player.stage = Stage::Welcomed;
        const bool guest = player.index % 2 == 1;
        if (guest && hostOf(player).stage != Stage::Ready) return;
        player.stage = Stage::Joining;
        send(player, protocol_.join(player.index));
    }

    void joined(Player& player) {
        player.stage = Stage::Ready;
        ++seated_;
        if (player.index % 2 == 1) return;
        Player& guest = (&player)[1];
        // A guest still in Welcoming needs no push: its own welcome will find the host Ready.
        if (guest.stage == Stage::Welcomed) welcomed(guest);
    }

    Player& hostOf(Player& guest) { return (&guest)[-1]; }

    // Writes at once what the socket takes and keeps the rest for when it can take more.
    bool send(Player& player, const std::string& bytes) {
        // Bytes already queued must go out first, or this message would land in the middle of an
        // earlier one.
        if (!player.output.empty()) {
            player.output += bytes;
            return true;
        }
        const ssize_t sent =
            ::send(player.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(bytes.size())) return true;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // When the socket took nothing, sent is -1 and the max keeps the whole message.
        player.output = bytes.substr(static_cast<size_t>(std::max<ssize_t>(0, sent)));
        // The position is worked out from the address, so player must be an element of players_,
        // not a copy.
        watch(player.fd, static_cast<int>(&player - players_.data()), EPOLLIN | EPOLLOUT,
              EPOLL_CTL_MOD);
        return true;
    }

    bool flush(Player& player) {
        const ssize_t sent = ::send(player.fd, player.output.data(), player.output.size(),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        player.output.erase(0, static_cast<size_t>(sent));
        if (player.output.empty()) {
            // A socket is nearly always writable, so leaving EPOLLOUT on with nothing to send
            // would end each wait at once.
            watch(player.fd, static_cast<int>(&player - players_.data()), EPOLLIN, EPOLL_CTL_MOD);
        }
        return true;
    }

    void watch(int fd, int which, uint32_t events, int op = EPOLL_CTL_ADD) {
        epoll_event event{events, {}};
        event.data.u32 = static_cast<uint32_t>(which);
        epoll_ctl(epoll_, op, fd, &event);
    }

    const Protocol& protocol_;
    const LoadSettings& settings_;
    int control_;
    int epoll_ = -1;
    std::vector<Player> players_;
    size_t seated_ = 0;
    int64_t start_ = 0;
    // Ends the wait in awaitStart(); start_ alone cannot, since 0 there also stands for no start
    // yet.
    bool startReceived_ = false;
    int64_t lastKeepalive_ = 0;
    LoadResult result_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

// Moves all `size` bytes through `io` (read or write), however many calls it takes.
template <class Io, class Byte>
bool whole(Io io, int fd, Byte* bytes, size_t size) {
    // read and write may move fewer bytes than asked. End of stream or an error before the last
    // byte gives false.
    while (size > 0) {
        const ssize_t done = io(fd, bytes, size);
        if (done <= 0) return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    return whole(::write, fd, static_cast<const char*>(data), size);
}

bool readAll(int fd, void* data, size_t size) {
    return whole(::read, fd, static_cast<char*>(data), size);
}

}  // namespace

int runGenerator(const Protocol& protocol, const LoadSettings& settings, int control) {
    return Generator(protocol, settings, control).run();
}

bool writeResult(int fd, LoadResult& r) {
    // readResult() expects these three counters in this order, followed by all the bins.
    const uint64_t counts[] = {r.raised, r.delivered, r.refused};
    auto& bins = r.roundTrips.bins();
    return writeAll(fd, counts, sizeof counts) &&
           writeAll(fd, bins.data(), bins.size() * sizeof bins[0]);
}

bool readResult(int fd, LoadResult& r) {
    uint64_t counts[3] = {};
    auto& bins = r.roundTrips.bins();
    if (!readAll(fd, counts, sizeof counts) ||
        !readAll(fd, bins.data(), bins.size() * sizeof bins[0])) {
        return false;
    }
    // The counters are set only once everything has arrived; after a failure the bins may already
    // be partly overwritten.
    r.raised = counts[0];
    r.delivered = counts[1];
    r.refused = counts[2];
    return true;
}

}  // namespace bench
