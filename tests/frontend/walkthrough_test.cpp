// A player's walk through the desktop window, played through the window's own input (SDL
// events into the frontend, as a mouse and keyboard make them) on the virtual clock, with a
// relay and the question service started by the test: Mindvale in Hindi asks its questions in
// Hindi, and "Do you really want to exit?" → Yes hands the window back to the dev host's
// launcher with the wallet and the call log. The pictures are kept beside the test's output
// (walk-*.png) for a look.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/arcade/module.h"
#include "engine/picture/picture.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "games/quiz/quiz.h"
#include "rallyon/shell/shell.h"
#include "relay/server/server.h"
#include "shell/launch/launch.h"
#include "sim/runner/session.h"
#include "sim/tambola/local_services.h"

namespace {

using Quiz = match::Quiz;

bool hasDevanagari(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xE0 &&
            (static_cast<unsigned char>(text[i + 1]) & 0xFE) == 0xA4)
            return true;
    return false;
}

class Walkthrough : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        relay::ServerOptions options;
        options.log = [](const std::string&) {};
        relay = std::make_unique<relay::Server>(options);
        const auto port = relay->start();
        ASSERT_TRUE(port) << port.error();
        relayPort = port.value();
        sim::tambola::LocalServicesOptions local;
        local.tickThread = false;
        auto started = sim::tambola::LocalServices::start(local);
        ASSERT_TRUE(started) << started.error();
        services = std::move(started).value();
        openWindow(relayPort);
    }

    // The player's window on a client of a relay at `port` (port 1 has none).
    void openWindow(std::uint16_t port) {
        desktop.reset();
        session = std::make_unique<sim::Session>("127.0.0.1", port, arcade::registerGameScenes);
        sim::ClientOptions player;
        player.login = "dev-user-1";
        player.coins = 500;
        player.servicesUrl = services->url();
        client = &session->addClient(player);
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(client->app(), window, error);
        ASSERT_NE(desktop, nullptr) << error;
    }

    // Launches Mindvale in `language` and waits for its menu with the questions in.
    void openQuizMenu(const std::string& language) {
        client->host().launch("launchQuiz", language);
        ASSERT_TRUE(runUntil(
            [&] {
                engine::App::Scope scope(app());
                match::quiz_GS* settings = match::quiz_GS::Inst;
                return menuStill() && settings && settings->questionCount &&
                       settings->questionCount() > 0;
            },
            30));
    }

    bool menuStill() {
        engine::App::Scope scope(app());
        match::menuUI<Quiz>* menu = match::menuUI<Quiz>::Inst;
        return menu && !menu->menuBtns.empty() &&
               menu->menuBtns.back()->transform().localScale().x == 1;
    }

    engine::App& app() { return client->app(); }

    // One frame: the window's events, then the App and the network.
    void frame() {
        desktop->pollEvents();
        session->frame();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Answers every question of the match on screen right, once, until its result screen
    // is up.
    bool answerUntilTheResult() {
        std::string answered;
        for (int i = 0; i < 120 * 60; ++i) {
            std::string number;
            {
                engine::App::Scope scope(app());
                if (match::quiz_winUI::Inst) return true;
                if (quiz::quiz_gameUIController* screen = quiz::quiz_gameUIController::instance)
                    number = screen->questionNumberTxt->text;
            }
            engine::GameObject* first = app().find("answerA");
            const engine::Button* open = first ? first->getComponent<engine::Button>() : nullptr;
            if (open && open->isInteractable() && number != answered) {
                for (const char* name : {"answerA", "answerB", "answerC", "answerD"}) {
                    engine::GameObject* answer = app().find(name);
                    if (answer && answer->compareTag("true_answer")) click(name);
                }
                answered = number;
            }
            frame();
        }
        return false;
    }

    void shot(const std::string& name) {
        desktop->saveScreenshot(
            std::filesystem::path(testing::TempDir()) / ("walk-" + name + ".png"),
            [](const std::string& error) { EXPECT_EQ(error, ""); });
        frame();
    }

    // A left click of the mouse in the middle of the named object, once it stands still.
    void click(const std::string& name) {
        engine::App::Scope scope(app());
        engine::GameObject* target = app().find(name);
        ASSERT_NE(target, nullptr) << name;
        const engine::ScreenRect rect = target->getComponent<engine::RectTransform>()->screenRect();
        const engine::Vec2 at = desktop->screenToWindow((rect.min + rect.max) / 2.0f);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(at.x);
            event.button.y = static_cast<int>(at.y);
            SDL_PushEvent(&event);
            frame();
        }
    }

    void key(SDL_Scancode code) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.scancode = code;
            SDL_PushEvent(&event);
            frame();
        }
    }

    std::unique_ptr<relay::Server> relay;
    std::uint16_t relayPort = 0;
    std::unique_ptr<sim::tambola::LocalServices> services;
    std::unique_ptr<sim::Session> session;
    sim::Client* client = nullptr;
    std::unique_ptr<frontend::Desktop> desktop;
};

