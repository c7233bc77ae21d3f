// arcade-relay-bench: R rooms of two players, each raising score events at a steady rate to
// the whole room; measures delivered events per second, the round trip from raising an event
// to receiving its own copy, and the server's CPU time. The relay runs as the arcade-relay
// program; with --baseline mosquitto the same pattern also runs through a local mosquitto
// broker (one topic per room, both players subscribed).
//
// With --server-netns the servers run in that network namespace and listen on --server-address,
// and the players (this program) wherever it was started: on another host, so that each side
// of a connection pays its own kernel work (scripts/network/relay-bench.sh sets this up).
//
// Both servers are pinned to --server-cores cores (from --first-server-core on) when the machine
// has more, and the simulated players to the rest, so the clients do not compete with the
// server measured.
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/process.h"
#include "relay/client/client.h"

extern char** environ;

namespace {

using bench::besideThisProgram;
using bench::freePort;
using bench::liftDescriptorLimit;
using bench::pinAwayFrom;
using bench::pinTo;
using bench::ServerProcess;
using Clock = std::chrono::steady_clock;

struct Settings {
    int rooms = 500;
    double seconds = 10;
    double ratePerClient = 10;  // events per second raised by each player
    int serverThreads = 2;
    std::string relayProgram;  // default: arcade-relay beside this program
    int serverCores = 2;
    int firstServerCore = 0;  // away from cores that something else keeps busy
    int clientThreads = 4;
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

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// What one worker thread measured; merged at the end.
struct Tally {
    uint64_t raised = 0;
    uint64_t delivered = 0;
    std::vector<double> roundTripsMs;
    bool counting = false;  // only events raised inside the measured window count
};

struct Summary {
    double eventsPerSecond = 0;
    double p50 = 0, p99 = 0;
    uint64_t raised = 0, delivered = 0;
    double serverCpuSeconds = 0;  // over the measured window and the drain
    double wallSeconds = 0;
};

double percentile(std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()));
    return sorted[index];
}

// One simulated player, whatever the transport.
class Player {
public:
    virtual ~Player() = default;
    virtual void service() = 0;
    virtual bool ready() const = 0;
    virtual void raise(int64_t sequence) = 0;
};

// --- relay players ---

class RelayPlayer : public Player, relay::Listener {
public:
    RelayPlayer(int index, const std::string& address, uint16_t port, Tally& tally,
                RelayPlayer* host)
        : index_(index), tally_(tally), host_(host) {
        relay::ClientOptions options;
        options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        client_ = std::make_unique<relay::Client>(options);
        client_->addListener(this);
        client_->setLocalPlayerProperties({{"loginID", "login-" + std::to_string(index)}});
        client_->connect(address, port, "bench");
    }

    void service() override {
        client_->service();
        if (!client_->isConnectedAndReady() || requested_) return;
        const std::string room = "bench-" + std::to_string(index_ / 2);
        if (!host_) {
            requested_ = client_->createRoom(room, relay::RoomOptions{true, false, 2, {}, {}});
        } else if (host_->ready()) {
            requested_ = client_->joinRoom(room);
        }
    }
    bool ready() const override { return client_->inRoom(); }
    void raise(int64_t sequence) override {
        const std::string login = "login-" + std::to_string(index_);
        if (client_->raiseEvent(0, {login, "Player", "avatar1", "4", std::to_string(sequence),
                                    std::to_string(nowNs())})) {
            if (tally_.counting) ++tally_.raised;
        }
    }

private:
    void onEvent(const relay::Event& event) override {
        if (event.payload.size() < 6) return;
        const int64_t sent = std::stoll(event.payload[5]);
        if (tally_.counting) ++tally_.delivered;
        if (tally_.counting && event.sender == client_->localPlayer().actorNumber) {
            tally_.roundTripsMs.push_back((nowNs() - sent) / 1e6);
        }
    }

    int index_;
    Tally& tally_;
    RelayPlayer* host_;
    std::unique_ptr<relay::Client> client_;
    bool requested_ = false;
};

// --- mosquitto players ---

