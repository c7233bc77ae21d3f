// arcade-services: the question service and the Tambola server in one process.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "relay/ops/config.h"
#include "relay/ops/endpoint.h"
#include "services/http/http.h"
#include "services/live/live.h"
#include "services/log/log.h"

// Serves the question bank and the Tambola games through one HTTP server, with a background thread
// that moves the games along. main reads the settings, loads the questions, connects the optional
// broker, opens the Tambola service and records missing voice packs before the HTTP port opens.
// After that the scheduler thread calls tickOnce in a loop while main sleeps until a stop signal
// arrives. The two threads share a stopping flag, guarded by a mutex and paired with a condition
// variable, and the scheduler is joined before the HTTP server stops.
extern char** environ;

namespace {

using namespace arcade::services;

// The pause between the end of one tick and the start of the next, so a slow tick stretches the
// period beyond half a second.
constexpr int kTickMilliseconds = 500;
constexpr int64_t kFailureLogSeconds = 60;

// Holds the defaults that parseArguments overwrites. Port 0 and an empty data path double as "not
// given", which the parser tests at its end to enforce the two required flags.
struct Arguments {
    std::string bind = "127.0.0.1";
    int port = 0;
    std::filesystem::path data;
    std::string database;  // empty: DATA/tambola.sqlite
    std::string mqtt;
    bool demo = false;
    std::filesystem::path assets = ARCADE_SERVICES_ASSETS;
    std::string voiceScript = ARCADE_SERVICES_VOICE_SCRIPT;
    std::string publicUrl;
    int threads = 64;
    int maxPerAddress = 128;
    int callInterval = 5;
    int startGameIn = -1;  // seconds; below 0: no such game
    int testSeed = 0;      // 0: draws nobody can predict
    std::string metricsHost;
    uint16_t metricsPort = 0;  // with metricsHost empty: no metrics
    bool help = false;
};

const char* kUsage =
    "usage: arcade-services --port P [--bind ADDR] --data DIR [--db URI] [--mqtt HOST:PORT]\n"
    "                       [--demo]\n"
    "                       [--assets DIR] [--voice-script PATH] [--public-url URL]\n"
    "                       [--threads N] [--max-per-address N] [--call-interval S]\n"
    "                       [--start-game-in S] [--test-seed N] [--metrics HOST:PORT]\n"
    "                       [--config FILE]\n"
    "\n"
    "  --port P            port to listen on (1-65535)\n"
    "  --bind ADDR         address to listen on (default 127.0.0.1)\n"
    "  --data DIR          folder of tambola.sqlite and the voice packs\n"
    "  --db URI            a PostgreSQL database (postgresql://USER@HOST:PORT/NAME) that\n"
    "                      several servers share, in place of tambola.sqlite\n"
    "  --mqtt HOST:PORT    broker that receives the live calls\n"
    "  --demo              seed demo games and keep a live one going\n"
    "  --assets DIR        questions and pictures (default: the source tree's assets)\n"
    "  --voice-script PATH records a presenter's voice pack\n"
    "  --public-url URL    address clients reach this server at, for media addresses\n"
    "  --threads N         threads that run requests (default 64)\n"
    "  --max-per-address N open connections one source address may hold (default 128)\n"
    "  --call-interval S   seconds between calls in games created from now on (default 5)\n"
    "  --start-game-in S   also schedule a game starting S seconds from now (default: none)\n"
    "  --test-seed N       tests only: tickets and call orders from a reproducible, insecure\n"
    "                      stream (anyone who knows N can predict every game)\n"
    "  --metrics HOST:PORT Prometheus text at /metrics there (default: off)\n"
    "  --config FILE       settings as `flag = value` lines (`demo = true`); flags given\n"
    "                      here win\n"
    "  --help              this text\n";

// The whole text has to be a number: "80x" stops before the end and fails, as do an empty string,
// a leading space or a plus sign. A number outside the range is still stored in out before the
// false comes back, so "70000" for a port leaves 70000 there and callers must give up on false.
bool parseNumber(const char* text, int lowest, int highest, int& out) {
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, out);
    return error == std::errc() && stop == end && out >= lowest && out <= highest;
}

