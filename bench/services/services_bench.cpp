// Requests per second and latency of "getListing" and "generateTicket" under concurrent
// keep-alive clients, side by side with nginx serving a static JSON body of the same size
// on the same machine (the ceiling for one HTTP reply of that size).
//
// Both servers run on the first --server-cores of the cores the bench may use (all, or a
// taskset mask) when it has more (the arcade-services threads and nginx's workers inherit
// that mask), the clients on the rest, as arcade-relay-bench does, so the ratio compares
// the servers and not the clients. "cpu us" is the CPU a request costs this process but its
// client threads, that is the server's (arcade-services runs in here; nginx does not).
//
// The clients are wrk's (scripts/packages/bench.txt) when it is installed: one event loop per
// client core, so that the client is not what limits either server; --client ours keeps the
// bench's own blocking clients, a thread each.
//
// usage: services_bench [--clients N] [--seconds S] [--runs R] [--server-cores N]
//                       [--only ENDPOINT] [--client wrk|ours] [--json]
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "services/http/http.h"
#include "tests/support/ports.h"
#include "tests/support/postgres_server.h"

extern char** environ;

namespace {

using namespace arcade::services;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kWrk = "/usr/bin/wrk";

struct Measurement {
    double requestsPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    size_t failures = 0;
    size_t requests = 0;
    // CPU of this process but its client threads: the server's when it runs in here.
    double serverCpuUsPerRequest = 0;
};

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// What one client sends: method, path, form body (empty for GET).
struct Request {
    std::string method;
    std::string path;
    std::string body;
};
using RequestMaker = std::function<Request(int client, int64_t sequence)>;

// A refused request (HTTP 200 with status "failure") is fast and must not pass for work done.
bool succeeded(const std::string& body) {
    return body.find("\"status\":\"success\"") != std::string::npos;
}

// Client c talks to ports[c % ports.size()]: round robin over the nodes, as a balancer would.
Measurement load(const std::vector<int>& ports, int clients, double seconds,
                 const RequestMaker& make) {
    std::vector<std::vector<double>> latencies(clients);
    std::vector<size_t> failures(clients);
    std::vector<double> clientCpu(clients);
    std::barrier start(clients + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", ports[c % ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);  // as libcurl on the phones
            auto send = [&](int64_t sequence) {
                const Request r = make(c, sequence);
                auto res = r.method == "GET"
                               ? client.Get(r.path)
                               : client.Post(r.path, r.body, "application/x-www-form-urlencoded");
                return res && res->status == 200 && (r.method == "GET" || succeeded(res->body));
            };
            int64_t sequence = 0;
            send(sequence++);  // connect before the clock starts
            start.arrive_and_wait();
            const double cpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            while (!stop.load(std::memory_order_relaxed)) {
                const auto begin = SteadyClock::now();
                const bool ok = send(sequence++);
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
                failures[c] += !ok;
            }
            clientCpu[c] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
        });
    start.arrive_and_wait();
    const auto begin = SteadyClock::now();
    const double processCpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    double serverCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore;
    for (double cpu : clientCpu) serverCpu -= cpu;

    std::vector<double> all;
    Measurement m;
    for (int c = 0; c < clients; ++c) {
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
        m.failures += failures[c];
    }
    std::sort(all.begin(), all.end());
    m.requests = all.size();
    if (all.empty()) return m;
    m.requestsPerSecond = all.size() / elapsed;
    m.serverCpuUsPerRequest = serverCpu * 1e6 / all.size();
    m.p50Ms = all[all.size() / 2];
    m.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return m;
}

// What wrk needs to send one case: the request line's method and path, and the form body,
// where "{user}" stands for a fresh user code every fifth request.
struct WrkCase {
    std::string method, path, body;
    bool checkBodies = false;  // count a 200 reply whose status is not "success" as failed
};

