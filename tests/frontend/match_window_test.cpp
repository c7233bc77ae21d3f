// A whole Zandor match against a bot drawn in the window, with the scenes the arcade program
// registers: the menu, the waiting screen, a delivery on its way to the batter and the result
// screen. The pictures are kept beside the test's output (cricket-*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/runner/session.h"
#include "apps/arcade/module.h"
#include "engine/camera/camera.h"
#include "engine/picture/picture.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "sim/batting/scripted_batter.h"
#include "relay/server/server.h"

namespace {

using Cricket = match::Cricket;

struct Pixel {
    int r, g, b;
};

class CricketInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        relay::ServerOptions options;
        options.log = [](const std::string&) {};
        server = std::make_unique<relay::Server>(options);
        const auto port = server->start();
        ASSERT_TRUE(port) << port.error();
        session =
            std::make_unique<sim::Session>("127.0.0.1", port.value(), arcade::registerGameScenes);
        sim::ClientOptions player;
        player.login = "dev-user-1";
        player.coins = 500;
        client = &session->addClient(player);
        cricket::attachScriptedBatter(client->app(), {}, 3);
        frontend::WindowConfig window;
        window.width = 360;  // two thirds of the usual window: the minute of play draws faster
        window.height = 640;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(client->app(), window, error);
        ASSERT_NE(desktop, nullptr) << error;
    }

    engine::App& app() { return client->app(); }

    // The next frame, kept as cricket-<name>.png.
    engine::Texture shot(const std::string& name) {
        engine::Texture pixels;
        desktop->captureNextFrame([&](const engine::Texture& frame) { pixels = frame; });
        session->frame();
        engine::picture::savePng(
            pixels, std::filesystem::path(testing::TempDir()) / ("cricket-" + name + ".png"));
        return pixels;
    }

    Pixel at(const engine::Texture& shot, engine::Vec2 screen) {
        const engine::Vec2 window = desktop->screenToWindow(screen);
        const int x = static_cast<int>(window.x), y = static_cast<int>(window.y);
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return {-1, -1, -1};
        const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // Pixels of a widget's rectangle far from the colour at its top-left corner: its ink.
    int inkOf(const engine::Texture& shot, const engine::GameObject& widget) {
        const engine::ScreenRect rect = widget.getComponent<engine::RectTransform>()->screenRect();
        const Pixel paper = at(shot, {rect.min.x + 1, rect.max.y - 1});
        int ink = 0;
        for (float y = rect.min.y; y < rect.max.y; y += 2) {
            for (float x = rect.min.x; x < rect.max.x; x += 2) {
                const Pixel p = at(shot, {x, y});
                ink += std::abs(p.r - paper.r) + std::abs(p.g - paper.g) + std::abs(p.b - paper.b) >
                       150;
            }
        }
        return ink;
    }

    std::unique_ptr<relay::Server> server;
    std::unique_ptr<sim::Session> session;
    sim::Client* client = nullptr;
    std::unique_ptr<frontend::Desktop> desktop;
};

TEST_F(CricketInTheWindow, ABotMatchIsDrawnFromTheMenuToTheResult) {
    ASSERT_TRUE(session->enterMenu<Cricket>(*client));
    engine::App::Scope scope(app());
    const engine::Texture menu = shot("menu");
    EXPECT_GT(inkOf(menu, *app().find("playwatch")), 100);

    ASSERT_TRUE(session->press(*client, app().find("Stage"), "playwatch"));
    auto* panel = app().findComponent<match::cricket_globalUI>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(session->press(*client, &panel->gameObject(), "play"));
    ASSERT_TRUE(session->runUntil([&] { return client->link().inRoom(); }, 30));
    session->runFor(1);  // the waiting screen slides in
    const engine::Texture waiting = shot("waiting");
    match::waitingUI<Cricket>* screen = app().findComponent<match::waitingUI<Cricket>>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->localPlayerName);
    EXPECT_GT(inkOf(waiting, screen->localPlayerName->gameObject()), 20);

    ASSERT_TRUE(
        session->runUntil([&] { return app().activeSceneName() == "swipecricketGame"; }, 30));
    // A delivery half way down the pitch: the red ball where the camera sees it, on grass.
    engine::GameObject* ball = nullptr;
    ASSERT_TRUE(session->runUntil(
        [&] {
            ball = app().find("ball");
            const float z = ball ? ball->transform().position().z : 0;
            return ball && ball->transform().localScale().x > 0 && z > 7 && z < 12;
        },
        60));
    const engine::Texture delivery = shot("delivery");
    const engine::Camera* camera = engine::Camera::main(app());
    ASSERT_NE(camera, nullptr);
    const engine::Vec3 onScreen = camera->worldToScreenPoint(ball->transform().position());
    const Pixel red = at(delivery, {onScreen.x, onScreen.y});
    EXPECT_GT(red.r, 2 * red.g) << "the ball at " << onScreen.x << ", " << onScreen.y;
    const Pixel grass = at(delivery, {80, 720});  // the outfield left of the pitch
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);

    ASSERT_TRUE(session->runUntil(
        [&] {
            match::winUI<Cricket>* results = match::winUI<Cricket>::Inst;
            return results && results->isResultDeclared;
        },
        600));
    session->runFor(3);
    const engine::Texture result = shot("result");
    match::winUI<Cricket>* results = match::winUI<Cricket>::Inst;
    ASSERT_TRUE(results->winningTxt);
    EXPECT_GT(inkOf(result, results->winningTxt->gameObject()), 50);
    EXPECT_EQ(client->host().balanceMismatches(), 0);
}

}  // namespace
