// arcade-relay-bench: the relay's capacity beside a local mosquitto broker's. R rooms of two
// players each raise score events at a steady rate to the whole room; for each room count in
// --rooms the bench reports the deliveries per second offered and carried, the round trip from
// raising an event to receiving its own copy (p50, p99), and the server's CPU per delivery. The
// capacity at the end is the highest offered load a server carried in full with a p99 within
// 5 ms and within 50 ms.
//
// Players come from load generators of ours (bench/relay/load.h), several processes sharing
// nothing with the server: one epoll loop each and one socket per player, so that the same
// client drives both servers and ten thousand rooms fit inside the descriptor limit. Both
// servers are pinned to the same --server-cores cores (from --first-server-core on) when the
// machine has more, the generators to the rest; mosquitto runs as it is built, one thread.
//
// With --server-netns the servers run in that network namespace and listen on --server-address,
// and the players (this program) wherever it was started: on another host, so that each side
// of a connection pays its own kernel work (scripts/network/relay-bench.sh sets this up).
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/load.h"
#include "bench/relay/process.h"

namespace {

using bench::nowNs;
using bench::ServerProcess;

struct Settings {
    std::vector<int> rooms{500};
    double seconds = 10;
    double ratePerPlayer = 100;
    int serverThreads = 2;
    std::string relayProgram;  // default: arcade-relay beside this program
    int serverCores = 2;
    int firstServerCore = 0;  // away from cores that something else keeps busy
    int generators = 4;
    // On a machine that other jobs keep busy, a server pinned to two cores gets a share of them
    // only, and a round trip waits for the generators' turns too; a lower nice value (root)
    // gives the servers and the generators the same head start over those jobs.
    int nice = 0;
    bool baseline = false;
    bool json = false;
    std::string serverNetns;  // empty: this program's own
    std::string serverAddress = "127.0.0.1";
};

// A server's command line, run in the servers' namespace when there is one.
std::vector<std::string> onServerHost(const Settings& s, std::vector<std::string> argv) {
    if (!s.serverNetns.empty()) argv.insert(argv.begin(), {"ip", "netns", "exec", s.serverNetns});
    return argv;
}

int lastServerCore(const Settings& s) {
    return s.firstServerCore + s.serverCores - 1;
}

// One server at one room count.
struct Run {
    int rooms = 0;
    double offeredPerSecond = 0;  // deliveries: every event goes to both players of its room
    bench::LoadResult load;
    double serverCpuSeconds = 0;  // over the measured window and the drain
    double wallSeconds = 0;
    double busiestGeneratorShare = 0;  // of one core, so one near 1 says the client was the limit

