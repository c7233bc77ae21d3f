/*
 * Links the module to an MQTT broker through libmosquitto. connect() checks the address, sets up
 * the client and starts the library's network thread, which then runs the three static callbacks.
 * They reach the link through the user-data pointer and fill a queue under mutex_. The caller's
 * thread sleeps in waitForMessage() and empties the queue with take().
 */
#include "shell/devhost/mqtt_link.h"

#include <mosquitto.h>

#include <charconv>

namespace shell {
namespace {

constexpr int kKeepAliveSeconds = 30;
// Level 1 is "at least once" delivery, so the same payload can arrive twice.
constexpr int kQos = 1;
// Messages kept while nobody takes them (a module that never looks): the oldest go first.
constexpr std::size_t kMostKept = 1024;

// mosquitto_lib_init() is not thread-safe and has to run before any other library call; call_once
// covers several links being opened at once.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

engine::Result<std::unique_ptr<MqttLink>> MqttLink::connect(std::string_view address,
                                                            std::vector<std::string> topics) {
    // Splitting at the last colon leaves earlier colons to the host. "host:" parses nothing and
    // "host:99999999999" overflows; both leave port at 0, which the range check refuses, while
    // "host:18x" fails because parsing stops before the end.
    const std::size_t colon = address.rfind(':');
    int port = 0;
    const char* end = address.data() + address.size();
    if (colon == std::string_view::npos || colon == 0 ||
        std::from_chars(address.data() + colon + 1, end, port).ptr != end || port < 1 ||
        port > 65535) {
        return engine::Error{"mqtt: the broker address must be HOST:PORT, got \"" +
                             std::string(address) + "\""};
    }
    const std::string host(address.substr(0, colon));
    initialiseOnce();
    mosquitto* handle = mosquitto_new(nullptr, true, nullptr);
    if (!handle) return engine::Error{"mqtt: cannot create a client"};
    // From here the link owns the handle, so each early return below releases it through the
    // destructor. The callbacks' pointer stays valid when the unique_ptr is moved out.
    std::unique_ptr<MqttLink> link(new MqttLink(handle, std::move(topics)));
    mosquitto_user_data_set(handle, link.get());
    mosquitto_connect_callback_set(handle, &MqttLink::onConnect);
    mosquitto_subscribe_callback_set(handle, &MqttLink::onSubscribe);
    mosquitto_message_callback_set(handle, &MqttLink::onMessage);
    mosquitto_reconnect_delay_set(handle, 1, 30, true);
    int rc = mosquitto_connect(handle, host.c_str(), port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        return engine::Error{"mqtt: cannot reach " + std::string(address) + ": " +
                             mosquitto_strerror(rc)};
    }
    // Started last, once the callbacks are in place, because this thread is what runs them.
    rc = mosquitto_loop_start(handle);
    if (rc != MOSQ_ERR_SUCCESS)
        return engine::Error{std::string("mqtt: ") + mosquitto_strerror(rc)};
    return link;
}

MqttLink::MqttLink(mosquitto* handle, std::vector<std::string> topics)
    : handle_(handle), topics_(std::move(topics)) {}

MqttLink::~MqttLink() {
    // The order matters: an unforced loop_stop waits for the thread to finish, which it does only
    // after a disconnect, and the handle may be freed only when no callback can still run.
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    mosquitto_destroy(handle_);
}

void MqttLink::onConnect(mosquitto* handle, void* self, int result) {
    if (result != 0) return;
    // After every (re)connection: a clean session forgets the subscriptions.
    for (const std::string& topic : static_cast<MqttLink*>(self)->topics_)
        mosquitto_subscribe(handle, nullptr, topic.c_str(), kQos);
}

void MqttLink::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->mutex_);
    link->subscribed_ = true;
}

void MqttLink::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->mutex_);
    // At 1024 kept messages the oldest makes room, so the queue stays at 1024.
    if (link->arrived_.size() >= kMostKept) link->arrived_.erase(link->arrived_.begin());
    // Copied by length because the library frees the message after the callback and the payload
    // has no terminating zero.
    link->arrived_.emplace_back(static_cast<const char*>(message->payload),
                                static_cast<std::size_t>(message->payloadlen));
    link->arrival_.notify_all();
}

bool MqttLink::waitForMessage(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once for a message already queued and ignores spurious wake-ups;
    // the message stays queued for take().
    return arrival_.wait_for(lock, limit, [this] { return !arrived_.empty(); });
}

std::vector<std::string> MqttLink::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(arrived_, {});
}

bool MqttLink::subscribed() const {
    std::lock_guard lock(mutex_);
    return subscribed_;
}

}  // namespace shell
