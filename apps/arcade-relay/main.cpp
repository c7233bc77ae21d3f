// arcade-relay: the standalone multiplayer relay. SIGTERM drains it (the matches in play end
// first), a second SIGTERM or SIGINT stops it at once, SIGHUP reads its config file again.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "relay/cluster/cluster.h"
#include "relay/ops/config.h"
#include "relay/ops/endpoint.h"
#include "relay/ops/log.h"
#include "relay/server/server.h"

namespace {

// Builds the settings from the command line and an optional config file, starts a relay server
// with them, and then steers the process by signals taken on the main thread. Start-up and reload
// both read their settings through configure, so they accept the same input. main starts the
// server first, then the optional cluster membership and metrics endpoint, and waits in awaitStop
// until it is time to drain or stop. The signals must be blocked before the first thread starts,
// because awaitStop and drain collect them by waiting, not through handlers.
void usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: arcade-relay --port P [--bind ADDR] [--threads N (default: one per core)]\n"
        "                    [--timeout SECONDS (default: 10)]\n"
        "                    [--seat-keeping SECONDS (default: 10)]\n"
        "                    [--message-rate PER_CONNECTION_PER_SECOND (default: 100)]\n"
        "                    [--max-connections N (default: 100000)]\n"
        "                    [--max-per-address CONNECTIONS_FROM_ONE_ADDRESS (default: 512)]\n"
        "                    [--cluster redis://HOST:PORT --node-id NAME --advertise HOST:PORT]\n"
        "                    [--metrics HOST:PORT (Prometheus text at /metrics; default: off)]\n"
        "                    [--drain-seconds SECONDS (default: 300; 0: no drain)]\n"
        "                    [--log-level debug|info|warn|error (default: info)]\n"
        "                    [--config FILE (`flag = value` lines; flags given here win)]\n");
}

// Accepts the text only if the number runs to its end: "12x" leaves end at the 'x' and fails, and
// an empty string leaves end at text. A value too large for long is clamped by strtol and then
// fails the range check. out is written even on failure, so callers must look at the result first.
bool parseInteger(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= min && out <= max;
}

bool parseSeconds(const char* text, std::chrono::milliseconds& out) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // The range test is negated as a whole so that NaN, for which both comparisons are false, is
    // refused too. out stays untouched on failure; "2.5" gives 2500 ms.
    if (end == text || *end != '\0' || !(seconds >= 0.05 && seconds <= 3600)) return false;
    out = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    return true;
}

// What --cluster and its companions asked for; `url` empty: no cluster.
struct ClusterFlags {
    std::string url, nodeId, advertise;
};

