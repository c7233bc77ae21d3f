// arcade-relay-idle-bench: N clients that connect, say hello, set their player properties as
// a menu does and then only heartbeat once a second; measures what they cost the relay: its
// resident memory per connection and its CPU while they idle.
//
// The relay (the arcade-relay program, one loop thread) is pinned to the first core when the
// machine has more, the clients to the rest.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/process.h"
#include "relay/protocol/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int connections = 20'000;
    double seconds = 10;
    std::string relayProgram;  // default: arcade-relay beside this program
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
        } else if (flag == "--relay-program" && hasValue) {
            s.relayProgram = argv[++i];
        } else if (flag == "--json") {
            s.json = true;
        } else {
            return false;
        }
    }
    return s.connections > 0 && s.seconds > 0;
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
    int dropped = 0;  // closed by the relay during the run
    double rssPerConnection = 0;
    double cpuPercent = 0;
};

// Keeps every client heartbeating once a second for `seconds`, reading what comes back.
int heartbeat(std::vector<std::unique_ptr<IdleClient>>& clients, double seconds) {
    const relay::Bytes ping = frame(relay::msg::Ping{});
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<pollfd> fds;
    for (auto& client : clients) fds.push_back({client->fd(), POLLIN, 0});
    std::vector<bool> dropped(clients.size(), false);
    size_t next = 0;
    auto last = Clock::now();
    while (Clock::now() < end) {
        // Spread the pings evenly over each second.
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        size_t due = static_cast<size_t>(elapsed * static_cast<double>(clients.size())) + 1;
        for (; due > 0; --due, next = (next + 1) % clients.size()) clients[next]->send(ping);
        if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0 || dropped[i]) continue;
            if (!clients[i]->discardInput()) {
                dropped[i] = true;
                fds[i].fd = -1;
            }
        }
    }
    return static_cast<int>(std::count(dropped.begin(), dropped.end(), true));
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: arcade-relay-idle-bench [--connections N (default 20000)] [--seconds S (10)]\n"
        "       [--relay-program PATH] [--json]\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fputs(usage, stderr);
        return 2;
    }
    // A socket per client here and one per connection in the relay, which inherits the limit;
    // room to spare for the files this program reads. Raising the hard limit needs privilege.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = static_cast<rlim_t>(settings.connections) + 1024;
    if (limit.rlim_max < wanted) {
        rlimit raised{wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < wanted) {
        settings.connections = static_cast<int>(limit.rlim_cur) - 1024;
        std::fprintf(stderr, "idle bench: descriptor limit %llu, measuring %d connections\n",
                     static_cast<unsigned long long>(limit.rlim_cur), settings.connections);
    }
    std::signal(SIGPIPE, SIG_IGN);

    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const bool pinned = cores > 1;
    const uint16_t port = bench::freePort();
    const std::string program = settings.relayProgram.empty()
                                    ? bench::besideThisProgram("arcade-relay")
                                    : settings.relayProgram;
    if (pinned) bench::pinTo(0, 0);
    bench::ServerProcess relay(
        {program, "--port", std::to_string(port), "--threads", "1", "--max-per-address", "1000000"},
        port);
    if (pinned) bench::pinTo(1, cores - 1);
    if (!relay.waitUntilListening()) {
        std::fprintf(stderr, "idle bench: %s did not start\n", program.c_str());
        return 1;
    }
    std::printf("arcade-relay-idle-bench: %d idle connections, %.1f s; relay on %s\n",
                settings.connections, settings.seconds,
                pinned ? "core 0" : "a shared core (machine too small to pin)");

    const double rssBefore = relay.rssBytes();
    std::vector<std::unique_ptr<IdleClient>> clients;
    Result result;
    for (int i = 0; i < settings.connections; ++i) {
        auto client = std::make_unique<IdleClient>(port, i);
        if (!client->connected()) break;
        clients.push_back(std::move(client));
    }
    result.connected = static_cast<int>(clients.size());
    if (clients.empty()) {
        std::fprintf(stderr, "idle bench: no client could connect\n");
        return 1;
    }
    heartbeat(clients, 2);  // settle: every hello answered, the allocator warmed up
    const double cpuBefore = relay.cpuSeconds();
    result.dropped = heartbeat(clients, settings.seconds);
    result.cpuPercent = 100 * (relay.cpuSeconds() - cpuBefore) / settings.seconds;
    result.rssPerConnection = (relay.rssBytes() - rssBefore) / result.connected;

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
