/*
 * Plays one Tambola game with a real mosquitto process in the middle and checks the JSON a
 * subscriber receives. Broker runs the process, Listener stores messages as they arrive on the
 * library's network thread, and the test hands a connected publisher to the service fixture as its
 * live sink. The subscription has to be confirmed before the game starts, or early messages could
 * be missed. A fixed draw order and a clock moved by hand decide when each prize falls, and the
 * game_end message tells the test that it can check what was stored.
 */
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "services/live/live.h"
#include "tests/services/fixture.h"
#include "tests/services/winners_test.h"
#include "tests/support/ports.h"

extern char** environ;

namespace arcade::services::test {
namespace {

using Clock = std::chrono::steady_clock;

// A mosquitto broker of the test's own on a loopback port.
class Broker {
public:
    Broker() : port_(testsupport::unusedLoopbackPort()) {
        const std::string port = std::to_string(port_);
        // Debian installs the broker under sbin, which a user's PATH may lack.
        const char* program = access(kInstalled, X_OK) == 0 ? kInstalled : "mosquitto";
        const char* argv[] = {program, "-p", port.c_str(), nullptr};
        // A zero pid marks a failed start and keeps the destructor from signalling, because kill
        // with pid 0 would reach the test's own process group.
        if (posix_spawnp(&pid_, program, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
    }
    ~Broker() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }
    int port() const { return port_; }

private:
    static constexpr const char* kInstalled = "/usr/sbin/mosquitto";
    int port_;
    pid_t pid_ = 0;
};

// Subscribes to every game's topic and keeps what arrives.
class Listener {
public:
    explicit Listener(int port) {
        mosquitto_lib_init();
        handle_ = mosquitto_new(nullptr, true, this);
        // The library takes plain function pointers, so the lambdas capture nothing and get the
        // listener back through the user pointer given to mosquitto_new.
        mosquitto_subscribe_callback_set(handle_, [](mosquitto*, void* self, int, int, const int*) {
            auto* listener = static_cast<Listener*>(self);
            std::lock_guard<std::mutex> lock(listener->mutex_);
            listener->subscribed_ = true;
            listener->changed_.notify_all();
        });
        mosquitto_message_callback_set(
            handle_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto* listener = static_cast<Listener*>(self);
                std::lock_guard<std::mutex> lock(listener->mutex_);
                // The payload carries a length and no promised terminator, so the string is built
                // from both.
                listener->messages_.push_back(
                    {m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen)});
                listener->changed_.notify_all();
            });
        // The broker may still be starting: retry, bounded.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (mosquitto_connect(handle_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS &&
               Clock::now() < deadline) {
        }
        // The subscription's confirmation is read on the thread started here; without it
        // subscribed_ would stay false.
        mosquitto_loop_start(handle_);
        mosquitto_subscribe(handle_, nullptr, "tambola/games/#", 1);
    }
    ~Listener() {
        // Disconnecting first lets the network thread end by itself, and the unforced stop waits
        // for that. Only then can the handle go, as no callback can still be using it.
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
        mosquitto_destroy(handle_);
    }

    bool waitSubscribed() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return subscribed_; });
    }

    // Waits for a message of the given type; all messages received so far.
    std::vector<std::pair<std::string, json>> waitFor(const std::string& type) {
        std::unique_lock<std::mutex> lock(mutex_);
        // After 10 s without the wanted type the wait gives up and whatever has arrived is
        // returned, so a lost message fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& [topic, payload] : messages_)
                if (json::parse(payload, nullptr, false).value("type", "") == type) return true;
            return false;
        });
        std::vector<std::pair<std::string, json>> parsed;
        for (const auto& [topic, payload] : messages_)
            parsed.push_back({topic, json::parse(payload)});
        return parsed;
    }

private:
    mosquitto* handle_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<std::pair<std::string, std::string>> messages_;
};

TEST(Live, CallsWinnersAndTheEndGoToTheBrokerAsJson) {
    Broker broker;
    ASSERT_TRUE(broker.started()) << "mosquitto is not installed";
    Listener listener(broker.port());
    ASSERT_TRUE(listener.waitSubscribed());
    Result<std::unique_ptr<MqttPublisher>> publisher = Failure{};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(publisher = MqttPublisher::connect("127.0.0.1", broker.port())) &&
           Clock::now() < deadline) {
    }
    ASSERT_TRUE(publisher) << publisher.failure().message;

    const std::vector<int> order = {1, 12, 23, 34, 45, 5, 16, 57, 68, 79, 9, 20, 61, 72, 90};
    // The draw takes the first number of the list that is still in the game, using a binary search
    // that needs remaining to be sorted. The fixture gets a raw pointer to the publisher, so the
    // publisher is declared earlier and outlives it.
    ServicesFixture services({[order](int64_t, const std::vector<int>& remaining) {
                                  for (int n : order)
                                      if (std::binary_search(remaining.begin(), remaining.end(), n))
                                          return n;
                                  return remaining.front();
                              },
                              publisher->get()});
    const int64_t game = services.createGame(10);
    ASSERT_TRUE(services.tambola().addTicket(game, "code-alice", "Alice", kTicketA));
    services.advance(10);
    // With a call every 5 s from second 10, moving on 70 s makes 14 more calls due, 15 in all, the
    // last at second 80.
    services.advance(14 * 5);  // the fifteenth call completes the full house

    const auto messages = listener.waitFor("game_end");
    std::vector<std::string> winnerSlugs;
    int balls = 0;
    json end;
    for (const auto& [topic, message] : messages) {
        EXPECT_EQ(topic, "tambola/games/" + std::to_string(game));
        EXPECT_EQ(message["game_id"], game);
        if (message["type"] == "live_ball") {
            ++balls;
            EXPECT_TRUE(message["ball_number"].is_number_integer()) << message;
        } else if (message["type"] == "winner_category") {
            winnerSlugs.push_back(message["slug"]);
            EXPECT_EQ(message["winners"][0]["name"], "Alice") << message;
        } else if (message["type"] == "game_end") {
            end = message;
        }
    }
    EXPECT_EQ(balls, 2) << "one per tick: the first call and the last of the catch-up";
    EXPECT_EQ(winnerSlugs, (std::vector<std::string>{"early_five", "top_line", "middle_line",
                                                     "bottom_line", "four_corners", "full_house"}));
    // The expected text holds a backslash and the letter n, two characters, even after the JSON is
    // parsed.
    EXPECT_EQ(end.value("msg", ""), "Game over!\\nFull House: Alice");
}

}  // namespace
}  // namespace arcade::services::test
