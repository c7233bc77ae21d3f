/*
 * Runs a Tambola server and a headless client on one shared clock counter: advance() moves it and
 * ticks the server, and the client's screens read it through context(). The server has to start
 * first, because the client is built with its URL. Games and tickets are made on the server
 * directly, while enterMenu() and openGame() go through the client's screens. The constructor and
 * createGame() throw on failure, since ASSERT works only in functions that return void.
 */
#include "tests/tambola/fixture.h"

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

namespace tambolatest {

TambolaTest::TambolaTest() : clock_(std::make_shared<std::atomic<std::int64_t>>(kStart)) {
    sim::tambola::LocalServicesOptions options;
    // The lambda holds its own share of the counter, so the counter lives as long as anyone can
    // still read it.
    options.clock = [clock = clock_] { return clock->load(); };
    // With no ticking thread, the test decides through advance() when calls are made.
    options.tickThread = false;
    auto started = sim::tambola::LocalServices::start(options);
    if (!started) throw std::runtime_error(started.error());
    services_ = std::move(started).value();
    // Presenter 1's voice: a short sound stands in for each of the 90 recordings.
    const std::filesystem::path voice = server().voiceDir(1);
    std::filesystem::create_directories(voice);
    for (int n = 1; n <= 90; ++n) {
        std::filesystem::copy_file(std::string(ARCADE_ASSETS) + "/sounds/tambola_mark.wav",
                                   voice / (std::to_string(n) + ".mp3"));
    }
    if (auto registered = server().registerVoicePack(1, "1000"); !registered)
        throw std::runtime_error(registered.failure().message);

    player_ =
        std::make_unique<TambolaClient>(TambolaClient::Options{services_->url(), {}, 1, 2, false});
    context(app()).clock = [clock = clock_] { return static_cast<double>(clock->load()); };
}

void TambolaTest::addNamelessPresenter() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((services_->dataFolder() / "tambola.sqlite").c_str(), &db), SQLITE_OK);
    // OR IGNORE lets the statement succeed when the presenter is already there.
    EXPECT_EQ(
        sqlite3_exec(db, "INSERT OR IGNORE INTO presenters (id, name, voice) VALUES (3, '', '')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

void TambolaTest::advance(std::int64_t seconds) {
    // advance(12) moves the clock by 5, 5 and 2 seconds, with a tick after each; zero or less does
    // nothing.
    for (std::int64_t done = 0; done < seconds; done += 5) {
        clock_->fetch_add(std::min<std::int64_t>(5, seconds - done));
        services_->tick();
    }
}

std::int32_t TambolaTest::createGame(std::int64_t startsIn, int maxTickets, int presenter,
                                     const std::string& title) {
    auto game =
        server().createGame({title, now() + startsIn, 10000, maxTickets, presenter, "thumb_1.png"});
    if (!game) throw std::runtime_error(game.failure().message);
    return static_cast<std::int32_t>(*game);
}

void TambolaTest::takeTicket(std::int32_t game, const std::string& user) {
    auto taken = server().generateTicket(game, user);
    ASSERT_TRUE(taken) << taken.failure().message;
}

std::int32_t TambolaTest::completedGame(int tickets) {
    const std::int32_t game = createGame(1, 3);
    for (int i = 0; i < tickets; ++i) takeTicket(game);
    // The tickets are taken before the clock moves. The game starts after 1 s, and 5 * 91 = 455 s
    // leave room for 90 calls five seconds apart.
    advance(5 * 91);
    return game;
}

void TambolaTest::enterMenu(const std::string& language) {
    const std::string record = R"({"user_code": "guest", "lang": ")" + language + "\"}";
    ASSERT_TRUE(player_->open(language.empty() ? std::string() : record));
    ASSERT_TRUE(player_->idle());
    ASSERT_TRUE(player_->press(player_->get(tambola_loginUI::Inst)->panel.get(), "play"));
    ASSERT_TRUE(player_->idle(5));
    ASSERT_TRUE(player_->get(tambola_menuUI::Inst)->isShown());
}

void TambolaTest::openGame(std::int32_t game) {
    ASSERT_TRUE(player_->pressGame(game)) << "no cell of game " << game;
    ASSERT_TRUE(player_->idle(3));
}

void TambolaTest::relay(const std::string& message) {
    player_->client().host().send("GS", "orbo_MQTTDataGrabber", message);
    player_->frames(2);
}

}  // namespace tambolatest