// The program's own settings beside the server's.
struct ProgramFlags {
    ClusterFlags cluster;
    std::string metricsHost;
    uint16_t metricsPort = 0;  // with metricsHost empty: no metrics
    std::chrono::milliseconds drainTime{300'000};
    relay::ops::Level logLevel = relay::ops::Level::Info;
};

// False means either an unknown flag or a bad value. parse tries this last and treats both alike,
// so a new flag needs a branch here or there to be accepted.
bool parseProgramFlag(const std::string& flag, const char* value, ProgramFlags& program) {
    ClusterFlags& cluster = program.cluster;
    if (flag == "--cluster") {
        cluster.url = value;
    } else if (flag == "--node-id") {
        cluster.nodeId = value;
    } else if (flag == "--advertise") {
        cluster.advertise = value;
    } else if (flag == "--metrics") {
        return relay::metrics::parseHostPort(value, program.metricsHost, program.metricsPort);
    } else if (flag == "--log-level") {
        return relay::ops::parseLevel(value, program.logLevel);
    } else if (flag == "--drain-seconds") {
        // parseSeconds refuses anything below 0.05, so the exact text "0" is let through here with
        // the zero already stored. Other values go to parseSeconds, which overwrites the zero:
        // "30" ends as 30000 ms, while "0.0" is rejected.
        program.drainTime = std::chrono::milliseconds(0);
        return std::string(value) == "0" || parseSeconds(value, program.drainTime);
    } else {
        return false;
    }
    return true;
}

bool parse(const std::vector<std::string>& args, relay::ServerOptions& options,
           ProgramFlags& program) {
    bool havePort = false;
    const size_t argc = args.size();
    // Flags and values are read in pairs after the program name, and a repeated flag overwrites
    // the earlier one, which is how the command line wins over the config file. A last flag
    // without a value is not visited here; the odd-count test at the end catches it, as in four
    // arguments ending in --bind.
    for (size_t i = 1; i + 1 < argc; i += 2) {
        const std::string& flag = args[i];
        const char* value = args[i + 1].c_str();
        long number = 0;
        if (flag == "--port") {
            // Zero passes the check, so main prints the port that start returns and not this one.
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
            // The burst follows the rate: 100 messages per second allow a burst of 200.
            options.messageBurst = 2.0 * number;
        } else if (flag == "--seat-keeping") {
            if (!parseSeconds(value, options.seatKeeping)) return false;
        } else if (flag == "--timeout") {
            if (!parseSeconds(value, options.idleTimeout)) return false;
        } else if (!parseProgramFlag(flag, value, program)) {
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
    // The URL yields the base options and the node's own identity is added to them. The cluster is
    // only built here; main starts it once the server listens.
    options.value().nodeId = flags.nodeId;
    options.value().advertise = flags.advertise;
    return std::make_shared<relay::cluster::Cluster>(options.value());
}

// The command line with the config file's settings before it; false with a message when the
// two do not make a valid setup.
bool configure(int argc, char** argv, relay::ServerOptions& options, ProgramFlags& program,
               std::string& configPath) {
    std::string error;
    const std::vector<std::string> args = relay::ops::withConfig(argc, argv, {}, configPath, error);
    if (!error.empty()) {
        std::fprintf(stderr, "arcade-relay: %s\n", error.c_str());
        return false;
    }
    if (parse(args, options, program)) return true;
    usage(stderr);
    return false;
}

// What SIGHUP may change while the server runs: the connection caps and the log level. The
// rest takes a restart; a file that no longer reads keeps what runs.
void reload(int argc, char** argv, relay::Server& server, relay::ops::Log& log,
            std::chrono::milliseconds& drainTime) {
    // Parsing starts from fresh defaults, not from the running values, so a cap that was deleted
    // from the file goes back to its default. Nothing reaches the server until the whole input has
    // parsed.
    relay::ServerOptions options;
    ProgramFlags program;
    std::string path;
    if (!configure(argc, argv, options, program, path)) {
        return log.error("config not reloaded: the settings stay as they were");
    }
    server.setConnectionCaps(options.maxConnections, options.maxConnectionsPerAddress);
    log.setLevel(program.logLevel);
    // This is main's own variable, passed by reference, so the new value counts for a drain that
    // starts later. A drain already under way keeps the deadline it worked out at its start.
    drainTime = program.drainTime;
    log.info("config reloaded from " + (path.empty() ? std::string("the command line") : path) +
             ": max-connections=" + std::to_string(options.maxConnections) +
             " max-per-address=" + std::to_string(options.maxConnectionsPerAddress));
}

// Until a stop signal, reloading the config on SIGHUP; the signal that came.
int awaitStop(const sigset_t& signals, const std::function<void()>& onReload) {
    for (;;) {
        int received = 0;
        // sigwait needs these signals blocked, as main has done; otherwise their default action
        // could end the process before this call takes them.
        sigwait(&signals, &received);
        if (received != SIGHUP) return received;
        // The reload runs as ordinary code on the main thread, not inside a signal handler, so it
        // is free to allocate memory, read files and write to the log.
        onReload();
    }
}

// Lets the matches in play end: until no room is left, the drain time runs out or a second
// stop signal comes. True when it drained in full.
bool drain(relay::Server& server, const sigset_t& signals, std::chrono::milliseconds drainTime,
           const std::function<void()>& onReload, relay::ops::Log& log) {
    server.drain();
    log.info("draining: " + std::to_string(server.rooms()) + " rooms in play, at most " +
             std::to_string(drainTime.count() / 1000) + " s");
    // The steady clock keeps the deadline in place when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + drainTime;
    const timespec poll{0, 200'000'000};
    while (server.rooms() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            log.warn("drain time over with " + std::to_string(server.rooms()) +
                     " rooms in play; stopping them");
            return false;
        }
        // This wait is also the pause between two looks at the room count. After 200 ms without a
        // signal it returns -1, which matches neither test below, and the loop checks the rooms
        // and the deadline again.
        const int received = sigtimedwait(&signals, nullptr, &poll);
        if (received == SIGHUP) onReload();
        if (received == SIGTERM || received == SIGINT) {
            log.warn("second stop signal: stopping " + std::to_string(server.rooms()) + " rooms");
            return false;
        }
    }
    log.info("drained: no room left");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        usage(stdout);
        return 0;
    }
    relay::ServerOptions options;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one. It is
    // set before configure runs so that --threads can replace it.
    options.threads = std::max(1u, std::thread::hardware_concurrency());  // a loop per core
    ProgramFlags program;
    std::string configPath;
    if (!configure(argc, argv, options, program, configPath)) return 2;
    relay::ops::Log log;
    log.setLevel(program.logLevel);
    options.log = [&log](const std::string& line) { log.info(line); };
    options.warn = [&log](const std::string& line) { log.warn(line); };
    std::shared_ptr<relay::cluster::Cluster> cluster;
    const ClusterFlags& clusterFlags = program.cluster;
    // A node id without a URL also goes to makeCluster, so it is checked there and not silently
    // ignored.
    if (!clusterFlags.url.empty() || !clusterFlags.nodeId.empty()) {
        auto made = makeCluster(clusterFlags);
        if (!made) {
            std::fprintf(stderr, "arcade-relay: %s\n", made.error().c_str());
            return 2;
        }
        cluster = made.value();
        // Must be set before the server is constructed from these options below.
        options.matchmaking = cluster;
    }
    // Blocked before the loop threads start, so only the waits below see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Without this, writing to a connection whose peer has gone could kill the process; now the
    // write returns an error.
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
    relay::metrics::Registry registry;
    server.registerMetrics(registry);
    if (cluster) cluster->registerMetrics(registry);
    relay::metrics::Endpoint metrics(registry);
    if (!program.metricsHost.empty()) {
        std::string error;
        const uint16_t bound = metrics.start(program.metricsHost, program.metricsPort, error);
        // Port 0 is the failure value here, with the reason left in error.
        if (bound == 0) {
            std::fprintf(stderr, "arcade-relay: %s\n", error.c_str());
            return 1;
        }
        std::printf("arcade-relay metrics on %s:%u\n", program.metricsHost.c_str(), bound);
    }
    std::printf("arcade-relay listening on %s:%u with %d threads\n", options.bindAddress.c_str(),
                port.value(), options.threads);
    // Output to a pipe or file is buffered in blocks, so a program waiting for the listening line
    // would not see it without the flush.
    std::fflush(stdout);

    std::chrono::milliseconds drainTime = program.drainTime;
    const auto onReload = [&] { reload(argc, argv, server, log, drainTime); };
    const int received = awaitStop(signals, onReload);
    std::printf("arcade-relay stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stdout);
    // SIGINT skips the drain, and so does a drain time of zero. The result of drain is not needed,
    // as the server is stopped either way.
    if (received == SIGTERM && drainTime.count() > 0)
        drain(server, signals, drainTime, onReload, log);
    // The server holds the cluster as its matchmaking, so it stops before the cluster does.
    server.stop();
    if (cluster) cluster->stop();
    return 0;
}
