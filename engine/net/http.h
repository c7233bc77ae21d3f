// HTTP client on libcurl's multi interface, polled on the main thread; no threads of its own
// (curl may resolve names on a helper thread).
//
//   engine::net::HttpCall call = http.get("example.org/page");
//   co_await call;                       // routines wait on isDone(), checked once per frame
//   if (call.error().empty()) use(call.body());
//
// Destroying a call cancels it: a routine that dies mid-request leaves nothing behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/picture/picture.h"
#include "engine/sound/sound.h"

namespace engine {
class App;
}

namespace engine::net {

struct HttpResult {
    // Empty on success. A transport failure gives curl's text ("Failed to connect to ...");
    // an answer with status 400 or above gives its status line ("HTTP/1.1 404 Not Found").
    std::string error;
    long status = 0;   // 0 when no answer arrived
    std::string body;  // raw bytes, kept on an error status too
};

struct HttpOptions {
    std::chrono::milliseconds timeout{30000};  // whole transfer, connecting included; 0: none
};

// Name and value pairs, sent URL-encoded in the order given.
using FormFields = std::vector<std::pair<std::string, std::string>>;

namespace detail {
struct Transfer;
struct Multi;
}  // namespace detail

// One request. Move-only; destroying it cancels the request and drops its callback. An empty
// (default-made) call counts as done, with the error "no request".
class HttpCall {
public:
    HttpCall();
    HttpCall(HttpCall&&) noexcept;
    HttpCall& operator=(HttpCall&&) noexcept;
    ~HttpCall();

    bool isDone() const;
    // Valid once done; lives as long as this call.
    const HttpResult& result() const;
    const std::string& error() const { return result().error; }
    long status() const { return result().status; }
    const std::string& body() const { return result().body; }
    std::span<const std::uint8_t> bytes() const;

    // Runs `callback` inside HttpClient::poll when the request ends, or at once when it already
    // has. It never runs after this call was destroyed or its client closed.
    void onDone(std::function<void(const HttpResult&)> callback);

private:
    friend struct detail::Multi;
    explicit HttpCall(std::unique_ptr<detail::Transfer> transfer);
    std::unique_ptr<detail::Transfer> transfer_;
};

// Addresses without a scheme get "http://". Only http and https are spoken, also across
// redirects, so a downloaded address can never make the client read a local file.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // ends every open call with the error "HTTP client closed", no callbacks
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpCall get(std::string_view url, HttpOptions options = {});
    HttpCall postForm(std::string_view url, const FormFields& fields, HttpOptions options = {});
    // Internet check: a plain GET whose body is dropped as it arrives; done without an error
    // means the page was reached.
    HttpCall probe(std::string_view url, HttpOptions options = {});

    // Moves every transfer on without blocking and runs the callbacks of those that ended.
    // Not to be called from such a callback.
    void poll();
    // Blocks until some transfer has work, at most `limit`; for loops with nothing else to do
    // (headless runs, tests). Returns at once when no transfer is open.
    void wait(std::chrono::milliseconds limit);
    std::size_t openCalls() const;

private:
    std::unique_ptr<detail::Multi> multi_;
};

// The App's own client, an App extension: made on first use, polled in the App's input phase
// every frame, closed with the App.
HttpClient& httpClient(App& app);

// Body helpers; a failed request gives its error text.
picture::Decoded textureFromBody(const HttpResult& result);
sound::Probed soundClipFromBody(const HttpResult& result);

}  // namespace engine::net