TEST_F(Walkthrough, MindvaleInHindiThenExitBackToTheLauncher) {
    openQuizMenu("hi");
    shot("quiz-menu-hi");

    // A match against the bot: the questions are the service's Hindi ones.
    click("playwatch");
    ASSERT_TRUE(runUntil(
        [&] {
            engine::App::Scope scope(app());
            quiz::quiz_gameUIController* screen = quiz::quiz_gameUIController::instance;
            return screen && screen->timeLeft() > 0 && screen->timeLeft() < 14;
        },
        60));
    {
        engine::App::Scope scope(app());
        const std::string question = quiz::quiz_gameUIController::instance->QuestionText->text;
        EXPECT_TRUE(hasDevanagari(question)) << question;
    }
    shot("quiz-question-hi");

    // Back to the menu: the back key, then "yes" to leaving the match.
    key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(runUntil([&] { return app().find("yes") != nullptr; }, 5));
    for (int i = 0; i < 30; ++i) frame();
    click("yes");
    ASSERT_TRUE(runUntil([&] { return menuStill(); }, 30));
    const std::int32_t wallet = client->host().wallet();

    // On the menu the back key asks "Do you really want to exit?"; Yes leaves to the host.
    key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(runUntil([&] { return app().find("yes") != nullptr; }, 5));
    for (int i = 0; i < 30; ++i) frame();
    shot("exit-question-hi");
    click("yes");
    ASSERT_TRUE(runUntil([&] { return client->host().moduleLeft(); }, 5));
    EXPECT_TRUE(app().quitRequested());

    // The host app stays: the window shows its launcher over the module's next run, which has
    // the same wallet and call log.
    frontend::KeptWindow kept = desktop->keepWindow();
    EXPECT_EQ(kept.language, "en");
    engine::AppConfig config;
    config.persistentDataFolder = testing::TempDir() + "/walkthrough-next";
    engine::App next(config);
    engine::App::Scope scope(next);
    auto host = std::make_unique<shell::DevHost>(next, client->host());
    shell::DevHost& stayed = *host;
    engine::platform(next).setHost(std::move(host));
    desktop.reset();
    frontend::WindowConfig window;
    window.sound = false;
    std::string error;
    auto again = frontend::Desktop::open(next, window, error, std::move(kept));
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(again->launcherVisible());
    EXPECT_EQ(stayed.wallet(), wallet);
    EXPECT_EQ(stayed.calls().back().method, "orbo_Appquit");
    EXPECT_EQ(stayed.balanceMismatches(), 0);
    again->saveScreenshot(std::filesystem::path(testing::TempDir()) / "walk-launcher-again.png",
                          [](const std::string& error) { EXPECT_EQ(error, ""); });
    next.step();
}