bool parseArguments(const std::vector<std::string>& argv, Arguments& args) {
    const int argc = static_cast<int>(argv.size());
    for (int i = 1; i < argc; ++i) {
        const std::string& flag = argv[i];
        if (flag == "--demo" || flag == "--help") {
            (flag == "--demo" ? args.demo : args.help) = true;
            // These two flags take no value, so the loop moves on by one argument and not by two.
            continue;
        }
        // A flag at the very end has no value to read, and this check keeps the next line from
        // reading past the vector.
        if (i + 1 >= argc) return false;
        const char* value = argv[++i].c_str();
        if (flag == "--port") {
            if (!parseNumber(value, 1, 65535, args.port)) return false;
        } else if (flag == "--threads") {
            if (!parseNumber(value, 1, 4096, args.threads)) return false;
        } else if (flag == "--max-per-address") {
            if (!parseNumber(value, 1, 65535, args.maxPerAddress)) return false;
        } else if (flag == "--call-interval") {
            if (!parseNumber(value, 1, 60, args.callInterval)) return false;
        } else if (flag == "--start-game-in") {
            if (!parseNumber(value, 0, 86400, args.startGameIn)) return false;
        } else if (flag == "--test-seed") {
            // Starts at 1 because 0 is the default that stands for no seed.
            if (!parseNumber(value, 1, INT32_MAX, args.testSeed)) return false;
        } else if (flag == "--metrics") {
            if (!relay::metrics::parseHostPort(value, args.metricsHost, args.metricsPort))
                return false;
        } else if (flag == "--bind") {
            args.bind = value;
        } else if (flag == "--data") {
            args.data = value;
        } else if (flag == "--db") {
            args.database = value;
            if (!Database::isPostgresql(args.database)) return false;
        } else if (flag == "--mqtt") {
            args.mqtt = value;
        } else if (flag == "--assets") {
            args.assets = value;
        } else if (flag == "--voice-script") {
            args.voiceScript = value;
        } else if (flag == "--public-url") {
            args.publicUrl = value;
            // Ends the address with exactly one added slash when it has none, so "host/media"
            // becomes "host/media/"; an empty value becomes "/".
            if (args.publicUrl.empty() || args.publicUrl.back() != '/') args.publicUrl += '/';
        } else {
            return false;
        }
    }
    // Help is accepted without the required flags, but an unknown flag or bad value beside it has
    // already returned false above.
    return args.help || (args.port != 0 && !args.data.empty());
}

