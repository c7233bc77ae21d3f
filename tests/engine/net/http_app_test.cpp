// The App's HTTP client: polled by the frame loop and awaited from routines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/core/app.h"
#include "engine/net/http.h"
#include "tests/engine/net/test_server.h"

namespace {

using engine::App;
using engine::net::httpClient;
using nettest::TestServer;
using namespace std::chrono_literals;

// Fetches `url` from its routine once it starts and reports the body.
struct Fetcher : engine::Component {
    std::string url;
    std::function<void(const std::string&)> received;

    void start() override { startRoutine(fetch()); }
    engine::Routine fetch() {
        engine::net::HttpCall call = httpClient(app()).get(url);
        co_await call;
        received(call.body());
    }
};

Fetcher& fetch(App& app, std::string url, std::function<void(const std::string&)> received) {
    Fetcher& fetcher = app.createObject("fetcher").addComponent<Fetcher>();
    fetcher.url = std::move(url);
    fetcher.received = std::move(received);
    return fetcher;
}

// Steps frames until `done` holds, waiting on the sockets between frames; bounded.
bool stepUntil(App& app, const std::function<bool()>& done) {
    for (int frame = 0; frame < 500; ++frame) {
        app.step();
        if (done()) return true;
        httpClient(app).wait(20ms);
    }
    return false;
}

TEST(http, RoutineAwaitsARequestPolledByTheFrameLoop) {
    TestServer server;
    App app;
    std::string body;
    fetch(app, server.url("/text"), [&](const std::string& b) { body = b; });
    ASSERT_TRUE(stepUntil(app, [&] { return !body.empty(); }));
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(httpClient(app).openCalls(), 0u);
}

TEST(http, DestroyedObjectsRoutineLeavesNoRequestBehind) {
    TestServer server;
    App app;
    bool resumed = false;
    Fetcher& held = fetch(app, server.url("/held"), [&](const std::string&) { resumed = true; });
    ASSERT_TRUE(stepUntil(app, [&] { return server.heldRequests() == 1; }));
    EXPECT_EQ(httpClient(app).openCalls(), 1u);

    app.destroy(held.gameObject());
    app.step();
    EXPECT_EQ(httpClient(app).openCalls(), 0u);
    server.release();
    // Once a later request to the same server is answered, the first answer was sent too.
    std::string later;
    fetch(app, server.url("/text"), [&](const std::string& b) { later = b; });
    ASSERT_TRUE(stepUntil(app, [&] { return !later.empty(); }));
    app.runFrames(10);
    EXPECT_FALSE(resumed);
}

}  // namespace
