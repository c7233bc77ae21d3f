// arcade-relay-idle-bench: N clients that connect, say hello, set their player properties as
// a menu does and then only heartbeat, as often as the relay client does; measures what they
// cost the relay: its resident memory per connection and its CPU while they idle.
//
// The relay (the arcade-relay program, one loop thread) is pinned to --relay-core when the
// machine has more, the clients to the rest.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/process.h"
#include "relay/client/client.h"
#include "relay/protocol/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int connections = 20'000;
    double seconds = 10;
    std::string relayProgram;  // default: arcade-relay beside this program
    int relayCore = 0;
    bool json = false;
};

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--connections" && hasValue) {
            s.connections = std::atoi(argv[++i]);
        } else if (flag == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (flag == "--relay-core" && hasValue) {
            s.relayCore = std::atoi(argv[++i]);
        } else if (flag == "--relay-program" && hasValue) {
            s.relayProgram = argv[++i];
        } else if (flag == "--json") {
            s.json = true;
        } else {
            return false;
        }
    }
    return s.connections > 0 && s.seconds > 0 && s.relayCore >= 0;
}

relay::Bytes frame(const relay::Message& message) {
    return relay::encodeFrame(message).value();
}

// One idle client: a socket that has been welcomed and pings now and then.
class IdleClient {
public:
    explicit IdleClient(uint16_t port, int index) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        const std::string login = "idle-" + std::to_string(index);
        send(frame(relay::msg::Hello{"idle-bench"}));
        send(frame(relay::msg::SetPlayerProperties{
            {{"loginID", login}, {"playerName", login}, {"playerProfile", "avatar3"}}}));
        connected_ = true;
    }
    ~IdleClient() { ::close(fd_); }

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    void send(const relay::Bytes& bytes) {
        (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Reads and forgets what the relay sent; false once it closed the connection.
    bool discardInput() {
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct Result {
    int connected = 0;
    int dropped = 0;  // closed by the relay at any time of the run
    double rssPerConnection = 0;
    double cpuPercent = 0;
};

// Keeps every client heartbeating as the relay client does, from the moment it connects, and
// reads what comes back. Connecting many sockets from one address takes long once the ephemeral
// ports run short; clients left silent all that while would outlast the relay's idle timeout.
class Heartbeats {
public:
    void add(std::unique_ptr<IdleClient> client) {
        fds_.push_back({client->fd(), POLLIN, 0});
        clients_.push_back(std::move(client));
    }
    size_t size() const { return clients_.size(); }
    int dropped() const { return dropped_; }

    // Pings the clients due since the last step, spread evenly over each heartbeat interval,
    // and waits up to `wait` for answers.
    void step(std::chrono::milliseconds wait) {
        const auto now = Clock::now();
        owed_ += std::chrono::duration<double>(now - last_).count() / beatSeconds_ *
                 static_cast<double>(clients_.size());
        last_ = now;
        if (clients_.empty()) return;
        for (; owed_ >= 1; owed_ -= 1, next_ = (next_ + 1) % clients_.size()) {
            clients_[next_]->send(ping_);
        }
        if (::poll(fds_.data(), fds_.size(), static_cast<int>(wait.count())) <= 0) return;
        for (size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i].fd < 0 || fds_[i].revents == 0) continue;
            if (!clients_[i]->discardInput()) {
                ++dropped_;
                fds_[i].fd = -1;  // poll skips it from now on
            }
        }
    }
    void run(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) step(std::chrono::milliseconds(10));
    }

private:
    const relay::Bytes ping_ = frame(relay::msg::Ping{});
    const double beatSeconds_ = relay::ClientOptions{}.heartbeatSeconds;
    double owed_ = 0;  // pings due but not yet sent, a fraction carried between steps
    std::vector<std::unique_ptr<IdleClient>> clients_;
    std::vector<pollfd> fds_;
    size_t next_ = 0;
    Clock::time_point last_ = Clock::now();
    int dropped_ = 0;
};