// "Play with Tarvio Players" when the relay cannot be reached: the network alert says so, in
// the player's language, and OK leaves him on the menu to try again.
TEST_F(Walkthrough, PlayWithNoRelayToReachSaysSo) {
    for (const std::string language : {"en", "hi"}) {
        SCOPED_TRACE(language);
        openWindow(1);
        openQuizMenu(language);
        click("playwatch");
        const auto alert = [&] {
            engine::App::Scope scope(app());
            return match::quiz_alertUI::Inst.get();
        };
        ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }, 10));
        for (int i = 0; i < 30; ++i) frame();  // grown in
        {
            engine::App::Scope scope(app());
            EXPECT_EQ(alert()->alertTitle->text,
                      shell::game_utility::Inst->_localData.NetworkErrorTitle);
        }
        const std::string message = alert()->alertMsg->text;
        EXPECT_EQ(hasDevanagari(message), language == "hi") << message;
        if (language == "en") {
            EXPECT_NE(message.find("game server could not be reached"), std::string::npos);
        }
        shot("relay-unreachable-" + language);
        click("okay");
        ASSERT_TRUE(runUntil([&] { return !alert() && menuStill(); }, 5));
    }
}

// Mindvale's practice: Play Again on its result plays another practice match.
TEST_F(Walkthrough, PracticePlaysAgain) {
    openQuizMenu("en");
    click("tutorial");
    ASSERT_TRUE(answerUntilTheResult());
    for (int i = 0; i < 60; ++i) frame();  // slid in
    shot("practice-result");
    click("rematch");
    const auto questionUp = [&] {
        engine::App::Scope scope(app());
        quiz::quiz_gameUIController* screen = quiz::quiz_gameUIController::instance;
        return !match::quiz_winUI::Inst && screen && screen->timeLeft() > 0 &&
               screen->questionNumberTxt->text == "1 / 3";
    };
    ASSERT_TRUE(runUntil(questionUp, 20));
    {
        engine::App::Scope scope(app());
        EXPECT_TRUE(match::quiz_GS::Inst->isTutorial);
    }
    shot("practice-again");
    EXPECT_EQ(client->host().wallet(), 500) << "practice is free";
}

// Rallyon's help and its "2 players" choice say which keys the second player has.
TEST_F(Walkthrough, TwoPlayersAreToldTheSecondPlayersKeys) {
    for (const std::string language : {"en", "hi"}) {
        SCOPED_TRACE(language);
        openWindow(relayPort);
        client->host().launch("launchRallyon_Vexa", language);
        const std::string keys(language == "en" ? "arrow keys and Space" : "तीर वाली कुंजियाँ");
        const auto help = [&] {
            engine::App::Scope scope(app());
            return rallyon::InfoUI::Inst.get();
        };
        // The opponent found and the battle started, the player asks how to play.
        ASSERT_TRUE(runUntil(
            [&] {
                engine::App::Scope scope(app());
                return app().find("info") && !rallyon::BattleStart::Inst;
            },
            30));
        for (int i = 0; i < 60; ++i) frame();
        click("info");
        ASSERT_TRUE(runUntil([&] { return help() != nullptr; }, 5));
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_NE(help()->bodyTxt->text.find(keys), std::string::npos) << help()->bodyTxt->text;
        shot("rallyon-help-" + language);
        click("ok");
        ASSERT_TRUE(runUntil([&] { return help() == nullptr; }, 5));
        click("exit");
        for (int i = 0; i < 60; ++i) frame();
        // Out of the battle and on to another game: the "2 players" choice tells the keys too.
        click("yes");
        for (const char* step : {"games", "Mupo", "local"}) {
            ASSERT_TRUE(runUntil([&] { return app().find(step) != nullptr; }, 20)) << step;
            for (int i = 0; i < 60; ++i) frame();  // slid in
            click(step);
        }
        EXPECT_NE(desktop->currentToast().find(keys), std::string::npos) << desktop->currentToast();
        for (int i = 0; i < 20; ++i) frame();
        shot("rallyon-two-players-" + language);
    }
}

}  // namespace