// Runs the generator script with arguments passed as they are (no shell); its progress
// lines go straight to our output.
bool runScript(const std::string& script, const std::vector<std::string>& arguments) {
    // The casts only satisfy the char* array that posix_spawn takes; it does not change the
    // strings. The pointers borrow from script and arguments, which outlive the call, and the list
    // must end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(script.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, and takes the path as given without searching
    // PATH. The null file actions leave our output streams open in the child.
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Blocks until the script ends. Only a normal exit with status 0 counts as success; a script
    // killed by a signal fails the WIFEXITED test.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Records the voice packs that are missing, once: the first start takes a while.
void ensureVoicePacks(TambolaService& tambola, const Arguments& args) {
    auto presenters = tambola.presenters();
    if (!presenters) {
        std::fprintf(stderr, "arcade-services: %s\n", presenters.failure().message.c_str());
        return;
    }
    for (const Presenter& presenter : *presenters) {
        // A presenter without a voice is silent on purpose.
        if (!presenter.packVersion.empty() || presenter.voice.empty()) continue;
        // The start time of the recording serves as the pack's version. It is registered only
        // after the script has succeeded, and a failure moves on to the next presenter without
        // registering anything.
        const std::string version = std::to_string(tambola.now());
        std::printf("arcade-services: recording the voice pack of %s (90 calls)\n",
                    presenter.name.c_str());
        std::fflush(stdout);
        if (!runScript(args.voiceScript,
                       {tambola.voiceDir(presenter.id).string(), presenter.voice})) {
            std::fprintf(stderr,
                         "arcade-services: voice pack of %s failed; its games stay silent\n",
                         presenter.name.c_str());
            continue;
        }
        auto registered = tambola.registerVoicePack(presenter.id, version);
        if (!registered)
            std::fprintf(stderr, "arcade-services: %s\n", registered.failure().message.c_str());
    }
}

std::unique_ptr<MqttPublisher> connectBroker(const std::string& address) {
    const size_t colon = address.rfind(':');
    int port = 0;
    // The last colon separates the port, so colons inside the host survive: "::1:1883" gives host
    // "::1" and port 1883. The number is parsed only when a colon was found.
    if (colon == std::string::npos || !parseNumber(address.c_str() + colon + 1, 1, 65535, port)) {
        std::fprintf(stderr, "arcade-services: --mqtt wants HOST:PORT\n");
        return nullptr;
    }
    auto publisher = MqttPublisher::connect(address.substr(0, colon), port);
    if (!publisher) {
        std::fprintf(stderr, "arcade-services: %s\n", publisher.failure().message.c_str());
        return nullptr;
    }
    // A unique_ptr cannot be copied, so ownership is moved out of the result. Every failure above
    // has printed its message and returned null.
    return std::move(*publisher);
}

// A game for whole-game runs: announced on stdout with its id, so a runner can follow it.
bool scheduleQuickGame(TambolaService& tambola, int startsIn) {
    auto game =
        tambola.createGame({"Quick Housie", tambola.now() + startsIn, 1000, 3, 1, "thumb_1.png"});
    if (!game) {
        std::fprintf(stderr, "arcade-services: %s\n", game.failure().message.c_str());
        return false;
    }
    // This line may sit in the output buffer until main flushes it together with the listening
    // line.
    std::printf("arcade-services: game %lld starts in %d s\n", static_cast<long long>(*game),
                startsIn);
    return true;
}

// What the scheduler's tick (and the demo's top-up after it) failed with; empty when fine.
std::string tickOnce(TambolaService& service, bool demo) {
    // A failed tick returns at once, so the demo is topped up only after a tick that worked.
    if (auto ticked = service.tick(); !ticked) return ticked.failure().message;
    if (!demo) return "";
    auto topped = service.topUpDemo();
    return topped ? "" : "demo: " + topped.failure().message;
}

int64_t secondsSinceStart() {
    // The start is fixed at the first call, not at process start, so the first reading is 0. The
    // steady clock keeps later readings from jumping when the system time is set.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            start)
        .count();
}

}  // namespace

