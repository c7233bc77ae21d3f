// arcade-cluster-bench: matchmaking rate and event throughput of a relay cluster with one node
// and with three, on this machine. Each run starts its own redis-server and arcade-relay nodes.
// P players connect round-robin to the nodes and look for a match at once (random join with
// one of four stake/overs filters, creating the room when none matches, as the game's lobby
// does): pairs per second from the first request to the last pair. Then every player keeps a
// few events on their way to its room for S seconds: events delivered per second.
//
//   arcade-cluster-bench [--players P (2000)] [--seconds S (5)] [--node-threads N (2)]
//                        [--client-threads T (6)] [--window W (4)] [--json]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/process.h"
#include "relay/client/client.h"

namespace {

using bench::freePort;
using bench::ServerProcess;
using Clock = std::chrono::steady_clock;

struct Settings {
    int players = 2000;
    double seconds = 5;
    int nodeThreads = 2;
    int clientThreads = 6;
    int window = 4;  // events of one player on their way at once
    bool json = false;
};

// Spreads the players evenly over the four filters by index: 0 and 4 get the first, 5 gets the
// second. The index must not be negative.
relay::Properties filterOf(int index) {
    static const std::vector<relay::Properties> filters = {
        {{"bet", "50"}, {"over", "1"}},
        {{"bet", "50"}, {"over", "2"}},
        {{"bet", "100"}, {"over", "1"}},
        {{"bet", "500"}, {"over", "5"}},
    };
    return filters[index % filters.size()];
}

// One simulated player: the lobby's matchmaking habits, then a steady stream of events.
struct Player : relay::Listener {
    // The client keeps a pointer to this object as its listener, so a Player must stay at one
    // address; that is why the players are held by unique_ptr and not by value in the vector.
    explicit Player(relay::Properties wanted) : filter(std::move(wanted)) {
        relay::ClientOptions options;
        options.log = [](const std::string&) {};
        client = std::make_unique<relay::Client>(options);
        client->addListener(this);
    }

    // A room for two that carries the player's own filter as its properties, along with the list
    // of their keys, so that another player's random join with the same filter can find it.
    relay::RoomOptions room() const {
        relay::Strings keys;
        for (const auto& [key, value] : filter) keys.push_back(key);
        return relay::RoomOptions{true, true, 2, filter, keys};
    }
    void onJoinRandomFailed(relay::ErrorCode code, const std::string&) override {
        // Only the lack of a room leads to creating one. After any other code the player asks for
        // nothing more.
        if (code == relay::ErrorCode::NoMatchingRoom) client->createRoom("", room());
    }
    void onCreateRoomFailed(relay::ErrorCode, const std::string&) override {
        // Tries again at once and without a limit of its own; the 120 seconds that measure()
        // allows for pairing are what ends it.
        client->createRoom("", room());
    }
    void onEvent(const relay::Event& event) override {
        ++delivered;
        // A player's own event coming back frees one place in its window, while the partner's
        // events only add to delivered. With a window of 4, one returned event takes inFlight from
        // 4 to 3, and run() may raise one more.
        if (event.sender == client->localPlayer().actorNumber) --inFlight;
    }

    relay::Properties filter;
    std::unique_ptr<relay::Client> client;
    bool paired = false;
    // Before pairing this is only a marker: 0 means not yet counted as ready, -1 means counted.
    // Pairing resets it to 0, and from then on it is the number of own events still on their way.
    int inFlight = 0;
    uint64_t delivered = 0;
};

// complete is set as the last step of measure(), so every early return there reports a failed run.
struct Outcome {
    double pairsPerSecond = 0;
    double eventsPerSecond = 0;
    double nodeCpuSeconds = 0;
    double redisCpuSeconds = 0;
    bool complete = false;
};

// Services its share of the players through the phases the main thread calls out.
class Workers {
public:
    // Deals the players out by stride: with 6 threads, thread 0 takes players 0, 6, 12 and so on.
    // No two workers share a player, so its plain counters need no lock. The threads keep using
    // the vector after the constructor returns, so it must not change and must outlive this
    // object.
    Workers(std::vector<std::unique_ptr<Player>>& players, int threads) {
        for (int t = 0; t < threads; ++t) {
            threads_.emplace_back([this, &players, t, threads] {
                std::vector<Player*> mine;
                for (size_t i = t; i < players.size(); i += threads)
                    mine.push_back(players[i].get());
                run(mine);
            });
        }
    }
    ~Workers() {
        // Done is what ends the loop in run(); without it the joins below would never return.
        phase_ = Phase::Done;
        for (auto& thread : threads_) thread.join();
    }