// The Lua script for wrk: builds each request, counts failed replies per thread and prints
// their sum at the end.
std::string wrkScript(const WrkCase& c, const std::string& userPrefix) {
    std::string script =
        "local threads, nextId = {}, 0\n"
        "function setup(thread)\n"
        "  thread:set('id', nextId); nextId = nextId + 1\n"
        "  table.insert(threads, thread)\n"
        "end\n"
        "function init(args) sent = 0; failures = 0 end\n"
        "local headers = {['Content-Type'] = "
        "'application/x-www-form-urlencoded'}\n"
        "function request()\n"
        "  sent = sent + 1\n"
        "  local user = '" +
        userPrefix +
        "' .. id .. '-' .. math.floor(sent / 5)\n"
        "  local body = string.gsub('" +
        c.body +
        "', '{user}', user)\n"
        "  return wrk.format('" +
        c.method + "', '" + c.path + "', headers, " +
        (c.body.empty() ? std::string("nil") : std::string("body")) +
        ")\n"
        "end\n";
    if (c.checkBodies) {
        script +=
            "function response(status, headers, body)\n"
            "  if status ~= 200 or not string.find(body, '\"status\":\"success\"', 1, true)"
            " then failures = failures + 1 end\n"
            "end\n";
    }
    script +=
        "function done(summary, latency, requests)\n"
        "  local failed = summary.errors.status\n"
        "  for _, t in ipairs(threads) do failed = failed + (t:get('failures') or 0) end\n"
        "  io.write(string.format('ARCADE %d %d %.3f %.3f\\n', summary.requests, failed,\n"
        "    latency:percentile(50) / 1000, latency:percentile(99) / 1000))\n"
        "end\n";
    return script;
}

// One run of wrk, pinned where this thread is; its CPU is not this process's, so all of this
// process's CPU in the run is the server's (when the server runs in here).
Measurement loadWithWrk(int port, int clients, double seconds, int threads, const WrkCase& c,
                        const std::filesystem::path& dir, const std::string& userPrefix) {
    const std::filesystem::path script = dir / "case.lua";
    std::ofstream(script) << wrkScript(c, userPrefix);
    const std::string command =
        std::string(kWrk) + " -t" + std::to_string(threads) + " -c" + std::to_string(clients) +
        " -d" + std::to_string(static_cast<int>(std::ceil(seconds))) + "s -s " + script.string() +
        " http://127.0.0.1:" + std::to_string(port) + " 2>&1";
    const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    Measurement m;
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return m;
    char line[512];
    unsigned long long requests = 0, failed = 0;
    while (std::fgets(line, sizeof line, out)) {
        if (std::sscanf(line, "ARCADE %llu %llu %lf %lf", &requests, &failed, &m.p50Ms, &m.p99Ms) ==
            4) {
            m.requests = requests;
            m.failures = failed;
        }
    }
    ::pclose(out);
    if (m.requests == 0) return m;
    m.requestsPerSecond = m.requests / std::ceil(seconds);
    m.serverCpuUsPerRequest = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) * 1e6 / m.requests;
    return m;
}

