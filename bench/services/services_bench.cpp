// Requests per second and latency of "getListing" and "generateTicket" under concurrent
// keep-alive clients, side by side with nginx serving a static JSON body of the same size
// on the same machine (the ceiling for one HTTP reply of that size).
//
// usage: services_bench [--clients N] [--seconds S]      (defaults: 64 clients, 5 s a run)
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ports.h"
#include "services/http/http.h"

extern char** environ;

namespace {

using namespace arcade::services;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kNginx = "/usr/sbin/nginx";

struct Measurement {
    double requestsPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    size_t failures = 0;
    size_t requests = 0;
};

// What one client sends: method, path, form body (empty for GET).
struct Request {
    std::string method;
    std::string path;
    std::string body;
};
using RequestMaker = std::function<Request(int client, int64_t sequence)>;

Measurement load(int port, int clients, double seconds, const RequestMaker& make) {
    std::vector<std::vector<double>> latencies(clients);
    std::vector<size_t> failures(clients);
    std::barrier start(clients + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);  // as libcurl on the phones
            auto send = [&](int64_t sequence) {
                const Request r = make(c, sequence);
                auto res = r.method == "GET"
                               ? client.Get(r.path)
                               : client.Post(r.path, r.body, "application/x-www-form-urlencoded");
                return res && res->status == 200;
            };
            int64_t sequence = 0;
            send(sequence++);  // connect before the clock starts
            start.arrive_and_wait();
            while (!stop.load(std::memory_order_relaxed)) {
                const auto begin = SteadyClock::now();
                const bool ok = send(sequence++);
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
                failures[c] += !ok;
            }
        });
    start.arrive_and_wait();
    const auto begin = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();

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
    m.p50Ms = all[all.size() / 2];
    m.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return m;
}

// nginx with a config of our own on a loopback port, serving one file; stopped on exit.
class StaticServer {
public:
    StaticServer(const std::filesystem::path& dir, const std::string& body, int port) : dir_(dir) {
        std::ofstream(dir / "body.json") << body;
        std::ofstream(dir / "nginx.conf")
            << "daemon off;\nworker_processes auto;\npid " << (dir / "nginx.pid").string()
            << ";\nerror_log " << (dir / "error.log").string() << ";\n"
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


void print(const char* endpoint, const char* server, const Measurement& m, size_t bytes) {
    std::printf("%-15s %-16s %12.0f %9.2f %9.2f %8zu %8zu\n", endpoint, server, m.requestsPerSecond,
                m.p50Ms, m.p99Ms, bytes, m.failures);
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 64;
    double seconds = 5;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            std::puts("usage: services_bench [--clients N] [--seconds S]");
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--clients") clients = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--seconds") seconds = std::clamp(std::atof(argv[i + 1]), 0.5, 60.0);
    }

    const auto dir = std::filesystem::temp_directory_path() /
                     ("arcade-services-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "nginx");
    TambolaOptions options;
    options.dataDir = dir / "data";
    auto tambola = TambolaService::open(options);
    auto questions =
        QuestionBank::load(std::string(ARCADE_BENCH_ASSETS) + "/questions/questions.json");
    if (!tambola || !questions) {
        std::fprintf(stderr, "services_bench: cannot set up the server\n");
        return 1;
    }
    TambolaService& service = **tambola;
    service.seedDemo();  // a realistic first listing page: completed, live and upcoming games
    auto game =
        service.createGame({"Bench game", service.now() + 86400, 10000, 5, 1, "thumb_1.png"});
    if (!game) return 1;

    HttpServer http(*questions, service,
                    {"127.0.0.1", 0, 128, dir / "data" / "voice",
                     std::string(ARCADE_BENCH_ASSETS) + "/services", ""});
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

    const RequestMaker listing = [](int, int64_t) {
        return Request{"POST", "/tambola_gamma/api/v1/getListing", "page=1"};
    };
    // Each user presses until the limit of 5, as the ticket screen allows, then the next
    // user of that client takes over.
    const std::string gameField = "game_id=" + std::to_string(*game);
    const RequestMaker generate = [&](int client, int64_t sequence) {
        return Request{"POST", "/tambola_gamma/api/v1/generateTicket",
                       gameField + "&user_code=bench-" + std::to_string(client) + "-" +
                           std::to_string(sequence / 5)};
    };
    struct Case {
        const char* name;
        RequestMaker make;
    };
    const Case cases[] = {{"getListing", listing}, {"generateTicket", generate}};

    std::printf("%d clients, %.1f s a run, %u cores\n\n", clients, seconds,
                std::thread::hardware_concurrency());
    std::printf("%-15s %-16s %12s %9s %9s %8s %8s\n", "endpoint", "server", "requests/s", "p50 ms",
                "p99 ms", "bytes", "failed");
    for (const Case& c : cases) {
        httplib::Client probe("127.0.0.1", *port);
        const Request sample = c.make(clients + 1, 0);
        const std::string body =
            probe.Post(sample.path, sample.body, "application/x-www-form-urlencoded")->body;
        const Measurement ours = load(*port, clients, seconds, c.make);
        print(c.name, "arcade-services", ours, body.size());

        const int nginxPort = testsupport::unusedLoopbackPort();
        StaticServer nginx(dir / "nginx", body, nginxPort);
        if (!nginx.started() || !waitUntilServing(nginxPort, "/body.json")) {
            std::printf("%-15s %-16s not available (is nginx installed?)\n", c.name,
                        "nginx static");
            continue;
        }
        const Measurement ceiling = load(nginxPort, clients, seconds, [](int, int64_t) {
            return Request{"GET", "/body.json", ""};
        });
        print(c.name, "nginx static", ceiling, body.size());
        std::printf("%-15s %-16s %11.1f%% %9s %8.1fx\n\n", c.name, "ours / nginx",
                    100.0 * ours.requestsPerSecond / ceiling.requestsPerSecond, "",
                    ours.p99Ms / ceiling.p99Ms);
    }
    stopping = true;
    scheduler.join();
    http.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