    enum class Phase { Connect, Seek, Play, Drain, Done };
    void enter(Phase phase) { phase_ = phase; }
    // Totals over all workers, which the main thread polls. paired counts players, not pairs, so
    // it reaches the number of players when everyone has a partner.
    std::atomic<int> ready{0}, paired{0};
    std::atomic<uint64_t> delivered{0};

private:
    void run(std::vector<Player*>& mine) {
        bool sought = false;
        uint64_t counted = 0;
        while (phase_ != Phase::Done) {
            // Read once per pass, so that all players of the pass are handled in the same phase
            // even if the main thread moves on meanwhile.
            const Phase phase = phase_;
            // Each worker sends its requests in a single burst, once; the flag keeps later passes
            // of the same phase from asking again.
            if (phase == Phase::Seek && !sought) {
                for (Player* p : mine) p->client->joinRandomRoom(p->filter);
                sought = true;
            }
            for (Player* p : mine) {
                p->client->service();
                if (phase == Phase::Connect && p->client->isConnectedAndReady() && !p->paired &&
                    p->inFlight == 0) {
                    p->inFlight = -1;  // counted as ready once
                    ++ready;
                }
                // Both members of a room see the count reach two, so each of them is counted here,
                // once, and leaves the marker value behind.
                if (!p->paired && p->client->inRoom() && p->client->room()->playerCount() == 2) {
                    p->paired = true;
                    p->inFlight = 0;
                    ++paired;
                }
                // Tops the window up on each pass. A refused raiseEvent() ends the loop without
                // being counted, and the next pass tries again.
                if (phase == Phase::Play && p->paired) {
                    while (p->inFlight < window && p->client->raiseEvent(1, {"x"})) ++p->inFlight;
                }
            }
            // Adds only what is new since the last pass: with a total of 500 and 380 already
            // counted, 120 are added. One atomic addition per pass replaces one per event. Drain
            // still services and counts but raises nothing new.
            if (phase == Phase::Play || phase == Phase::Drain) {
                uint64_t total = 0;
                for (Player* p : mine) total += p->delivered;
                delivered += total - counted;
                counted = total;
            }
        }
    }

public:
    // Not atomic, so it must be set before Play is entered: workers read it only in that phase,
    // and the store to phase_ makes the earlier write visible to them.
    int window = 4;

private:
    std::atomic<Phase> phase_{Phase::Connect};
    std::vector<std::thread> threads_;
};

// Polls every 2 ms, so a measured time may run over by about that much. The condition is tested
// before the deadline, hence at least once.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One full run, with fresh servers and fresh players. The locals are destroyed in reverse order,
// on early returns too: the workers join first, then the players, relays and Redis go, and the
// folder last.
Outcome measure(const Settings& settings, int nodes) {
    Outcome outcome;
    const uint16_t redisPort = freePort();
    const std::string folder = "/tmp/arcade-cluster-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // A shared_ptr runs its deleter even when it holds null, which makes it a scope guard. It is
    // declared before redis so that the folder outlives the server working in it.
    const std::shared_ptr<void> removeFolder(nullptr,
                                             [&](void*) { std::filesystem::remove_all(folder); });
    ServerProcess redis({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                         "--dir", folder, "--save", "", "--appendonly", "no"},
                        redisPort);
    if (!redis.waitUntilListening()) return outcome;
    std::vector<std::unique_ptr<ServerProcess>> relays;
    std::vector<uint16_t> ports;
    for (int i = 0; i < nodes; ++i) {
        const uint16_t port = freePort();
        const std::string address = "127.0.0.1:" + std::to_string(port);
        relays.push_back(std::make_unique<ServerProcess>(
            std::vector<std::string>{
                bench::besideThisProgram("arcade-relay"), "--port", std::to_string(port),
                "--threads", std::to_string(settings.nodeThreads), "--max-per-address", "100000",
                "--cluster", "redis://127.0.0.1:" + std::to_string(redisPort), "--node-id",
                "node" + std::to_string(i + 1), "--advertise", address},
            port));
        if (!relays.back()->waitUntilListening()) return outcome;
        ports.push_back(port);
    }

    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < settings.players; ++i) {
        players.push_back(std::make_unique<Player>(filterOf(i)));
        // Round-robin over the nodes: with three, players 0 and 4 want the same filter but sit on
        // nodes 0 and 1, so the nodes have to match players across the cluster.
        players.back()->client->connect("127.0.0.1", ports[i % nodes], "0.5");
    }
    Workers workers(players, settings.clientThreads);
    workers.window = settings.window;
    // Everyone must be connected before Seek, as the workers send their join requests only once
    // and connecting should not count towards the pairing time.
    if (!waitFor([&] { return workers.ready == settings.players; }, 60)) return outcome;