// nginx with a config of our own on a loopback port, serving one file; stopped on exit.
class StaticServer {
public:
    StaticServer(const std::filesystem::path& dir, const std::string& body, int port, int workers)
        : dir_(dir) {
        std::ofstream(dir / "body.json") << body;
        std::ofstream(dir / "nginx.conf")
            << "daemon off;\nworker_processes " << workers << ";\npid "
            << (dir / "nginx.pid").string() << ";\nerror_log " << (dir / "error.log").string()
            << ";\n"
            << "events { worker_connections 4096; }\n"
            << "http {\n  access_log off;\n  keepalive_requests 1000000;\n"
            << "  client_body_temp_path " << dir.string() << ";\n"
            << "  server {\n    listen 127.0.0.1:" << port << " backlog=4096;\n"
            << "    location = /body.json { root " << dir.string()
            << "; default_type application/json; }\n  }\n}\n";
        const std::string conf = (dir / "nginx.conf").string();
        const std::string errors = (dir / "error.log").string();
        const char* argv[] = {kNginx,       "-e", errors.c_str(), "-c",
                              conf.c_str(), "-p", dir_.c_str(),   nullptr};
        if (posix_spawn(&pid_, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
    }
    ~StaticServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    std::filesystem::path dir_;
    pid_t pid_ = 0;
};

bool waitUntilServing(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (SteadyClock::now() < deadline) {
        if (auto res = client.Get(path); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Settings {
    int clients = 64;
    double seconds = 5;
    int runs = 3;
    int serverCores = 4;
    bool json = false;
    std::string only;  // one endpoint's case alone; empty: all of them
    bool wrk = ::access(kWrk, X_OK) == 0;
    bool stores = false;
};

const char* kUsage =
    "usage: services_bench [--clients N] [--seconds S] [--runs R] [--server-cores N]\n"
    "                      [--only ENDPOINT] [--client wrk|ours] [--json] [--stores]\n"
    "  --clients N       keep-alive clients (default 64)\n"
    "  --seconds S       length of one run (default 5)\n"
    "  --runs R          runs per endpoint and server; min/median/max (default 3)\n"
    "  --server-cores N  cores both servers are pinned to, the first of those the bench may\n"
    "                    use (default 4)\n"
    "  --only ENDPOINT   getListing or generateTicket alone\n"
    "  --client C        wrk (the default when installed) or ours\n"
    "  --json            print one JSON object at the end\n"
    "  --stores          instead of nginx: one SQLite node, one PostgreSQL node and three\n"
    "                    PostgreSQL nodes (a server of the bench's own), side by side\n";

bool parse(int argc, char** argv, Settings& s, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--help") {
            help = true;
        } else if (flag == "--json") {
            s.json = true;
        } else if (flag == "--stores") {
            s.stores = true;
        } else if (flag == "--clients" && hasValue) {
            s.clients = std::atoi(argv[++i]);
        } else if (flag == "--seconds" && hasValue) {
            s.seconds = std::atof(argv[++i]);
        } else if (flag == "--runs" && hasValue) {
            s.runs = std::atoi(argv[++i]);
        } else if (flag == "--server-cores" && hasValue) {
            s.serverCores = std::atoi(argv[++i]);
        } else if (flag == "--only" && hasValue) {
            s.only = argv[++i];
        } else if (flag == "--client" && hasValue) {
            const std::string client = argv[++i];
            if (client != "wrk" && client != "ours") return false;
            s.wrk = client == "wrk";
        } else {
            return false;
        }
    }
    return s.clients > 0 && s.seconds >= 0.5 && s.seconds <= 600 && s.runs > 0 &&
           s.serverCores > 0 &&
           (s.only.empty() || s.only == "getListing" || s.only == "generateTicket");
}

// The cores this process was given (a taskset mask, or all of them), in order, so the
// servers and the clients can be fenced off from other work running on the machine.
std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &set)) cores.push_back(core);
    return cores;
}

