/*
 * Builds the surroundings of the shell tests: throwaway folders, a small HTTP server on loopback,
 * an App and a launch manager. The server answers on threads of its own while the test thread
 * holds, releases and counts requests, so both sides go through the mutex in State. stepUntil ties
 * the two together by stepping the App's virtual time while giving real transfers a chance to
 * finish.
 */
#include "tests/shell/fixture.h"
#include "tests/support/ports.h"

#include "engine/picture/picture.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace shelltest {

TempFolder::TempFolder() {
    // The process id keeps parallel test runs apart, and the counter keeps folders within one run
    // apart.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("arcade-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder of this name behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The overload taking an error code doesn't throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The mutex guards counts, order and holding, which handler threads and the test both touch. The
// port is set before the listening thread starts.
struct LoopbackServer::State {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    std::condition_variable released;
    bool holding = false;
};

LoopbackServer::LoopbackServer() : state_(std::make_unique<State>()) {
    // One request per connection: stop() then never waits out a kept-alive socket.
    state_->server.set_keep_alive_max_count(1);
    state_->port = state_->server.bind_to_any_port("127.0.0.1");
    // Captures the State pointer, which stays valid because the destructor joins this thread
    // before state_ goes.
    state_->thread = std::thread([s = state_.get()] { s->server.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and leave the thread listening for ever.
    for (long spins = 0; !state_->server.is_running() && spins < 100'000'000; ++spins)
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    // Comes first so that handlers still held are answered now and don't keep the shutdown waiting
    // for their timeout.
    release();
    state_->server.stop();
    state_->thread.join();
}

void LoopbackServer::serve(const std::string& path, std::string body, std::string contentType,
                           int status) {
    state_->server.Get(
        path, [s = state_.get(), path, body, contentType, status](const auto&, auto& res) {
            std::unique_lock lock(s->mutex);
            // Counted before the wait, so a test can see that a held request has arrived.
            ++s->counts[path];
            s->order.push_back(path);
            // Waiting gives up the mutex, so other requests can still be counted. After 20 seconds
            // the answer goes out even without a release.
            s->released.wait_for(lock, std::chrono::seconds(20), [s] { return !s->holding; });
            res.status = status;
            res.set_content(body, contentType);
        });
}

void LoopbackServer::hold() {
    std::lock_guard lock(state_->mutex);
    state_->holding = true;
}

void LoopbackServer::release() {
    std::lock_guard lock(state_->mutex);
    state_->holding = false;
    state_->released.notify_all();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::vector<std::string> LoopbackServer::requestOrder() const {
    std::lock_guard lock(state_->mutex);
    return state_->order;
}

int LoopbackServer::requests(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->counts.find(path);
    return found == state_->counts.end() ? 0 : found->second;
}

std::string pngBytes(int width, int height, std::uint8_t red) {
    engine::Texture texture;
    texture.width = width;
    texture.height = height;
    // Four bytes a pixel, opaque: a 2 x 3 picture makes 24 bytes.
    for (int i = 0; i < width * height; ++i)
        texture.rgba.insert(texture.rgba.end(), {red, 0, 0, 255});
    const auto png = engine::picture::encodePng(texture);
    return {png.begin(), png.end()};
}

ShellApp::ShellApp() {
    engine::AppConfig config;
    config.assetsFolder = assets.path().string();
    config.persistentDataFolder = data.path().string();
    // The folders are members declared before app, so they exist by now and are removed only after
    // the App is destroyed.
    app = std::make_unique<engine::App>(config);
}

shell::game_utility& buildLaunchManager(
    engine::App& app, const std::function<void(shell::game_utility&)>& configure) {
    shell::game_utility* made = nullptr;
    app.build([&] {
        made = &app.createObject("launch").addComponent<shell::game_utility>();
        made->languageJsonList = {kEnglishTable, kHindiTable};
        made->serverTypes = {"http://127.0.0.1:1/local/", "http://dev.invalid/",
                             "http://live.invalid/"};
        // Nothing should be listening on this port, so the check fails without leaving the
        // machine.
        made->_internetCheckUrl =
            "http://127.0.0.1:" + std::to_string(testsupport::unusedLoopbackPort()) + "/";
        made->defaultCoin = 100;
        // Runs last, so a test can override any of the values above.
        if (configure) configure(*made);
    });
    return *made;
}

bool stepUntil(engine::App& app, const std::function<bool()>& done, double seconds) {
    const double end = app.time().unscaledTime() + seconds;
    while (app.time().unscaledTime() < end) {
        if (done()) return true;
        app.step();
        engine::net::HttpClient& http = engine::net::httpClient(app);
        // Waits up to 5 ms of real time while calls are open; otherwise virtual time could run out
        // before a loopback transfer completes.
        if (http.openCalls() > 0) http.wait(std::chrono::milliseconds(5));
    }
    // The last step may have met the condition just as time ran out.
    return done();
}

}  // namespace shelltest