int main(int argc, char** rawArgv) {
    Arguments args;
    std::string configPath, configError;
    // The two names are the flags that parseArguments reads without a value.
    const std::vector<std::string> argv =
        relay::ops::withConfig(argc, rawArgv, {"demo", "help"}, configPath, configError);
    if (!configError.empty()) {
        std::fprintf(stderr, "arcade-services: %s\n", configError.c_str());
        return 2;
    }
    if (!parseArguments(argv, args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Blocked here, before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask from the thread that creates them, which is why it has to be set
    // this early.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client gone mid-reply is an error return, not an exit
    // The connection caps, not a soft descriptor limit of 1024, bound the clients served.
    rlimit files{};
    // Raises the soft limit to the hard one, for example from 1024 to 4096, which needs no special
    // rights. If it fails, the program carries on with the old limit.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    auto questions = QuestionBank::load(args.assets / "questions" / "questions.json");
    if (!questions) {
        std::fprintf(stderr, "arcade-services: %s\n", questions.failure().message.c_str());
        return 1;
    }
    std::unique_ptr<MqttPublisher> broker;
    // Without --mqtt the broker stays null and the service below gets a null pointer. When one was
    // asked for, failing to connect ends the program.
    if (!args.mqtt.empty() && !(broker = connectBroker(args.mqtt))) return 1;

    if (args.testSeed)
        std::fprintf(stderr,
                     "arcade-services: INSECURE: --test-seed given, every ticket and call order "
                     "can be predicted; for tests only\n");
    // The values are matched by position, so their order must follow the struct's fields. The
    // broker goes in as a raw pointer; it is declared earlier and therefore destroyed after the
    // service.
    auto tambola = TambolaService::open({args.data,
                                         {},
                                         static_cast<uint64_t>(args.testSeed),
                                         {},
                                         broker.get(),
                                         args.callInterval,
                                         args.database});
    if (!tambola) {
        std::fprintf(stderr, "arcade-services: %s\n", tambola.failure().message.c_str());
        return 1;
    }
    // The first star opens the result and the second follows the pointer inside it.
    TambolaService& service = **tambola;
    ensureVoicePacks(service, args);
    // A failed demo seeding is only reported, while a failed --start-game-in below ends the
    // program, since a runner would wait for a game that does not exist.
    if (args.demo) {
        auto seeded = service.seedDemo();
        if (!seeded)
            std::fprintf(stderr, "arcade-services: demo: %s\n", seeded.failure().message.c_str());
    }
    if (args.startGameIn >= 0 && !scheduleQuickGame(service, args.startGameIn)) return 1;

    HttpOptions httpOptions{
        args.bind,     args.port, args.threads, args.data / "voice", args.assets / "services",
        args.publicUrl};
    httpOptions.maxConnectionsPerAddress = args.maxPerAddress;
    // The questions and the service are declared before the server, so they are still alive when
    // it is destroyed.
    HttpServer http(*questions, service, httpOptions);
    auto port = http.start();
    if (!port) {
        std::fprintf(stderr, "arcade-services: %s\n", port.failure().message.c_str());
        return 1;
    }
    relay::metrics::Registry registry;
    http.registerMetrics(registry);
    if (broker) broker->registerMetrics(registry);
    relay::metrics::Endpoint metrics(registry);
    if (!args.metricsHost.empty()) {
        std::string error;
        const uint16_t bound = metrics.start(args.metricsHost, args.metricsPort, error);
        if (bound == 0) {
            std::fprintf(stderr, "arcade-services: %s\n", error.c_str());
            return 1;
        }
        std::printf("arcade-services: metrics on %s:%u\n", args.metricsHost.c_str(), bound);
    }
    const std::string base = "http://" + args.bind + ":" + std::to_string(*port) + "/";
    std::printf(
        "arcade-services: listening on %s (questions: %squiz/, tambola: %stambola_gamma/api/v1/)\n",
        base.c_str(), base.c_str(), base.c_str());
    std::fflush(stdout);

    // Guards stopping, which main writes and the scheduler reads.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread scheduler([&] {
        // A full disk fails every tick until someone makes room.
        RepeatedFailureLog failures(
            "arcade-services: scheduler", kFailureLogSeconds,
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            // The lock is released for the length of the tick, so main can set the flag at once
            // even while a slow tick is running.
            lock.unlock();
            const std::string failure = tickOnce(service, args.demo);
            if (failure.empty())
                failures.succeeded();
            else
                failures.failed(failure, secondsSinceStart());
            lock.lock();
            // The condition is tested before sleeping, so a stop requested during the tick is
            // noticed without waiting out the interval. Spurious wake-ups do not cut the pause
            // short either.
            wake.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds),
                          [&] { return stopping; });
        }
    });

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("arcade-services: stopping\n");
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so that the change cannot fall between the scheduler's test and its
        // sleep, where the notification would be lost.
        stopping = true;
    }
    wake.notify_all();
    // Waits for a running tick to finish, while everything the thread captured by reference still
    // exists. Destroying a thread that was not joined would terminate the program, so no return
    // may come between its start and this line.
    scheduler.join();
    http.stop();
    return 0;
}
