// The real module in the window: the start-up scene, the dev host's launch message and the
// cricket menu it opens, drawn, in English and Hindi, and played with the mouse.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/picture/picture.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "scenes/launch/launch_screen.h"
#include "scenes/menus/menus.h"
#include "shell/devhost/dev_host.h"

namespace {

// Builds an app with the launch and menu scenes, a dev host and a hidden offscreen window for each
// test. Tests send a launch message through the host, wait for the menu's buttons, then read
// pixels from captured frames or push mouse events.
class CricketMenu : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::AppConfig config;
        // One folder per test: CTest runs the cases of this suite side by side.
        config.persistentDataFolder = testing::TempDir() + "/frontend-menu-" +
                                      testing::UnitTest::GetInstance()->current_test_info()->name();
        config.assetsFolder = ARCADE_ASSETS;
        // What an earlier run stored must not reach this one, so the folder goes before the app is
        // made.
        std::filesystem::remove_all(config.persistentDataFolder);
        app = std::make_unique<engine::App>(config);
        scope = std::make_unique<engine::App::Scope>(*app);
        auto owned = std::make_unique<shell::DevHost>(*app);
        // The platform takes ownership of the host in the next statement. This plain pointer is
        // kept so that tests can send launch messages, and it is valid only as long as the
        // platform keeps that host.
        host = owned.get();
        engine::platform(*app).setHost(std::move(owned));
        scenes::LaunchSceneValues values;
        values.servicesUrl = "http://127.0.0.1:9/";  // nothing listens: the checks just fail
        scenes::registerLaunchScene(*app, values);
        scenes::registerMenuScenes(*app);
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(*app, window, error);
        ASSERT_NE(desktop, nullptr) << error;
        app->loadScene("launchScreen");
    }

    // Events are polled before the app steps, so input pushed beforehand is there for the first
    // frame.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            desktop->pollEvents();
            app->step();
        }
    }

    // Launches the cricket game in `language` and waits for the login and the buttons.
    void openMenu(const std::string& language) {
        ASSERT_TRUE(app->runUntil([&] { return app->find("LAUNCHMANAGER") != nullptr; }, 5));
        host->launch("launchCricket", language);
        ASSERT_TRUE(app->runUntil(
            [&] {
                // The menu may not be loaded yet, so a missing button counts as not ready. The
                // buttons grow from a smaller scale, and a click or picture taken before scale 1
                // would meet a half-grown one.
                engine::GameObject* button = app->find("playwatch");
                return button && button->transform().localScale().x >= 1;
            },
            5));
        step(2);
    }

    engine::Vec2 centreOf(const char* name) {
        engine::GameObject* object = app->find(name);
        EXPECT_NE(object, nullptr) << name;
        // A missing object has already failed the expectation; the zero point lets the test carry
        // on without a null dereference.
        return object ? object->getComponent<engine::RectTransform>()->screenRect().center()
                      : engine::Vec2(0);
    }

    engine::Texture shot(const std::string& name) {
        engine::Texture pixels;
        // The callback writes to the local picture, so the frame has to be drawn by the step
        // below, before this function returns.
        desktop->captureNextFrame([&](const engine::Texture& frame) { pixels = frame; });
        step();
        engine::picture::savePng(pixels, std::filesystem::path(testing::TempDir()) / name);
        return pixels;
    }

    void click(engine::Vec2 screen) {
        const engine::Vec2 window = desktop->screenToWindow(screen);
        // Press and release are both queued at the same window point, which makes a click, and the
        // steps afterwards give the handler time to run.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(window.x);
            event.button.y = static_cast<int>(window.y);
            SDL_PushEvent(&event);
        }
        step(3);
    }

    // Members are destroyed in reverse order: the window first, then the scope, then the app they
    // both refer to. Keep app declared first.
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::App::Scope> scope;
    shell::DevHost* host = nullptr;
    std::unique_ptr<frontend::Desktop> desktop;
};

// Reads one byte of an RGBA picture, where c is 0 for red, 1 for green and 2 for blue. In a
// picture 540 wide, green at (10, 2) is byte (2 * 540 + 10) * 4 + 1 = 4361. The point must lie
// inside the picture, as no bounds are checked.
int channel(const engine::Texture& shot, engine::Vec2 window, int c) {
    return shot.rgba[(static_cast<std::size_t>(window.y) * shot.width +
                      static_cast<std::size_t>(window.x)) *
                         4 +
                     c];
}

TEST_F(CricketMenu, DrawsAfterLaunchCricketAndAModeButtonReachesTheMenu) {
    openMenu("en");
    const engine::Texture menu = shot("cricket-menu-en.png");
    // The public-match button's green at its left end, beside its label.
    const engine::ScreenRect button =
        app->find("playwatch")->getComponent<engine::RectTransform>()->screenRect();
    // Screen y grows upwards and window y downwards, so the point is converted before it indexes
    // the picture.
    const engine::Vec2 edge = desktop->screenToWindow({button.min.x + 24, button.center().y});
    EXPECT_GT(channel(menu, edge, 1), channel(menu, edge, 0) + 60);
    EXPECT_GT(channel(menu, edge, 1), channel(menu, edge, 2) + 60);

    // Checked before the click, so that finding the panel afterwards proves the click opened it.
    EXPECT_EQ(app->find("globalPanel"), nullptr);
    click(centreOf("playwatch"));
    EXPECT_NE(app->find("globalPanel"), nullptr);  // the public-match panel the handler opens
    app->runFor(0.5);                              // its 0.3 s scale tween
    shot("cricket-overs-en.png");
}

TEST_F(CricketMenu, EnglishAndHindiMenusDiffer) {
    openMenu("en");
    const engine::Texture english = shot("cricket-menu-en.png");
    host->launch("launchCricket", "hi");
    // Without this pause the wait below could be met at once by the English menu's button, which
    // is still at full scale.
    app->runFor(0.1);  // the menu scene loads again and its buttons grow anew
    ASSERT_TRUE(app->runUntil(
        [&] {
            engine::GameObject* button = app->find("playwatch");
            return button && button->transform().localScale().x >= 1;
        },
        5));
    step(2);
    const engine::Texture hindi = shot("cricket-menu-hi.png");
    const engine::ScreenRect button =
        app->find("playwatch")->getComponent<engine::RectTransform>()->screenRect();
    // The top left corner is min.x with max.y on the screen, and becomes the smaller x and y in
    // the window. The loops below can then count upwards.
    const engine::Vec2 from = desktop->screenToWindow({button.min.x, button.max.y});
    const engine::Vec2 to = desktop->screenToWindow({button.max.x, button.min.y});
    int differing = 0;
    for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
        for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
            // One channel is enough to tell the labels apart, and the margin of 40 passes over
            // slight shading differences.
            if (std::abs(channel(english, {static_cast<float>(x), static_cast<float>(y)}, 2) -
                         channel(hindi, {static_cast<float>(x), static_cast<float>(y)}, 2)) > 40) {
                ++differing;
            }
        }
    }
    EXPECT_GT(differing, 200);
}

}  // namespace
