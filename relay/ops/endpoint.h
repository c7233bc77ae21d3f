// The HTTP port a Prometheus server scrapes: GET /metrics answers with a registry's text.
// One thread of its own, so that a slow scraper never holds the server's own loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "relay/ops/metrics.h"

namespace relay::metrics {

// "HOST:PORT" with a numeric host (IPv6 in brackets) or "localhost"; false when it is not.
bool parseHostPort(const std::string& text, std::string& host, uint16_t& port);

class Endpoint {
public:
    explicit Endpoint(const Registry& registry);
    ~Endpoint();  // stops
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // Listens on `host`:`port` (0: any free port); the bound port, or 0 with `error` set.
    uint16_t start(const std::string& host, uint16_t port, std::string& error);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace relay::metrics