class MqttPlayer : public Player {
public:
    MqttPlayer(int index, const std::string& address, uint16_t port, Tally& tally)
        : index_(index), tally_(tally), topic_("arcade/room/" + std::to_string(index / 2)) {
        const std::string id = "bench-" + std::to_string(index);
        mosq_ = mosquitto_new(id.c_str(), true, this);
        mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, static_cast<MqttPlayer*>(self)->topic_.c_str(), 0);
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<MqttPlayer*>(self)->subscribed_ = true;
        });
        mosquitto_message_callback_set(mosq_,
                                       [](mosquitto*, void* self, const mosquitto_message* m) {
                                           static_cast<MqttPlayer*>(self)->received(m);
                                       });
        if (mosquitto_connect(mosq_, address.c_str(), port, 60) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "bench: mosquitto client %d cannot connect\n", index);
        }
    }
    ~MqttPlayer() override { mosquitto_destroy(mosq_); }

    // mosquitto_loop selects, which cannot watch descriptors above 1023; poll instead.
    void service() override {
        const int fd = mosquitto_socket(mosq_);
        if (fd < 0) return;
        pollfd p{fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
        ::poll(&p, 1, 0);
        if (p.revents & POLLIN) mosquitto_loop_read(mosq_, 1);
        if (mosquitto_want_write(mosq_)) mosquitto_loop_write(mosq_, 1);
        mosquitto_loop_misc(mosq_);
    }
    bool ready() const override { return subscribed_; }
    void raise(int64_t sequence) override {
        // Same content as a relay score event: sender, sequence, time, identity and run.
        const std::string payload = std::to_string(index_) + "|" + std::to_string(sequence) + "|" +
                                    std::to_string(nowNs()) + "|login-" + std::to_string(index_) +
                                    "|Player|avatar1|4";
        if (mosquitto_publish(mosq_, nullptr, topic_.c_str(), static_cast<int>(payload.size()),
                              payload.data(), 0, false) == MOSQ_ERR_SUCCESS &&
            tally_.counting) {
            ++tally_.raised;
        }
    }

private:
    void received(const mosquitto_message* m) {
        const std::string text(static_cast<const char*>(m->payload), m->payloadlen);
        const size_t first = text.find('|');
        const size_t second = text.find('|', first + 1);
        if (second == std::string::npos) return;
        if (tally_.counting) ++tally_.delivered;
        if (tally_.counting && std::stoi(text.substr(0, first)) == index_) {
            const int64_t sent = std::stoll(text.substr(second + 1));
            tally_.roundTripsMs.push_back((nowNs() - sent) / 1e6);
        }
    }

    int index_;
    Tally& tally_;
    std::string topic_;
    mosquitto* mosq_ = nullptr;
    bool subscribed_ = false;
};

// --- the run ---

using MakePlayer = std::function<std::unique_ptr<Player>(int index, Tally&, Player* host)>;

