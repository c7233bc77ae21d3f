/*
 * Runs an httplib server on a background thread so that a test can drive the client from its own
 * thread. Route handlers and test calls meet in the heap-allocated State, where a mutex guards the
 * fields both sides touch. "/held" parks its handler on a condition variable until `release` wakes
 * it. The free functions poll a client in bounded rounds, so a request that gets no answer fails
 * its test instead of hanging it.
 */
#include "tests/engine/net/test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace nettest {

using namespace std::chrono_literals;

// Handlers capture this object by reference, so it must stay at one address until the thread has
// been joined. The mutex guards `held`, `released` and `asset`; `port` is written before the
// thread starts and only read afterwards.
struct TestServer::State {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool released = false;
    std::string asset;
};

TestServer::TestServer() : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.server.Get("/text", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
    s.server.Get("/missing", [](const auto&, auto& res) {
        res.status = 404;
        res.set_content("no such page", "text/plain");
    });
    s.server.Get("/binary", [](const auto&, auto& res) {
        res.set_content(allBytes(), "application/octet-stream");
    });
    s.server.Get("/to-file",
                 [](const auto&, auto& res) { res.set_redirect("file:///etc/hostname"); });
    s.server.Get("/asset", [&s](const auto&, auto& res) {
        // The lock keeps `setAsset` on the test's thread from replacing the bytes while they are
        // copied into the response.
        std::lock_guard lock(s.mutex);
        res.set_content(s.asset, "application/octet-stream");
    });
    s.server.Post("/echo", [](const auto& req, auto& res) {
        res.set_content(req.method + " " + req.get_header_value("Content-Type") + "\n" + req.body,
                        "text/plain");
    });
    s.server.Get("/held", [&s](const auto&, auto& res) {
        std::unique_lock lock(s.mutex);
        // Counted before the wait, so `heldRequests` shows a request that is still unanswered. The
        // wait gives up the mutex while it sleeps, which lets `release` take it, and ends after 20
        // s even if nobody releases. `released` is never reset, so later requests pass straight
        // through.
        ++s.held;
        s.changed.notify_all();
        s.changed.wait_for(lock, 20s, [&s] { return s.released; });
        res.set_content("late", "text/plain");
    });
    // Binding happens here rather than on the thread, so the port is known before a test can ask
    // for a URL.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs: without this wait a test that never
    // sends a request could stop the server too early and hang in join().
    while (!s.server.is_running()) std::this_thread::yield();
}

TestServer::~TestServer() {
    // Releasing must come first: a handler still parked on "/held" would keep the server from
    // winding down, and `join` would wait for it.
    release();
    state_->server.stop();
    state_->thread.join();
}

std::string TestServer::url(const std::string& path) const {
    return "http://" + hostAndPath(path);
}

std::string TestServer::hostAndPath(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(state_->port) + path;
}

int TestServer::heldRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

void TestServer::release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
}

void TestServer::setAsset(std::string bytes) {
    std::lock_guard lock(state_->mutex);
    state_->asset = std::move(bytes);
}

std::string allBytes() {
    std::string bytes;
    // Includes zero bytes, so the result is only meaningful with its length, 1024, and not as a C
    // string.
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

bool pollUntil(engine::net::HttpClient& client, const std::function<bool()>& done, int rounds) {
    // `done` is checked right after each poll and before the wait, so a condition already met
    // costs no delay. The default 500 rounds of at most 20 ms bound the waiting to about 10 s.
    for (int i = 0; i < rounds; ++i) {
        client.poll();
        if (done()) return true;
        client.wait(20ms);
    }
    return false;
}

bool finish(engine::net::HttpClient& client, const engine::net::HttpCall& call) {
    // True means the call ended, whether well or badly; the caller still has to look at its error.
    return pollUntil(client, [&] { return call.isDone(); });
}

}  // namespace nettest
