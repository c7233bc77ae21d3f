/*
 * Runs a Tambola service, a question bank and an HTTP server in this process, with an optional
 * mosquitto child for live data. start() builds them in order of dependence: broker and publisher,
 * Tambola service, question bank, server, then the thread that ticks the games. A failure at any
 * step returns an error and destroys the half-built object, so the destructor has to cope with
 * parts that were never made. It takes the rest down in the opposite direction, ticker first and
 * broker last.
 */
#include "sim/tambola/local_services.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "services/live/live.h"

extern char** environ;

namespace sim::tambola {
namespace {

// Binding to port 0 makes the kernel pick a free port, which getsockname() then reads back.
// Returns 0 when either call fails.
int freeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

bool listening(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return up;
}

}  // namespace

engine::Result<std::unique_ptr<LocalServices>> LocalServices::start(LocalServicesOptions options) {
    std::unique_ptr<LocalServices> made(new LocalServices());
    // The broker comes first because the Tambola options below take the publisher's pointer;
    // without a broker that pointer is null.
    if (options.broker) {
        if (engine::Status broker = made->startBroker(); !broker.ok())
            return engine::Error{broker.error()};
        auto publisher = arcade::services::MqttPublisher::connect(
            "127.0.0.1", std::stoi(made->mqtt_.substr(made->mqtt_.rfind(':') + 1)));
        if (!publisher) return engine::Error{publisher.failure().message};
        made->live_ = std::move(*publisher);
    }
    arcade::services::TambolaOptions tambola;
    tambola.dataDir = made->data_.path();
    tambola.clock = options.clock;
    tambola.testSeed = options.seed;
    tambola.live = made->live_.get();
    tambola.callIntervalSeconds = options.callIntervalSeconds;
    auto opened = arcade::services::TambolaService::open(tambola);
    if (!opened) return engine::Error{opened.failure().message};
    made->tambola_ = std::move(*opened);

    auto bank = arcade::services::QuestionBank::load(std::string(ARCADE_ASSETS) +
                                                     "/questions/questions.json");
    if (!bank) return engine::Error{bank.failure().message};
    made->questions_ = std::make_unique<arcade::services::QuestionBank>(std::move(*bank));
    arcade::services::HttpOptions http;
    http.threads = 8;
    http.ioThreads = 1;
    http.voiceDir = made->data_.path() / "voice";
    http.picturesDir = std::string(ARCADE_ASSETS) + "/services";
    made->http_ =
        std::make_unique<arcade::services::HttpServer>(*made->questions_, *made->tambola_, http);
    auto port = made->http_->start();
    if (!port) return engine::Error{port.failure().message};
    made->url_ = "http://127.0.0.1:" + std::to_string(*port) + "/";
    if (options.tickThread) {
        // The raw pointer stays good after `made` is returned, because moving a unique_ptr does
        // not move the object. The destructor joins the thread before the object goes.
        LocalServices* self = made.get();
        made->ticker_ = std::thread([self] {
            while (!self->stopping_.load()) {
                self->tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    return made;
}

engine::Status LocalServices::startBroker() {
    const int port = freeLoopbackPort();
    const std::string config = (data_.path() / "mosquitto.conf").string();
    // The unnamed stream closes at the end of this statement, so the file is fully written before
    // mosquitto starts and reads it.
    std::ofstream(config) << "listener " << port << " 127.0.0.1\nallow_anonymous true\n";
    const std::string log = (data_.path() / "mosquitto.log").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT, 0644);
    // Order matters: stdout is opened on the log first, then stderr is made a copy of it, so both
    // end up in the one file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    std::string program = "mosquitto", flag = "-c";
    char* argv[] = {program.data(), flag.data(), const_cast<char*>(config.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "mosquitto", &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) return engine::Error{"cannot start mosquitto (is it installed?)"};
    // Stored before the wait, so that the destructor also ends a child that never came to listen.
    brokerPid_ = pid;
    // Polls up to 500 times with 10 ms pauses, about five seconds, and goes on as soon as a
    // connection is accepted.
    for (int i = 0; i < 500 && !listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!listening(port)) return engine::Error{"mosquitto did not listen; see " + log};
    mqtt_ = "127.0.0.1:" + std::to_string(port);
    return engine::Status::success();
}

// A failed tick is only printed, so the ticker thread carries on with the next one.
void LocalServices::tick() {
    if (auto ticked = tambola_->tick(); !ticked)
        std::fprintf(stderr, "tambola tick: %s\n", ticked.failure().message.c_str());
}

LocalServices::~LocalServices() {
    // The flag must be set before the join or the thread would never leave its loop; the join can
    // take one 200 ms sleep. Only then may `tambola_` go, since the thread calls it. The server
    // stops before the service it was given, and the publisher goes before its broker. `data_` is
    // a member, so its folder is removed after this body, once mosquitto has been waited for.
    stopping_ = true;
    if (ticker_.joinable()) ticker_.join();
    if (http_) http_->stop();
    http_.reset();
    tambola_.reset();
    live_.reset();
    if (brokerPid_ > 0) {
        ::kill(brokerPid_, SIGTERM);
        ::waitpid(brokerPid_, nullptr, 0);
    }
}

}  // namespace sim::tambola