// Drives every player: setup, a synchronised measured window at a steady rate, then a drain.
std::optional<Summary> runPattern(const Settings& settings, const MakePlayer& make, bool pinned,
                                  const std::function<double()>& serverCpu) {
    const int threads = std::max(1, std::min(settings.clientThreads, settings.rooms));
    std::vector<Tally> tallies(threads);
    std::atomic<int> readyThreads{0};
    std::atomic<bool> failed{false};
    std::atomic<int64_t> startNs{0};
    double cpuAtStart = 0;
    const int64_t windowNs = static_cast<int64_t>(settings.seconds * 1e9);
    const int64_t intervalNs = static_cast<int64_t>(1e9 / settings.ratePerClient);

    auto worker = [&](int t) {
        if (pinned) pinAwayFrom(settings.firstServerCore, lastServerCore(settings));
        Tally& tally = tallies[t];
        std::vector<std::unique_ptr<Player>> mine;
        std::vector<int64_t> nextSend;
        std::mt19937 random(1234 + t);
        for (int room = t; room < settings.rooms; room += threads) {
            mine.push_back(make(2 * room, tally, nullptr));
            mine.push_back(make(2 * room + 1, tally, mine.back().get()));
        }
        const int64_t setupDeadline = nowNs() + 60'000'000'000;
        while (!std::all_of(mine.begin(), mine.end(), [](auto& p) { return p->ready(); })) {
            if (nowNs() > setupDeadline || failed) {
                if (!failed.exchange(true)) {
                    const auto ready =
                        std::count_if(mine.begin(), mine.end(), [](auto& p) { return p->ready(); });
                    std::fprintf(stderr, "bench: %ld of %zu players ready in time\n",
                                 static_cast<long>(ready), mine.size());
                }
                return;
            }
            for (auto& p : mine) p->service();
        }
        ++readyThreads;
        while (readyThreads < threads && !failed) {
            for (auto& p : mine) p->service();
        }
        if (failed) return;
        // Thread 0 fixes the start; everyone spreads its first sends over one interval.
        if (t == 0) {
            cpuAtStart = serverCpu();
            startNs = nowNs() + 200'000'000;
        }
        while (startNs == 0) std::this_thread::yield();
        for (size_t i = 0; i < mine.size(); ++i)
            nextSend.push_back(startNs + random() % intervalNs);
        const int64_t endNs = startNs + windowNs;
        const int64_t drainEndNs = endNs + 1'000'000'000;
        int64_t sequence = 0;
        for (int64_t now = nowNs(); now < drainEndNs; now = nowNs()) {
            tally.counting = now >= startNs;
            for (size_t i = 0; i < mine.size(); ++i) {
                if (now < endNs && now >= nextSend[i]) {
                    mine[i]->raise(sequence++);
                    nextSend[i] += intervalNs;
                }
                mine[i]->service();
            }
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(worker, t);
    for (auto& w : workers) w.join();
    if (failed) return std::nullopt;

    Summary summary;
    summary.serverCpuSeconds = serverCpu() - cpuAtStart;
    summary.wallSeconds = (nowNs() - startNs + 200'000'000) / 1e9;
    std::vector<double> all;
    for (Tally& tally : tallies) {
        summary.raised += tally.raised;
        summary.delivered += tally.delivered;
        all.insert(all.end(), tally.roundTripsMs.begin(), tally.roundTripsMs.end());
    }
    std::sort(all.begin(), all.end());
    summary.eventsPerSecond = summary.delivered / settings.seconds;
    summary.p50 = percentile(all, 0.50);
    summary.p99 = percentile(all, 0.99);
    return summary;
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

void print(const char* name, const Settings& settings, const Summary& s) {
    const double expected = settings.rooms * 2.0 * settings.ratePerClient * settings.seconds * 2.0;
    std::printf(
        "%-9s raised %llu, delivered %llu of %.0f expected: %.0f events/s, round trip p50 %.3f ms, "
        "p99 %.3f ms; server CPU %.2f s in %.1f s (%.0f%% of one core, %.2f us per delivery)\n",
        name, static_cast<unsigned long long>(s.raised),
        static_cast<unsigned long long>(s.delivered), expected, s.eventsPerSecond, s.p50, s.p99,
        s.serverCpuSeconds, s.wallSeconds, 100 * s.serverCpuSeconds / s.wallSeconds,
        s.delivered ? 1e6 * s.serverCpuSeconds / s.delivered : 0.0);
    std::fflush(stdout);
}

std::string jsonOf(const Summary& s) {
    char text[160];
    std::snprintf(text, sizeof text, "{\"events_per_s\":%.1f,\"p50_ms\":%.3f,\"p99_ms\":%.3f}",
                  s.eventsPerSecond, s.p50, s.p99);
    return text;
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
            s.rooms = std::atoi(argv[++i]);
        } else if (flag == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (flag == "--rate" && hasValue) {
            s.ratePerClient = std::atof(argv[++i]);
        } else if (flag == "--server-threads" && hasValue) {
            s.serverThreads = std::atoi(argv[++i]);
        } else if (flag == "--server-cores" && hasValue) {
            s.serverCores = std::atoi(argv[++i]);
        } else if (flag == "--first-server-core" && hasValue) {
            s.firstServerCore = std::atoi(argv[++i]);
        } else if (flag == "--client-threads" && hasValue) {
            s.clientThreads = std::atoi(argv[++i]);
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
    return s.rooms > 0 && s.seconds > 0 && s.ratePerClient > 0 && s.serverThreads > 0 &&
           s.clientThreads > 0 && s.serverCores > 0 && s.firstServerCore >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: arcade-relay-bench --rooms R --seconds S [--rate EVENTS_PER_PLAYER_S]\n"
        "       [--baseline mosquitto] [--server-threads N] [--server-cores N]\n"
        "       [--first-server-core C (default 0)] [--client-threads N]\n"
        "       [--relay-program PATH] [--server-netns NS --server-address IP] [--json]\n";
    Settings settings;
    if (auto exit = bench::usageExit(argc, argv, usage, parse(argc, argv, settings))) return *exit;
    liftDescriptorLimit();  // one socket per player in this process
    std::signal(SIGPIPE, SIG_IGN);

    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const bool pinned = lastServerCore(settings) < cores && settings.serverCores < cores;
    std::printf(
        "arcade-relay-bench: %d rooms, %d players at %.1f events/s each, %.1f s; server on %s\n",
        settings.rooms, settings.rooms * 2, settings.ratePerClient, settings.seconds,
        pinned ? (std::to_string(settings.serverCores) + " cores from core " +
                  std::to_string(settings.firstServerCore))
                     .c_str()
               : "shared cores (machine too small to pin)");

    // Each server is started while this thread is pinned to the server cores, and inherits it.
    auto startServer = [&](const std::vector<std::string>& args, uint16_t port) {
        if (pinned) pinTo(settings.firstServerCore, lastServerCore(settings));
        auto server = std::make_unique<ServerProcess>(onServerHost(settings, args), port,
                                                      settings.serverAddress);
        if (pinned) pinAwayFrom(settings.firstServerCore, lastServerCore(settings));
        return server->waitUntilListening() ? std::move(server) : nullptr;
    };

    const uint16_t relayPort = freePort();
    const std::string program =
        settings.relayProgram.empty() ? besideThisProgram("arcade-relay") : settings.relayProgram;
    const int messageRate = static_cast<int>(std::max(100.0, 4 * settings.ratePerClient));
    std::unique_ptr<ServerProcess> relayServer =
        startServer({program, "--bind", settings.serverAddress, "--port", std::to_string(relayPort),
                     "--threads", std::to_string(settings.serverThreads), "--message-rate",
                     std::to_string(messageRate), "--max-per-address",
                     "1000000"},  // every player comes from this one address
                    relayPort);
    if (!relayServer) {
        std::fprintf(stderr, "bench: %s did not start\n", program.c_str());
        return 1;
    }
    std::optional<Summary> relayResult = runPattern(
        settings,
        [&](int index, Tally& tally, Player* host) -> std::unique_ptr<Player> {
            return std::make_unique<RelayPlayer>(index, settings.serverAddress, relayPort, tally,
                                                 static_cast<RelayPlayer*>(host));
        },
        pinned, [&] { return relayServer->cpuSeconds(); });
    relayServer.reset();
    if (!relayResult) {
        std::fprintf(stderr, "bench: relay players could not all meet\n");
        return 1;
    }
    print("relay", settings, *relayResult);

    std::optional<Summary> baselineResult;
    if (settings.baseline) {
        const uint16_t brokerPort = freePort();
        MosquittoConfig config(brokerPort, settings.serverAddress);
        std::unique_ptr<ServerProcess> broker =
            startServer({"mosquitto", "-c", config.path}, brokerPort);
        if (!broker) {
            std::fprintf(stderr, "bench: mosquitto did not start (is it installed?)\n");
            return 1;
        }
        mosquitto_lib_init();
        baselineResult = runPattern(
            settings,
            [&](int index, Tally& tally, Player*) -> std::unique_ptr<Player> {
                return std::make_unique<MqttPlayer>(index, settings.serverAddress, brokerPort,
                                                    tally);
            },
            pinned, [&] { return broker->cpuSeconds(); });
        mosquitto_lib_cleanup();
        if (!baselineResult) {
            std::fprintf(stderr, "bench: mosquitto players could not all subscribe\n");
            return 1;
        }
        print("mosquitto", settings, *baselineResult);
    }
    if (settings.json) {
        std::printf("{\"relay\":%s,\"baseline\":%s}\n", jsonOf(*relayResult).c_str(),
                    baselineResult ? jsonOf(*baselineResult).c_str() : "null");
    }
    std::fflush(stdout);
    return 0;
}