// Pins the calling thread, and what it starts from now on, to cores[first, last).
void pinTo(const std::vector<int>& cores, size_t first, size_t last) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = first; i < last; ++i) CPU_SET(cores[i], &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Requests per second of each run, sorted.
struct Spread {
    std::vector<double> perSecond;
    double p99Ms = 0;        // of the median run
    double serverCpuUs = 0;  // a request's, of the median run
    size_t failures = 0;
    double min() const { return perSecond.front(); }
    double median() const { return perSecond[perSecond.size() / 2]; }
    double max() const { return perSecond.back(); }
};

Spread measure(int runs, const std::function<Measurement(int run)>& run) {
    std::vector<Measurement> all;
    for (int r = 0; r < runs; ++r) all.push_back(run(r));
    std::sort(all.begin(), all.end(), [](const Measurement& a, const Measurement& b) {
        return a.requestsPerSecond < b.requestsPerSecond;
    });
    Spread spread;
    for (const Measurement& m : all) {
        spread.perSecond.push_back(m.requestsPerSecond);
        spread.failures += m.failures;
    }
    spread.p99Ms = all[all.size() / 2].p99Ms;
    spread.serverCpuUs = all[all.size() / 2].serverCpuUsPerRequest;
    return spread;
}

// The CPU column only for a server running in this process.
void print(const char* endpoint, const char* server, const Spread& s, size_t bytes,
           bool inProcess) {
    const std::string cpu = inProcess ? std::to_string(std::lround(s.serverCpuUs)) : "-";
    std::printf("%-15s %-16s %10.0f %10.0f %10.0f %9.2f %8zu %8zu %8s\n", endpoint, server, s.min(),
                s.median(), s.max(), s.p99Ms, bytes, s.failures, cpu.c_str());
    std::fflush(stdout);
}

// Tambola nodes in this process on one store (a SQLite file in their folder when `database`
// is empty), seeded as in the nginx comparison, each node behind its own port.
struct Nodes {
    Nodes(const std::filesystem::path& dir, const std::string& database, int count,
          const QuestionBank& questions) {
        for (int n = 0; n < count; ++n) {
            TambolaOptions options;
            options.dataDir = dir / std::to_string(n);
            options.database = database;
            auto opened = TambolaService::open(options);
            if (!opened) throw std::runtime_error(opened.failure().message);
            services.push_back(std::move(*opened));
            HttpOptions http;
            http.ticketsPerMinutePerAddress = 0;  // all the bench's clients share an address
            http.voiceDir = options.dataDir / "voice";
            http.picturesDir = std::string(ARCADE_BENCH_ASSETS) + "/services";
            fronts.push_back(std::make_unique<HttpServer>(questions, *services.back(), http));
            auto port = fronts.back()->start();
            if (!port) throw std::runtime_error(port.failure().message);
            ports.push_back(*port);
        }
        services[0]->seedDemo();
        game = *services[0]->createGame(
            {"Bench game", services[0]->now() + 86400, 10000, 5, 1, "thumb_1.png"});
        scheduler = std::thread([this] {
            while (!stopping) {
                for (auto& service : services) service->tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~Nodes() {
        stopping = true;
        scheduler.join();
        for (auto& front : fronts) front->stop();
    }
    std::vector<std::unique_ptr<TambolaService>> services;
    std::vector<std::unique_ptr<HttpServer>> fronts;
    std::vector<int> ports;
    int64_t game = 0;
    std::atomic<bool> stopping{false};
    std::thread scheduler;
};

// getListing and generateTicket per second on one SQLite node, one PostgreSQL node and
// three PostgreSQL nodes (clients spread round robin), all on the same server cores; the
// PostgreSQL server is the bench's own, committing as SQLite does here (durable at the
// next flush, never torn: synchronous_commit off).
int compareStores(const Settings& settings, const std::filesystem::path& dir,
                  const QuestionBank& questions, const std::function<void()>& pinClients,
                  const std::function<void()>& pinServers) {
    testsupport::PostgresServer postgres({"synchronous_commit=off", "shared_buffers=256MB"});
    if (!postgres.started()) {
        std::fprintf(stderr, "services_bench: %s\n", postgres.error().c_str());
        return 1;
    }
    struct Setup {
        const char* name;
        bool postgresql;
        int nodes;
        double listing = 0, tickets = 0;
    } setups[] = {{"sqlite x1", false, 1}, {"postgresql x1", true, 1}, {"postgresql x3", true, 3}};
    std::printf("%-15s %-16s %10s %10s %10s %9s %8s %8s %8s\n", "endpoint", "store", "min/s",
                "median/s", "max/s", "p99 ms", "bytes", "failed", "cpu us");
    int runIndex = 0;
    for (Setup& setup : setups) {
        pinServers();
        Nodes nodes(dir / setup.name, setup.postgresql ? postgres.createDatabase() : "",
                    setup.nodes, questions);
        pinClients();
        const std::string gameField = "game_id=" + std::to_string(nodes.game);
        const RequestMaker listing = [](int, int64_t) {
            return Request{"POST", "/tambola_gamma/api/v1/getListing", "page=1"};
        };
        const RequestMaker generate = [&](int client, int64_t sequence) {
            return Request{"POST", "/tambola_gamma/api/v1/generateTicket",
                           gameField + "&user_code=bench-" + std::to_string(runIndex) + "-" +
                               std::to_string(client) + "-" + std::to_string(sequence / 5)};
        };
        struct Case {
            const char* endpoint;
            const RequestMaker& make;
            double& median;
        };
        for (const Case& c : {Case{"getListing", listing, setup.listing},
                              Case{"generateTicket", generate, setup.tickets}}) {
            if (!settings.only.empty() && settings.only != c.endpoint) continue;
            const Spread spread = measure(settings.runs, [&](int) {
                ++runIndex;  // fresh users in every run
                return load(nodes.ports, settings.clients, settings.seconds, c.make);
            });
            c.median = spread.median();
            print(c.endpoint, setup.name, spread, 0, true);
        }
    }
    std::printf("\n%-16s %16s %16s\n", "store", "getListing/s", "generateTicket/s");
    for (const Setup& setup : setups)
        std::printf("%-16s %16.0f %16.0f\n", setup.name, setup.listing, setup.tickets);
    if (settings.json) {
        std::printf("{");
        for (const Setup& setup : setups)
            std::printf("%s\"%s\":{\"getListing_per_s\":%.1f,\"generateTicket_per_s\":%.1f}",
                        &setup == setups ? "" : ",", setup.name, setup.listing, setup.tickets);
        std::printf("}\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    bool help = false;
    if (!parse(argc, argv, settings, help) || help) {
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    const std::vector<int> allowed = allowedCores();
    const int cores = static_cast<int>(allowed.size());
    const bool pinned = cores > settings.serverCores;
    const int serverCores = pinned ? settings.serverCores : cores;
    const auto pinServers = [&] { pinTo(allowed, 0, serverCores); };
    const auto pinClients = [&] { pinTo(allowed, serverCores, allowed.size()); };
    // Everything started while pinned to the server cores (our threads, nginx) keeps them.
    if (pinned) pinServers();

    const auto dir = std::filesystem::temp_directory_path() /
                     ("arcade-services-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "nginx");
    auto questions =
        QuestionBank::load(std::string(ARCADE_BENCH_ASSETS) + "/questions/questions.json");
    if (settings.stores && questions) {
        const int status = compareStores(
            settings, dir, *questions,
            [&] {
                if (pinned) pinClients();
            },
            [&] {
                if (pinned) pinServers();
            });
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        return status;
    }
    TambolaOptions options;
    options.dataDir = dir / "data";
    auto tambola = TambolaService::open(options);
    if (!tambola || !questions) {
        std::fprintf(stderr, "services_bench: cannot set up the server\n");
        return 1;
    }
    TambolaService& service = **tambola;
    service.seedDemo();  // a realistic first listing page: completed, live and upcoming games
    auto game =
        service.createGame({"Bench game", service.now() + 86400, 10000, 5, 1, "thumb_1.png"});
    if (!game) return 1;

    HttpOptions httpOptions;                     // as arcade-services runs by default
    httpOptions.ticketsPerMinutePerAddress = 0;  // but all the bench's clients share an address
    httpOptions.voiceDir = dir / "data" / "voice";
    httpOptions.picturesDir = std::string(ARCADE_BENCH_ASSETS) + "/services";
    HttpServer http(*questions, service, httpOptions);
    auto port = http.start();
    if (!port) return 1;
    // The scheduler runs as in arcade-services: it also keeps the write-ahead log short.
    std::atomic<bool> stopping{false};
    std::thread scheduler([&] {
        while (!stopping) {
            service.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    if (pinned) pinClients();

    int runIndex = 0;  // fresh users in every run, so none starts at the ticket limit
    const RequestMaker listing = [](int, int64_t) {
        return Request{"POST", "/tambola_gamma/api/v1/getListing", "page=1"};
    };
    // Each user presses until the limit of 5, as the ticket screen allows, then the next
    // user of that client takes over.
    const std::string gameField = "game_id=" + std::to_string(*game);
    const RequestMaker generate = [&](int client, int64_t sequence) {
        return Request{"POST", "/tambola_gamma/api/v1/generateTicket",
                       gameField + "&user_code=bench-" + std::to_string(runIndex) + "-" +
                           std::to_string(client) + "-" + std::to_string(sequence / 5)};
    };
    struct Case {
        const char* name;
        RequestMaker make;
        WrkCase wrk;
        double ours = 0, nginx = 0;  // medians
        double oursCpuUs = 0;        // a request's, in the median run
    };
    Case cases[] = {
        {"getListing", listing, {"POST", "/tambola_gamma/api/v1/getListing", "page=1"}},
        {"generateTicket",
         generate,
         {"POST", "/tambola_gamma/api/v1/generateTicket", gameField + "&user_code={user}", true}}};
    const int clientThreads =
        std::max(1, std::min(settings.clients, pinned ? cores - serverCores : cores));
    const auto run = [&](int port, const RequestMaker& make, const WrkCase& wrkCase) {
        if (!settings.wrk) return load({port}, settings.clients, settings.seconds, make);
        return loadWithWrk(port, settings.clients, settings.seconds, clientThreads, wrkCase, dir,
                           "bench-" + std::to_string(runIndex) + "-");
    };

    std::printf("%d clients (%s), %.1f s a run, %d runs; servers on %s of %d\n\n", settings.clients,
                settings.wrk ? ("wrk, " + std::to_string(clientThreads) + " threads").c_str()
                             : "ours, a thread each",
                settings.seconds, settings.runs,
                pinned ? (std::to_string(serverCores) + " cores").c_str() : "all cores", cores);
    std::printf("%-15s %-16s %10s %10s %10s %9s %8s %8s %8s\n", "endpoint", "server", "min/s",
                "median/s", "max/s", "p99 ms", "bytes", "failed", "cpu us");
    for (Case& c : cases) {
        if (!settings.only.empty() && settings.only != c.name) continue;
        httplib::Client probe("127.0.0.1", *port);
        const Request sample = c.make(settings.clients + 1, 0);
        const std::string body =
            probe.Post(sample.path, sample.body, "application/x-www-form-urlencoded")->body;
        const Spread ours = measure(settings.runs, [&](int r) {
            runIndex = r;
            return run(*port, c.make, c.wrk);
        });
        c.ours = ours.median();
        c.oursCpuUs = ours.serverCpuUs;
        print(c.name, "arcade-services", ours, body.size(), true);
        if (!succeeded(body))
            std::printf("%-15s the sample reply is a failure: %s\n", c.name, body.c_str());

        const int nginxPort = testsupport::unusedLoopbackPort();
        if (pinned) pinServers();
        StaticServer nginx(dir / "nginx", body, nginxPort, serverCores);
        if (pinned) pinClients();
        if (!nginx.started() || !waitUntilServing(nginxPort, "/body.json")) {
            std::printf("%-15s %-16s not available (is nginx installed?)\n", c.name,
                        "nginx static");
            continue;
        }
        const Spread ceiling = measure(settings.runs, [&](int) {
            return run(
                nginxPort,
                [](int, int64_t) {
                    return Request{"GET", "/body.json", ""};
                },
                WrkCase{"GET", "/body.json", ""});
        });
        c.nginx = ceiling.median();
        print(c.name, "nginx static", ceiling, body.size(), false);
        std::printf("%-15s %-16s %10.1f%% of nginx (medians)\n\n", c.name, "ours / nginx",
                    100.0 * c.ours / c.nginx);
    }
    stopping = true;
    scheduler.join();
    http.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    if (settings.json)
        std::printf(
            "{\"getListing_vs_nginx\":%.4f,\"generateTicket_per_s\":%.1f,"
            "\"getListing_per_s\":%.1f,\"nginx_per_s\":%.1f,\"getListing_cpu_us\":%.1f,"
            "\"generateTicket_cpu_us\":%.1f,\"clients\":%d,\"server_cores\":%d,\"runs\":%d}\n",
            cases[0].nginx > 0 ? cases[0].ours / cases[0].nginx : 0.0, cases[1].ours, cases[0].ours,
            cases[0].nginx, cases[0].oursCpuUs, cases[1].oursCpuUs, settings.clients,
            pinned ? serverCores : 0, settings.runs);
    return 0;
}
