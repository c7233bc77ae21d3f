/*
 * Publishes through a libmosquitto client whose network traffic runs on the library's own thread,
 * and counts each message by whether the library took it.
 */
#include "services/live/live.h"

#include <mosquitto.h>

#include <cstdio>
#include <mutex>

namespace arcade::services {
namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kQos = 1;

void initialiseOnce() {
    // Library start-up is not thread-safe, so concurrent connects must share one call.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

Result<std::unique_ptr<MqttPublisher>> MqttPublisher::connect(const std::string& host, int port) {
    initialiseOnce();
    mosquitto* handle = mosquitto_new(nullptr, true, nullptr);
    if (!handle) return Failure{500, "mqtt: cannot create a client"};
    // The publisher owns the handle from here, so its destructor frees it on both failure returns
    // below.
    std::unique_ptr<MqttPublisher> publisher(new MqttPublisher(handle));
    // Waits between reconnects grow from 1 s to at most 30 s.
    mosquitto_reconnect_delay_set(handle, 1, 30, true);
    int rc = mosquitto_connect(handle, host.c_str(), port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        return Failure{500, "mqtt: cannot reach " + host + ":" + std::to_string(port) + ": " +
                                mosquitto_strerror(rc)};
    rc = mosquitto_loop_start(handle);
    if (rc != MOSQ_ERR_SUCCESS) return Failure{500, std::string("mqtt: ") + mosquitto_strerror(rc)};
    return publisher;
}

MqttPublisher::~MqttPublisher() {
    mosquitto_disconnect(handle_);
    // Without force this joins the network thread, which ends only because of the disconnect
    // before it; the handle goes last, as that thread uses it.
    mosquitto_loop_stop(handle_, false);
    mosquitto_destroy(handle_);
}

void MqttPublisher::publish(const std::string& topic, const std::string& payload) {
    // Success means the library accepted the message, not that the broker acknowledged it.
    int rc = mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                               payload.data(), kQos, false);
    (rc == MOSQ_ERR_SUCCESS ? published_ : dropped_).add();
    if (rc != MOSQ_ERR_SUCCESS)
        std::fprintf(stderr, "mqtt: dropped a message on %s: %s\n", topic.c_str(),
                     mosquitto_strerror(rc));
}

void MqttPublisher::registerMetrics(relay::metrics::Registry& registry) const {
    registry.add("arcade_services_mqtt_publishes_total", "Live messages handed to the broker.",
                 published_);
    registry.add("arcade_services_mqtt_failures_total",
                 "Live messages dropped: the broker link was down or refused them.", dropped_);
}

}  // namespace arcade::services