    double deliveredPerSecond(double seconds) const { return load.delivered / seconds; }
    // Every event raised was delivered to both players, and the generators raised what was
    // asked of them.
    bool carried(double seconds) const {
        return load.delivered >= 0.99 * 2 * static_cast<double>(load.raised) &&
               load.raised >= 0.99 * offeredPerSecond / 2 * seconds;
    }
};

double cpuSecondsOf(const rusage& usage) {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Generator {
    pid_t pid = 0;
    int control = -1;
};

void stopAll(std::vector<Generator>& generators) {
    for (Generator& g : generators) {
        ::kill(g.pid, SIGKILL);
        ::waitpid(g.pid, nullptr, 0);
        ::close(g.control);
    }
}

// Generators in processes of their own, each with a share of the rooms, away from the server.
std::vector<Generator> startGenerators(const Settings& settings, const bench::Protocol& protocol,
                                       uint16_t port, int rooms, bool pinned) {
    std::vector<Generator> generators;
    const int count = std::min(settings.generators, rooms);
    for (int g = 0; g < count; ++g) {
        int ends[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        bench::LoadSettings load;
        load.address = settings.serverAddress;
        load.port = port;
        load.firstRoom = rooms * g / count;
        load.rooms = rooms * (g + 1) / count - load.firstRoom;
        load.ratePerPlayer = settings.ratePerPlayer;
        load.seconds = settings.seconds;
        const pid_t pid = bench::forkChild([&] {
            ::close(ends[0]);
            if (pinned) bench::pinAwayFrom(settings.firstServerCore, lastServerCore(settings));
            return bench::runGenerator(protocol, load, ends[1]);
        });
        ::close(ends[1]);
        generators.push_back({pid, ends[0]});
    }
    return generators;
}

bool awaitSeated(const std::vector<Generator>& generators) {
    for (const Generator& g : generators) {
        pollfd ready{g.control, POLLIN, 0};
        char byte = 0;
        if (::poll(&ready, 1, 70'000) != 1 || ::read(g.control, &byte, 1) != 1) return false;
    }
    return true;
}

std::optional<Run> measure(const Settings& settings, const bench::Protocol& protocol,
                           const ServerProcess& server, uint16_t port, int rooms, bool pinned) {
    Run run;
    run.rooms = rooms;
    run.offeredPerSecond = rooms * 2.0 * settings.ratePerPlayer * 2.0;
    std::vector<Generator> generators = startGenerators(settings, protocol, port, rooms, pinned);
    if (!awaitSeated(generators)) {
        std::fprintf(stderr, "relay bench: the players of %d rooms could not all be seated\n",
                     rooms);
        stopAll(generators);
        return std::nullopt;
    }
    const double cpuAtStart = server.cpuSeconds();
    const int64_t start = nowNs() + 300'000'000;
    for (const Generator& g : generators) (void)!::write(g.control, &start, sizeof start);
    bool complete = true;
    for (Generator& g : generators) {
        bench::LoadResult part;
        complete = bench::readResult(g.control, part) && complete;
        run.load.raised += part.raised;
        run.load.delivered += part.delivered;
        run.load.refused += part.refused;
        run.load.roundTrips.merge(part.roundTrips);
    }
    run.serverCpuSeconds = server.cpuSeconds() - cpuAtStart;
    run.wallSeconds = (nowNs() - start) / 1e9;
    for (Generator& g : generators) {
        rusage usage{};
        int status = 0;
        ::wait4(g.pid, &status, 0, &usage);
        ::close(g.control);
        complete = complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.busiestGeneratorShare =
            std::max(run.busiestGeneratorShare, cpuSecondsOf(usage) / run.wallSeconds);
    }
    if (!complete) return std::nullopt;
    return run;
}

// mosquitto reads its listener settings from a file; this one lives as long as the run.
struct MosquittoConfig {
    MosquittoConfig(uint16_t port, const std::string& address) {
        char name[] = "/tmp/arcade-bench-mosquitto-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        path = name;
        const std::string text = "listener " + std::to_string(port) + " " + address +
                                 "\nallow_anonymous true\nset_tcp_nodelay true\n"
                                 "max_queued_messages 100000\n";
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
    ~MosquittoConfig() {
        if (!path.empty()) ::unlink(path.c_str());
    }
    std::string path;
};

struct Server {
    const char* name;
    std::unique_ptr<bench::Protocol> protocol;
    std::vector<Run> runs;
};

// A fresh server for each run, pinned to the server cores through this thread, which it
// inherits.
std::optional<Run> runOnce(const Settings& settings, Server& server, int rooms, bool pinned) {
    const uint16_t port = bench::freePort();
    std::vector<std::string> args;
    std::optional<MosquittoConfig> config;
    if (std::string(server.name) == "relay") {
        const int messageRate = static_cast<int>(std::max(100.0, 4 * settings.ratePerPlayer));
        args = {settings.relayProgram.empty() ? bench::besideThisProgram("arcade-relay")
                                              : settings.relayProgram,
                "--bind",
                settings.serverAddress,
                "--port",
                std::to_string(port),
                "--threads",
                std::to_string(settings.serverThreads),
                "--message-rate",
                std::to_string(messageRate),
                "--max-per-address",
                "1000000"};  // every player comes from this one address
    } else {
        args = {"mosquitto", "-c", config.emplace(port, settings.serverAddress).path};
    }
    if (pinned) bench::pinTo(settings.firstServerCore, lastServerCore(settings));
    ServerProcess process(onServerHost(settings, args), port, settings.serverAddress);
    if (pinned) bench::pinAwayFrom(settings.firstServerCore, lastServerCore(settings));
    if (!process.waitUntilListening()) {
        std::fprintf(stderr, "relay bench: %s did not start\n", args[0].c_str());
        return std::nullopt;
    }
    return measure(settings, *server.protocol, process, port, rooms, pinned);
}

void printRun(const char* name, const Settings& settings, const Run& run) {
    const double share = 100 * run.serverCpuSeconds / run.wallSeconds;
    std::printf(
        "%-9s %5d rooms: offered %8.0f/s, delivered %8.0f/s%s, round trip p50 %8.3f ms, "
        "p99 %8.3f ms; server CPU %4.0f%% of a core, %.2f us per delivery; busiest "
        "generator %3.0f%%%s%s\n",
        name, run.rooms, run.offeredPerSecond, run.deliveredPerSecond(settings.seconds),
        run.carried(settings.seconds) ? "" : " (short)", run.load.roundTrips.percentileMs(0.50),
        run.load.roundTrips.percentileMs(0.99), share,
        run.load.delivered ? 1e6 * run.serverCpuSeconds / run.load.delivered : 0.0,
        100 * run.busiestGeneratorShare,
        run.busiestGeneratorShare >= 0.9 ? " (near its limit)" : "",
        run.load.refused ? (", " + std::to_string(run.load.refused) + " refused").c_str() : "");
    std::fflush(stdout);
}

// The highest offered load carried in full with a p99 within `boundMs`; 0 when none was.
double capacity(const Settings& settings, const Server& server, double boundMs) {
    double best = 0;
    for (const Run& run : server.runs) {
        if (run.carried(settings.seconds) && run.load.roundTrips.percentileMs(0.99) <= boundMs) {
            best = std::max(best, run.offeredPerSecond);
        }
    }
    return best;
}

void printCapacity(const Settings& settings, const Server& server) {
    const double within5 = capacity(settings, server, 5), within50 = capacity(settings, server, 50);
    std::printf(
        "capacity %-9s on %d cores: %.0f deliveries/s with p99 <= 5 ms (%.0f per core), %.0f "
        "with p99 <= 50 ms (%.0f per core)\n",
        server.name, settings.serverCores, within5, within5 / settings.serverCores, within50,
        within50 / settings.serverCores);
}

std::string jsonOf(const Settings& settings, const Server& server) {
    std::string text = "[";
    for (const Run& run : server.runs) {
        char row[200];
        std::snprintf(row, sizeof row,
                      "%s{\"rooms\":%d,\"offered_per_s\":%.0f,\"delivered_per_s\":%.1f,"
                      "\"p50_ms\":%.3f,\"p99_ms\":%.3f,\"server_cpu\":%.3f}",
                      text.size() > 1 ? "," : "", run.rooms, run.offeredPerSecond,
                      run.deliveredPerSecond(settings.seconds),
                      run.load.roundTrips.percentileMs(0.5), run.load.roundTrips.percentileMs(0.99),
                      run.serverCpuSeconds / run.wallSeconds);
        text += row;
    }
    return text + "]";
}

bool parseRooms(const std::string& list, std::vector<int>& rooms) {
    rooms.clear();
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        const int count = std::atoi(item.c_str());
        if (count <= 0) return false;
        rooms.push_back(count);
    }
    return !rooms.empty();
}

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--json") {
            s.json = true;
        } else if (flag == "--baseline" && hasValue) {
            if (std::string(argv[++i]) != "mosquitto") return false;
            s.baseline = true;
        } else if (flag == "--rooms" && hasValue) {
            if (!parseRooms(argv[++i], s.rooms)) return false;
        } else if (flag == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (flag == "--rate" && hasValue) {
            s.ratePerPlayer = std::atof(argv[++i]);
        } else if (flag == "--server-threads" && hasValue) {
            s.serverThreads = std::atoi(argv[++i]);
        } else if (flag == "--server-cores" && hasValue) {
            s.serverCores = std::atoi(argv[++i]);
        } else if (flag == "--first-server-core" && hasValue) {
            s.firstServerCore = std::atoi(argv[++i]);
        } else if (flag == "--generators" && hasValue) {
            s.generators = std::atoi(argv[++i]);
        } else if (flag == "--nice" && hasValue) {
            s.nice = std::atoi(argv[++i]);
        } else if (flag == "--server-netns" && hasValue) {
            s.serverNetns = argv[++i];
        } else if (flag == "--server-address" && hasValue) {
            s.serverAddress = argv[++i];
        } else if (flag == "--relay-program" && hasValue) {
            s.relayProgram = argv[++i];
        } else {
            return false;
        }
    }
    return s.seconds > 0 && s.ratePerPlayer > 0 && s.serverThreads > 0 && s.generators > 0 &&
           s.serverCores > 0 && s.firstServerCore >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: arcade-relay-bench --rooms R[,R...] --seconds S [--rate EVENTS_PER_PLAYER_S]\n"
        "       [--baseline mosquitto] [--server-threads N (2)] [--server-cores N (2)]\n"
        "       [--first-server-core C (0)] [--generators N (4)] [--nice N (0)]\n"
        "       [--relay-program PATH] [--server-netns NS --server-address IP] [--json]\n";
    Settings settings;
    if (auto exit = bench::usageExit(argc, argv, usage, parse(argc, argv, settings))) return *exit;
    bench::liftDescriptorLimit();  // the servers inherit it, and the nice value
    if (settings.nice != 0 && ::setpriority(PRIO_PROCESS, 0, settings.nice) != 0) {
        std::perror("relay bench: --nice");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const bool pinned = lastServerCore(settings) < cores && settings.serverCores < cores;
    std::printf(
        "arcade-relay-bench: %.1f events/s per player, %.1f s per run, %d generators; "
        "servers on %s\n",
        settings.ratePerPlayer, settings.seconds, settings.generators,
        pinned ? (std::to_string(settings.serverCores) + " cores from core " +
                  std::to_string(settings.firstServerCore))
                     .c_str()
               : "shared cores (machine too small to pin)");

    std::vector<Server> servers;
    servers.push_back({"relay", bench::relayProtocol(), {}});
    if (settings.baseline) servers.push_back({"mosquitto", bench::mqttProtocol(), {}});
    for (int rooms : settings.rooms) {
        for (Server& server : servers) {
            std::optional<Run> run = runOnce(settings, server, rooms, pinned);
            if (!run) {
                std::fprintf(stderr, "relay bench: %s at %d rooms failed\n", server.name, rooms);
                return 1;
            }
            printRun(server.name, settings, *run);
            server.runs.push_back(std::move(*run));
        }
    }
    for (const Server& server : servers) printCapacity(settings, server);
    if (settings.json) {
        std::printf("{\"relay\":%s,\"baseline\":%s}\n", jsonOf(settings, servers[0]).c_str(),
                    settings.baseline ? jsonOf(settings, servers[1]).c_str() : "null");
    }
    return 0;
}
