// A Tambola server in this process on a clock the test moves by hand, and one headless client
// whose Tambola screens read the same clock.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "sim/tambola/local_services.h"
#include "sim/tambola/tambola_sim.h"

namespace tambolatest {

using namespace ::tambola;
using sim::tambola::TambolaClient;

// 2026-03-01 12:00:00 UTC.
constexpr std::int64_t kStart = 1772366400;
inline constexpr const char* kUser = "guest";  // the built-in launch record's user

class TambolaTest : public ::testing::Test {
protected:
    TambolaTest();

    arcade::services::TambolaService& server() { return services_->tambola(); }
    TambolaClient& player() { return *player_; }
    engine::App& app() { return player_->app(); }
    std::int64_t now() const { return clock_->load(); }
    // Moves the server's clock on and lets it make the calls that fell due, a call interval at
    // a time.
    void advance(std::int64_t seconds);
    std::int32_t createGame(std::int64_t startsIn, int maxTickets = 3, int presenter = 1,
                            const std::string& title = "Test Housie");
    // Presenter 3, without a name and without a voice pack.
    void addNamelessPresenter();
    void takeTicket(std::int32_t game, const std::string& user = kUser);
    // A game that started now and was called to its end, with `tickets` of the user's.
    std::int32_t completedGame(int tickets = 2);

    // Opens Tambola (in `language`, else the built-in launch record's) and the listing, and
    // waits until its pages are in.
    void enterMenu(const std::string& language = {});
    // Presses a game's cell in the shown list and waits for the screen it opens.
    void openGame(std::int32_t game);
    // Relays one live-data message as the host's MQTT link does.
    void relay(const std::string& message);
    std::vector<std::string> toasts() { return player_->client().toasts(); }

    std::shared_ptr<std::atomic<std::int64_t>> clock_;
    std::unique_ptr<sim::tambola::LocalServices> services_;
    std::unique_ptr<TambolaClient> player_;
};

}  // namespace tambolatest
