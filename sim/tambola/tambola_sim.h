// `arcade-sim tambola`: one whole Tambola game headless, played as a user would: log in,
// list, take tickets up to the limit, wait for the game to go live, follow it to the end and
// report what the screens showed next to what the server decided.
//
//   arcade-sim tambola [--services URL] [--mqtt HOST:PORT] [--seed S] [--json]
//
// Without --services it starts its own Tambola server on a free loopback port, on the
// client's virtual clock (calls a second apart, a game that starts 12 s in): the whole game
// takes a fraction of a second. Against a server on the real clock the client keeps pace
// with it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/result.h"
#include "sim/runner/session.h"
#include "tambola/screens/screens.h"

namespace sim::tambola {

// A headless client of the Tambola scene on the virtual clock, with the launch manager and a
// dev host (its live-data link on `mqtt` when given).
class TambolaClient {
public:
    struct Options {
        std::string servicesUrl;
        std::string mqtt;
        std::uint64_t seed = 1;
        // Each frame waits this long for the network when requests are open; with `paced`
        // every frame also takes its own length of real time (a server on the real clock).
        int networkWaitMs = 2;
        bool paced = false;
    };
    explicit TambolaClient(Options options);
    ~TambolaClient();

    engine::App& app() { return client_->app(); }
    Client& client() { return *client_; }
    // Sends launchTambola with `record` (empty: the built-in default) and waits for the login
    // screen with its voice packs fetched.
    bool open(const std::string& record = {});
    void frame();
    void frames(int count);
    bool runUntil(const std::function<bool()>& done, double seconds = 30);
    // Presses the button `name` below `root` through the UI events.
    bool press(engine::GameObject* root, std::string_view name);
    // Scrolls the game cell of `gameId` into sight on the shown list and presses it.
    bool pressGame(std::int32_t gameId);
    // The game cells of the list on the shown screen (menu or completed games), in order.
    std::vector<::tambola::tambola_game_cell*> cells();
    // Frames until no request of this client is open, then `settle` more.
    bool idle(int settle = 2);
    // Runs before every frame (a server on this client's virtual clock catching up).
    void beforeEachFrame(std::function<void()> hook) { beforeFrame_ = std::move(hook); }

    template <class T>
    T* get(const engine::Instance<T>& instance) {
        engine::App::Scope scope(app());
        return instance.get();
    }

private:
    Options options_;
    std::unique_ptr<Session> session_;
    Client* client_ = nullptr;
    std::function<void()> beforeFrame_;
};

struct Options {
    std::string services;  // empty: a server of the run's own
    std::string mqtt;
    std::uint64_t seed = 1;
    bool json = false;
};
engine::Result<Options> parse(std::span<const std::string_view> args);
std::string usage();

struct Report {
    std::int32_t gameId = 0;
    std::vector<std::vector<std::int32_t>> tickets;  // the numbers of each ticket
    std::vector<std::int32_t> callsSeen;             // in call order
    std::vector<std::int32_t> marked;                // marked on the tickets, ascending
    std::map<std::string, std::vector<std::string>> serverWinners;  // slug: names
    bool drawVerified = false;
    bool ended = false;             // the game-over popup came
    bool markedWereCalled = false;  // every marked number was called
    bool noRepeat = false;          // no number called twice
    bool categoriesAgree = false;   // every category the tickets complete was won or full
    bool ok() const { return ended && markedWereCalled && noRepeat && categoriesAgree; }
};

engine::Result<Report> play(const Options& options);
std::string toJson(const Report& report);
int run(std::span<const std::string_view> args);

}  // namespace sim::tambola