    auto cpu = [&] {
        double sum = 0;
        for (auto& relay : relays) sum += relay->cpuSeconds();
        return sum;
    };
    // Taken after connecting, so the CPU figures cover matchmaking and play but not start-up.
    const double cpuBefore = cpu(), redisBefore = redis.cpuSeconds();
    const auto sought = Clock::now();
    workers.enter(Workers::Phase::Seek);
    if (!waitFor([&] { return workers.paired == settings.players; }, 120)) return outcome;
    const double seekSeconds = std::chrono::duration<double>(Clock::now() - sought).count();
    // Two players make a pair: 2000 players paired within 0.5 s give 1000 / 0.5 = 2000 pairs per
    // second.
    outcome.pairsPerSecond = settings.players / 2.0 / seekSeconds;

    const uint64_t before = workers.delivered;
    const auto played = Clock::now();
    workers.enter(Workers::Phase::Play);
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
    const uint64_t after = workers.delivered;
    // Divides by the time that really passed, since a sleep may last longer than asked. The count
    // is read before Drain, so later arrivals are left out.
    const double playSeconds = std::chrono::duration<double>(Clock::now() - played).count();
    workers.enter(Workers::Phase::Drain);
    outcome.eventsPerSecond = static_cast<double>(after - before) / playSeconds;
    outcome.nodeCpuSeconds = cpu() - cpuBefore;
    outcome.redisCpuSeconds = redis.cpuSeconds() - redisBefore;
    outcome.complete = true;
    return outcome;
}

bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--json") {
            settings.json = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        // Text that is not a number becomes 0, which fails every range check below and so leads to
        // the usage message, as an unknown flag does.
        const double value = std::atof(argv[++i]);
        if (flag == "--players" && value >= 2) {
            // Rounds down to an even number, as a room takes two: 2001 becomes 2000.
            settings.players = static_cast<int>(value) / 2 * 2;
        } else if (flag == "--seconds" && value > 0) {
            settings.seconds = value;
        } else if (flag == "--node-threads" && value >= 1) {
            settings.nodeThreads = static_cast<int>(value);
        } else if (flag == "--client-threads" && value >= 1) {
            settings.clientThreads = static_cast<int>(value);
        } else if (flag == "--window" && value >= 1) {
            settings.window = static_cast<int>(value);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: arcade-cluster-bench [--players P] [--seconds S] [--node-threads N]\n"
                     "                            [--client-threads T] [--window W] [--json]\n");
        return 2;
    }
    // Every player holds a socket, and so does each node for it.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raises the soft limit to the hard one before measure() starts any server, because child
    // processes inherit it.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    // The runs follow one another, so the two clusters never compete for the machine.
    const Outcome one = measure(settings, 1);
    const Outcome three = measure(settings, 3);
    if (!one.complete || !three.complete) {
        std::fprintf(stderr, "arcade-cluster-bench: a run did not complete (servers or pairs)\n");
        return 1;
    }
    // Above 1 means that three nodes did better: 3000 pairs per second against 2000 gives 1.50.
    // The check above keeps unfinished runs, whose rates may be 0, out of the division.
    const double pairRatio = three.pairsPerSecond / one.pairsPerSecond;
    const double eventRatio = three.eventsPerSecond / one.eventsPerSecond;
    if (settings.json) {
        std::printf(
            "{\"players\":%d,\"one\":{\"pairs_per_s\":%.0f,\"events_per_s\":%.0f,"
            "\"node_cpu_s\":%.2f,\"redis_cpu_s\":%.2f},\"three\":{\"pairs_per_s\":%.0f,"
            "\"events_per_s\":%.0f,\"node_cpu_s\":%.2f,\"redis_cpu_s\":%.2f},"
            "\"pair_ratio\":%.2f,\"event_ratio\":%.2f}\n",
            settings.players, one.pairsPerSecond, one.eventsPerSecond, one.nodeCpuSeconds,
            one.redisCpuSeconds, three.pairsPerSecond, three.eventsPerSecond, three.nodeCpuSeconds,
            three.redisCpuSeconds, pairRatio, eventRatio);
        return 0;
    }
    std::printf("%d players, %d loop threads a node, %d client threads\n", settings.players,
                settings.nodeThreads, settings.clientThreads);
    for (const auto& [name, o] : {std::pair{"one node", one}, std::pair{"three nodes", three}}) {
        std::printf("  %-11s %8.0f pairs/s  %9.0f events/s  (nodes %.1f s CPU, Redis %.1f s)\n",
                    name, o.pairsPerSecond, o.eventsPerSecond, o.nodeCpuSeconds, o.redisCpuSeconds);
    }
    std::printf("  three/one:  pairs x%.2f, events x%.2f\n", pairRatio, eventRatio);
    return 0;
}
