// The dev host's live-data link: what the phone host does with its MQTT client. It subscribes
// to the Tambola topics on a broker and keeps every message that arrives for the host to
// relay into the module between frames. libmosquitto runs the connection on a thread of its
// own and reconnects (subscribing again) after a loss.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

struct mosquitto;
struct mosquitto_message;

namespace shell {

class MqttLink {
public:
    static constexpr std::string_view kTambolaTopics = "tambola/games/#";

    // `address` is "HOST:PORT". Fails when the text is no address or the broker cannot be
    // reached at once.
    static engine::Result<std::unique_ptr<MqttLink>> connect(std::string_view address,
                                                             std::vector<std::string> topics);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // The payloads that arrived since the last call, in arrival order.
    std::vector<std::string> take();
    // Blocks until a message is waiting, at most `limit`; true when one is (headless runs and
    // tests, whose virtual time must not run on while the broker delivers).
    bool waitForMessage(std::chrono::milliseconds limit);
    // Subscribed at the moment (the first subscription may take a moment after connect).
    bool subscribed() const;

private:
    MqttLink(mosquitto* handle, std::vector<std::string> topics);
    static void onConnect(mosquitto* handle, void* self, int result);
    static void onSubscribe(mosquitto* handle, void* self, int mid, int count, const int* granted);
    static void onMessage(mosquitto* handle, void* self, const mosquitto_message* message);

    mosquitto* handle_;
    std::vector<std::string> topics_;
    mutable std::mutex mutex_;
    std::condition_variable arrival_;
    std::vector<std::string> arrived_;
    bool subscribed_ = false;
};

}  // namespace shell
