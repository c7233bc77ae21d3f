// arcade-relay-floor-bench: what arcade-relay-bench's traffic costs this machine before any
// relay logic. A minimal single-threaded epoll server copies each fixed-size frame to both
// players of its room, writing what one loop turn sends a socket in one send; players in another
// process drive it as arcade-relay-bench's drive the relay (spinning, never sleeping). Its CPU
// per delivery on one core is the floor under the relay's: nearly all of it is the kernel's TCP
// work, which on loopback includes the receiving socket's side.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/relay/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The defaults make 1000 players raising 100,000 events a second, and as each event goes to both
// players of its room, 200,000 deliveries a second. No flag sets clientThreads.
struct Settings {
    int rooms = 500;
    double rate = 100;  // events per second raised by each player
    double seconds = 10;
    int core = 0;
    int clientThreads = 4;

    int connections() const { return 2 * rooms; }
};

// A score event as the relay frames it.
constexpr size_t kFrameBytes = 68;

// Returns false for an unknown flag, and for one given last without its value, since hasValue is
// then false and no branch matches. atoi and atof give 0 for text without a number, so `--rooms
// abc` fails the range check at the end.
bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--rooms" && hasValue) {
            s.rooms = std::atoi(argv[++i]);
        } else if (flag == "--rate" && hasValue) {
            s.rate = std::atof(argv[++i]);
        } else if (flag == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (flag == "--core" && hasValue) {
            s.core = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return s.rooms > 0 && s.rate > 0 && s.seconds > 0 && s.core >= 0;
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// RUSAGE_SELF counts this process alone, so the forked players' time stays out. System time is
// added to user time because the socket calls are charged there.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Without this, Nagle's algorithm could hold back a small frame while earlier data waits for its
// acknowledgement.
void setNoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// --- the server ---

struct Peer {
    int fd = -1;
    size_t partner = 0;
    // unread keeps the start of a frame whose rest has not arrived; unsent keeps bytes the socket
    // has yet to take, in the order they were queued.
    std::string unread, unsent;
    // True while this peer's index is in dirty_, so that it is listed there once however many
    // frames a turn queues for it.
    bool queued = false;
};

struct Tally {
    uint64_t deliveries = 0, sends = 0, reads = 0, turns = 0;
};

class FloorServer {
public:
    explicit FloorServer(const Settings& settings) : settings_(settings) {}

    // Waits on the blocking listener for one player after another, so the players must be
    // connecting from another process by then. The index in peers_ is also the epoll tag, which
    // takes run() from an event straight to its peer.
    bool accept(int listener) {
        peers_.resize(static_cast<size_t>(settings_.connections()));
        epoll_ = epoll_create1(0);
        for (size_t i = 0; i < peers_.size(); ++i) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd < 0) return false;
            setNoDelay(fd);
            peers_[i].fd = fd;
            // Pairs players by order of arrival: 0 with 1, 2 with 3. connections() is even, so
            // each index has a partner.
            peers_[i].partner = i ^ 1;
            // Edge triggered: a socket is reported when new data arrives, not for as long as data
            // remains, so readAll has to empty it each time.
            epoll_event event{EPOLLIN | EPOLLET, {}};
            event.data.u64 = i;
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        }
        return true;
    }

    Tally run(double forSeconds) {
        Tally tally;
        const int64_t end = nowNs() + static_cast<int64_t>(forSeconds * 1e9);
        std::vector<epoll_event> events(512);
        while (nowNs() < end) {
            const int ready =
                epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 50);
            ++tally.turns;
            // The ready sockets are all read before anything is sent, so frames from both players
            // of a room to one peer can leave in one send.
            for (int k = 0; k < ready; ++k) readAll(events[k].data.u64, tally);
            flush(tally);
        }
        return tally;
    }

    void close() {
        for (Peer& peer : peers_) ::close(peer.fd);
    }

private:
    void readAll(size_t index, Tally& tally) {
        Peer& peer = peers_[index];
        for (;;) {
            const ssize_t got = ::recv(peer.fd, buffer_.data(), buffer_.size(), 0);
            ++tally.reads;
            if (got <= 0) return;
            peer.unread.append(buffer_.data(), static_cast<size_t>(got));
            forward(index, tally);
            if (static_cast<size_t>(got) < buffer_.size()) return;  // the socket is empty
        }
    }

    void forward(size_t index, Tally& tally) {
        Peer& from = peers_[index];
        // Rounds down to whole frames: 150 unread bytes give 150 / 68 * 68 = 136, so two frames
        // are forwarded and 14 bytes stay for the next read.
        const size_t whole = from.unread.size() / kFrameBytes * kFrameBytes;
        for (size_t offset = 0; offset < whole; offset += kFrameBytes) {
            queue(index, from.unread.substr(offset, kFrameBytes), tally);
            queue(from.partner, from.unread.substr(offset, kFrameBytes), tally);
        }
        from.unread.erase(0, whole);
    }

    void queue(size_t index, const std::string& frame, Tally& tally) {
        Peer& to = peers_[index];
        to.unsent += frame;
        ++tally.deliveries;
        if (!std::exchange(to.queued, true)) dirty_.push_back(index);
    }

    void flush(Tally& tally) {
        for (size_t index : dirty_) {
            Peer& peer = peers_[index];
            peer.queued = false;
            const ssize_t sent =
                ::send(peer.fd, peer.unsent.data(), peer.unsent.size(), MSG_NOSIGNAL);
            ++tally.sends;
            // The socket may take fewer bytes than offered; the rest stays at the front of unsent,
            // ahead of frames queued later.
            if (sent > 0) peer.unsent.erase(0, static_cast<size_t>(sent));
        }
        dirty_.clear();
    }

    const Settings& settings_;
    std::vector<Peer> peers_;
    std::vector<size_t> dirty_;
    // One buffer serves all peers, since readAll copies each read into the peer's own unread
    // before the next recv.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    int epoll_ = -1;
};

