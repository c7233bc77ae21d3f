// A Tambola server of a run's own, in this process, on a free loopback port, and when asked an
// MQTT broker (Debian's mosquitto as a child process) that it publishes its live data to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/result.h"
#include "services/http/http.h"
#include "services/tambola/tambola.h"
#include "sim/runner/session.h"

namespace sim::tambola {

struct LocalServicesOptions {
    std::function<std::int64_t()> clock;  // empty: the system clock
    std::int64_t callIntervalSeconds = 5;
    std::uint64_t seed = 1;
    bool broker = false;     // start mosquitto and publish the live data to it
    bool tickThread = true;  // move the games on by themselves; else tick() does it
};

class LocalServices {
public:
    static engine::Result<std::unique_ptr<LocalServices>> start(LocalServicesOptions options);
    ~LocalServices();

    const std::string& url() const { return url_; }    // "http://127.0.0.1:PORT/"
    const std::string& mqtt() const { return mqtt_; }  // "127.0.0.1:PORT"; empty: no broker
    arcade::services::TambolaService& tambola() { return *tambola_; }
    const std::filesystem::path& dataFolder() const { return data_.path(); }
    void tick();

private:
    LocalServices() = default;
    engine::Status startBroker();

    TempFolder data_;
    std::unique_ptr<arcade::services::QuestionBank> questions_;
    std::unique_ptr<arcade::services::TambolaService> tambola_;
    std::unique_ptr<arcade::services::HttpServer> http_;
    std::unique_ptr<arcade::services::LiveSink> live_;
    int brokerPid_ = -1;
    std::string url_, mqtt_;
    std::atomic<bool> stopping_{false};
    std::thread ticker_;
};

}  // namespace sim::tambola