// Connects up to `count` clients, heartbeating those connected meanwhile.
void connectClients(Heartbeats& heartbeats, uint16_t port, int count) {
    const auto start = Clock::now();
    auto lastStep = start;
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<IdleClient>(port, i);
        if (!client->connected()) break;
        heartbeats.add(std::move(client));
        if (Clock::now() - lastStep >= std::chrono::milliseconds(10)) {
            heartbeats.step(std::chrono::milliseconds(0));
            lastStep = Clock::now();
        }
        if ((i + 1) % 5000 == 0) {
            std::printf("  %d connected\n", i + 1);
            std::fflush(stdout);
        }
    }
    std::printf("  %zu connected in %.1f s\n", heartbeats.size(),
                std::chrono::duration<double>(Clock::now() - start).count());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: arcade-relay-idle-bench [--connections N (default 20000)] [--seconds S (10)]\n"
        "       [--relay-core C (default 0)] [--relay-program PATH] [--json]\n";
    Settings settings;
    if (auto exit = bench::usageExit(argc, argv, usage, parse(argc, argv, settings))) return *exit;
    // A socket per client here and one per connection in the relay, which inherits the limit;
    // room to spare for the files this program reads.
    const rlim_t wanted = static_cast<rlim_t>(settings.connections) + 1024;
    const rlim_t limit = bench::liftDescriptorLimit(wanted);
    if (limit < wanted) {
        settings.connections = static_cast<int>(limit) - 1024;
        std::fprintf(stderr, "idle bench: descriptor limit %llu, measuring %d connections\n",
                     static_cast<unsigned long long>(limit), settings.connections);
    }
    std::signal(SIGPIPE, SIG_IGN);

    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const bool pinned = cores > 1 && settings.relayCore < cores;
    const uint16_t port = bench::freePort();
    const std::string program = settings.relayProgram.empty()
                                    ? bench::besideThisProgram("arcade-relay")
                                    : settings.relayProgram;
    if (pinned) bench::pinTo(settings.relayCore, settings.relayCore);
    bench::ServerProcess relay(
        {program, "--port", std::to_string(port), "--threads", "1", "--max-per-address", "1000000"},
        port);
    if (pinned) bench::pinAwayFrom(settings.relayCore, settings.relayCore);
    if (!relay.waitUntilListening()) {
        std::fprintf(stderr, "idle bench: %s did not start\n", program.c_str());
        return 1;
    }
    std::printf("arcade-relay-idle-bench: %d idle connections, %.1f s; relay on %s\n",
                settings.connections, settings.seconds,
                pinned ? ("core " + std::to_string(settings.relayCore)).c_str()
                       : "a shared core (machine too small to pin)");

    const double rssBefore = relay.rssBytes();
    Heartbeats heartbeats;
    connectClients(heartbeats, port, settings.connections);
    Result result;
    result.connected = static_cast<int>(heartbeats.size());
    if (result.connected == 0) {
        std::fprintf(stderr, "idle bench: no client could connect\n");
        return 1;
    }
    heartbeats.run(2);  // settle: every hello answered, the allocator warmed up
    const double cpuBefore = relay.cpuSeconds();
    heartbeats.run(settings.seconds);
    result.cpuPercent = 100 * (relay.cpuSeconds() - cpuBefore) / settings.seconds;
    result.rssPerConnection = (relay.rssBytes() - rssBefore) / result.connected;
    result.dropped = heartbeats.dropped();

    std::printf(
        "relay: %d connected, %d dropped; %.0f bytes of resident memory per connection, %.1f%% "
        "of one core while they heartbeat\n",
        result.connected, result.dropped, result.rssPerConnection, result.cpuPercent);
    if (settings.json) {
        std::printf(
            "{\"connections\":%d,\"dropped\":%d,\"rss_bytes_per_connection\":%.0f,"
            "\"cpu_percent\":%.2f}\n",
            result.connected, result.dropped, result.rssPerConnection, result.cpuPercent);
    }
    return 0;
}
