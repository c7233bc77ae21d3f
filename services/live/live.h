#pragma once
// Sends the Tambola server's live events to an MQTT broker, for the host app to relay to
// the module. Topic per game: "tambola/games/<game id>"; QoS 1, not retained.
#include <memory>
#include <string>

#include "relay/ops/metrics.h"
#include "services/tambola/tambola.h"

struct mosquitto;

namespace arcade::services {

class MqttPublisher : public LiveSink {
public:
    // Connects and keeps the link up on libmosquitto's own thread (reconnecting on loss).
    static Result<std::unique_ptr<MqttPublisher>> connect(const std::string& host, int port);
    ~MqttPublisher() override;

    // Thread-safe; a message published while the link is down is dropped with a log line.
    void publish(const std::string& topic, const std::string& payload) override;

    // Names the publishes and the dropped ones in `registry`, which this must outlive.
    void registerMetrics(relay::metrics::Registry& registry) const;

private:
    explicit MqttPublisher(mosquitto* handle) : handle_(handle) {}
    mosquitto* handle_;
    relay::metrics::Counter published_, dropped_;
};

}  // namespace arcade::services
