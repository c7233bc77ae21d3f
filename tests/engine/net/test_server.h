// A loopback HTTP server on a free port for the client tests, and polling helpers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/net/http.h"

namespace nettest {

// Routes: "/text" hello, "/missing" 404, "/binary" every byte value, "/echo" the method,
// content type and raw body of a POST, "/asset" whatever `setAsset` gave, "/to-file" a
// redirect to a local file, and "/held", which answers only once `release` was called.
class TestServer {
public:
    TestServer();
    ~TestServer();

    std::string url(const std::string& path) const;
    std::string hostAndPath(const std::string& path) const;
    int heldRequests() const;  // "/held" requests that arrived so far
    void release();
    void setAsset(std::string bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string allBytes();  // "/binary": 0..255, four times

// Polls until `done` holds, in at most `rounds` rounds of up to 20 ms waiting on the sockets.
bool pollUntil(engine::net::HttpClient& client, const std::function<bool()>& done,
               int rounds = 500);
bool finish(engine::net::HttpClient& client, const engine::net::HttpCall& call);

}  // namespace nettest