// --- the players ---

// Reads and forgets what the socket holds; false once the server has closed it.
bool drain(int fd, std::vector<char>& buffer) {
    ssize_t got = 0;
    do {
        got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (got > 0);
    // recv gives 0 for a closed connection and -1 once nothing is left to read. Other errors give
    // -1 too and count as still open.
    return got != 0;
}

// Sends each player's frames at a steady rate, spread over one interval, and reads what comes
// back, until the server closes the connections.
void playPlayers(const Settings& settings, uint16_t port, int thread) {
    std::vector<int> fds;
    const int epoll = epoll_create1(0);
    // Threads take the players in strides: with 4 threads, thread 1 has players 1, 5, 9 and so on.
    for (int i = thread; i < settings.connections(); i += settings.clientThreads) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "floor bench: player %d cannot connect\n", i);
            std::exit(1);
        }
        setNoDelay(fd);
        epoll_event event{EPOLLIN, {}};
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        fds.push_back(fd);
    }
    const auto interval = static_cast<int64_t>(1e9 / settings.rate);
    std::mt19937_64 random(static_cast<uint64_t>(thread) + 1);
    const int64_t start = nowNs();
    std::vector<int64_t> due;
    for (size_t i = 0; i < fds.size(); ++i) {
        due.push_back(start + static_cast<int64_t>(random() % static_cast<uint64_t>(interval)));
    }
    const std::string frame(kFrameBytes, '\x01');
    std::vector<epoll_event> events(256);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int64_t now = nowNs();
        for (size_t i = 0; i < fds.size(); ++i) {
            if (now < due[i]) continue;
            (void)!::send(fds[i], frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Counted from the due time and not from now, so a late pass does not lower the rate:
            // missed frames go out one per pass until the player has caught up.
            due[i] += interval;
        }
        // A zero timeout keeps the loop spinning, so a frame that falls due is not held up by a
        // sleeping poll.
        const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 0);
        for (int k = 0; k < ready; ++k) {
            if (!drain(events[k].data.fd, buffer)) return;  // the server is done
        }
    }
}

// In a process of its own, away from the server's core, so that the server's figures are its
// own.
void runPlayers(const Settings& settings, uint16_t port) {
    bench::pinAwayFrom(settings.core, settings.core);
    std::vector<std::thread> threads;
    for (int t = 0; t < settings.clientThreads; ++t) {
        threads.emplace_back(playPlayers, std::cref(settings), port, t);
    }
    for (auto& thread : threads) thread.join();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: arcade-relay-floor-bench [--rooms R (500)] [--rate EVENTS_PER_PLAYER_S (100)]\n"
        "       [--seconds S (10)] [--core C (0)]\n";
    Settings settings;
    if (auto exit = bench::usageExit(argc, argv, usage, parse(argc, argv, settings))) return *exit;
    // Each process holds one descriptor per player, and the child inherits the limit, so it is
    // raised before the fork.
    bench::liftDescriptorLimit(static_cast<rlim_t>(settings.connections()) + 1024);

    const uint16_t port = bench::freePort();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = loopback(port);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4096) != 0) {
        std::fprintf(stderr, "floor bench: cannot listen on port %u\n", port);
        return 1;
    }
    // The listener is already listening, so connections made before accept() runs wait in its
    // backlog instead of being refused.
    const pid_t players = fork();
    if (players == 0) {
        runPlayers(settings, port);
        return 0;
    }
    // Pinned after the fork, so the players' process does not start out bound to this core.
    bench::pinTo(settings.core, settings.core);
    FloorServer server(settings);
    if (!server.accept(listener)) {
        std::fprintf(stderr, "floor bench: the players could not all connect\n");
        return 1;
    }
    server.run(1);  // every player sending by then
    const double cpuBefore = cpuSeconds();
    const Tally tally = server.run(settings.seconds);
    const double cpu = cpuSeconds() - cpuBefore;
    // Closing is what ends the players: drain sees it, their threads return and the child exits.
    // waitpid would wait forever if it came first.
    server.close();
    waitpid(players, nullptr, 0);

    const double deliveries = static_cast<double>(tally.deliveries);
    // For example, 200,000 deliveries a second at 0.4 s of CPU per second print as 40% of the core
    // and 2 us per delivery.
    std::printf(
        "floor: %d players, %.0f deliveries/s; CPU %.1f%% of core %d, %.2f us per delivery; "
        "%.2f sends, %.2f reads per delivery, %.1f deliveries per loop turn\n",
        settings.connections(), deliveries / settings.seconds, 100 * cpu / settings.seconds,
        settings.core, deliveries > 0 ? 1e6 * cpu / deliveries : 0.0,
        static_cast<double>(tally.sends) / deliveries,
        static_cast<double>(tally.reads) / deliveries,
        deliveries / static_cast<double>(tally.turns));
    return 0;
}
