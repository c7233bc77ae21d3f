// arcade-relay: the standalone multiplayer relay. Runs until SIGINT or SIGTERM.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "relay/cluster/cluster.h"
#include "relay/server/server.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: arcade-relay --port P [--bind ADDR] [--threads N (default: one per core)]\n"
        "                    [--timeout SECONDS (default: 10)]\n"
        "                    [--seat-keeping SECONDS (default: 10)]\n"
        "                    [--message-rate PER_CONNECTION_PER_SECOND (default: 100)]\n"
        "                    [--max-connections N (default: 100000)]\n"
        "                    [--max-per-address CONNECTIONS_FROM_ONE_ADDRESS (default: 512)]\n"
        "                    [--cluster redis://HOST:PORT --node-id NAME --advertise HOST:PORT]\n");
}

// strtol stops at the first character it cannot use, so the text counts only when something was
// read and the stop is the terminating zero: "80x" and an empty text both fail. A number too big
// for long comes back as LONG_MAX, which is above every max passed in this program. `out` is
// written even when the result is false.
bool parseInteger(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= min && out <= max;
}

// Takes fractions and cuts to whole milliseconds: "2.5" becomes 2500 ms. `out` keeps its old value
// when the text is refused.
bool parseSeconds(const char* text, std::chrono::milliseconds& out) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // The range test is a negated "inside" test because strtod also reads "nan", and NaN compares
    // false with everything; testing for "outside" would let it through.
    if (end == text || *end != '\0' || !(seconds >= 0.05 && seconds <= 3600)) return false;
    out = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    return true;
}

// What --cluster and its companions asked for; `url` empty: no cluster.
struct ClusterFlags {
    std::string url, nodeId, advertise;
};

// Reads the arguments as flag and value pairs; a repeated flag keeps its last value. On false the
// options may be half filled, so the caller must not go on with them.
bool parse(int argc, char** argv, relay::ServerOptions& options, ClusterFlags& cluster) {
    bool havePort = false;
    // The loop ends before a last argument that has no partner, and the parity test in the return
    // catches it: "--port 7000 --bind" makes argc 4, only i = 1 is handled, and 4 % 2 is not 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        long number = 0;
        if (flag == "--port") {
            if (!parseInteger(value, 0, 65535, number)) return false;
            options.port = static_cast<uint16_t>(number);
            havePort = true;
        } else if (flag == "--bind") {
            options.bindAddress = value;
        } else if (flag == "--threads") {
            if (!parseInteger(value, 1, 256, number)) return false;
            options.threads = static_cast<int>(number);
        } else if (flag == "--max-connections") {
            if (!parseInteger(value, 1, 10'000'000, number)) return false;
            options.maxConnections = static_cast<size_t>(number);
        } else if (flag == "--max-per-address") {
            if (!parseInteger(value, 1, 10'000'000, number)) return false;
            options.maxConnectionsPerAddress = static_cast<size_t>(number);
        } else if (flag == "--message-rate") {
            if (!parseInteger(value, 1, 1000000, number)) return false;
            options.messagesPerSecond = static_cast<double>(number);
            // The burst follows the rate at two seconds' worth: a rate of 100 gives 200. Without
            // the flag both fields keep the defaults of ServerOptions.
            options.messageBurst = 2.0 * number;
        } else if (flag == "--cluster") {
            cluster.url = value;
        } else if (flag == "--node-id") {
            cluster.nodeId = value;
        } else if (flag == "--advertise") {
            cluster.advertise = value;
        } else if (flag == "--seat-keeping") {
            if (!parseSeconds(value, options.seatKeeping)) return false;
        } else if (flag != "--timeout" || !parseSeconds(value, options.idleTimeout)) {
            // Reached by an unknown flag and by a bad --timeout value alike. A good --timeout was
            // already stored by the parseSeconds call inside the condition, so it needs no branch
            // of its own.
            return false;
        }
    }
    return havePort && argc % 2 == 1;
}

// The node's share of the cluster, or why the flags do not make one.
relay::Result<std::shared_ptr<relay::cluster::Cluster>> makeCluster(const ClusterFlags& flags) {
    using Made = relay::Result<std::shared_ptr<relay::cluster::Cluster>>;
    relay::Result<relay::cluster::ClusterOptions> options =
        relay::cluster::parseRedisUrl(flags.url);
    if (!options) return Made::failure(options.error());
    if (!relay::cluster::isValidNodeId(flags.nodeId))
        return Made::failure("--node-id takes 1 to 64 letters, digits, '.', '_' or '-'");
    if (!relay::cluster::isValidAdvertise(flags.advertise))
        return Made::failure("--advertise takes the numeric HOST:PORT clients reach this node at");
    // Cluster takes its options in the constructor, so the two checked names have to be added to
    // the parsed URL before it is built.
    options.value().nodeId = flags.nodeId;
    options.value().advertise = flags.advertise;
    return std::make_shared<relay::cluster::Cluster>(options.value());
}

}  // namespace

int main(int argc, char** argv) {
    // Asked before parse(), which would refuse a lone flag for want of a value.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        usage(stdout);
        return 0;
    }
    relay::ServerOptions options;
    // hardware_concurrency() may return 0 when the count is unknown, so at least one thread is
    // kept. This is set before parse() so that --threads can replace it.
    options.threads = std::max(1u, std::thread::hardware_concurrency());  // a loop per core
    ClusterFlags clusterFlags;
    if (!parse(argc, argv, options, clusterFlags)) {
        usage(stderr);
        return 2;
    }
    std::shared_ptr<relay::cluster::Cluster> cluster;
    // Either flag is enough to go through makeCluster's checks, so a half-given set is tested too.
    if (!clusterFlags.url.empty() || !clusterFlags.nodeId.empty()) {
        auto made = makeCluster(clusterFlags);
        if (!made) {
            std::fprintf(stderr, "arcade-relay: %s\n", made.error().c_str());
            return 2;
        }
        cluster = made.value();
        // The object the server uses for matchmaking is the one that main starts and stops below.
        // It must be in the options before the server is built from them.
        options.matchmaking = cluster;
    }
    // Block the stop signals before the loop threads start, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket whose peer has gone raises SIGPIPE, which would end the process;
    // ignored, the write returns an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    relay::Server server(options);
    relay::Result<uint16_t> port = server.start();
    if (!port) {
        std::fprintf(stderr, "arcade-relay: %s\n", port.error().c_str());
        return 1;
    }
    // Registered only once listening, so that no node is sent here before it can take them.
    if (cluster) {
        if (relay::Result<bool> joined = cluster->start(); !joined) {
            std::fprintf(stderr, "arcade-relay: cannot join the cluster: %s\n",
                         joined.error().c_str());
            return 1;
        }
    }
    std::printf("arcade-relay listening on %s:%u with %d threads\n", options.bindAddress.c_str(),
                port.value(), options.threads);
    // Output to a pipe or file is buffered, and the process now sleeps until a signal, so without
    // the flush a waiting reader would not see the line.
    std::fflush(stdout);

    int received = 0;
    // sigwait takes the pending signal without running a handler, so the shutdown below is
    // ordinary code on the main thread.
    sigwait(&stopSignals, &received);
    std::printf("arcade-relay stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    // The server goes first because it holds the cluster as its matchmaking.
    server.stop();
    if (cluster) cluster->stop();
    return 0;
}
