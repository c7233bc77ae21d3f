// Both batting games' match scenes drawn in a window on a headless X server, in English and
// Hindi: a delivery on its way, the bounce marker plain to see on the pitch, the batter's swing,
// and a hit ball in flight under the follow camera, which stays upright (level, the ground at
// the bottom). The pictures are kept beside the test's output (field-*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/picture/picture.h"
#include "frontend/frontend.h"
#include "sim/batting/scripted_batter.h"
#include "tests/support/cricket/fixture.h"
#include "tests/frontend/headless_x.h"
#include "tests/support/cricket/pogwick_field.h"

namespace crickettest {
namespace {

using cricket::cricket_gameUIController;
using engine::Texture;

struct Game {
    const char* name;
    const char* scene;
};

class FieldScreens : public ::testing::TestWithParam<std::tuple<Game, const char*>> {
protected:
    static void SetUpTestSuite() { server = new frontendtest::HeadlessX(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    const Game& game() const { return std::get<0>(GetParam()); }
    std::string language() const { return std::get<1>(GetParam()); }

    // The next frame of `app`, kept as field-<game>-<name>-<language>.png.
    Texture shot(engine::App& app, frontend::Desktop& desktop, const std::string& name) {
        Texture pixels;
        desktop.captureNextFrame([&](const Texture& frame) { pixels = frame; });
        app.step();
        engine::picture::savePng(pixels, std::filesystem::path(testing::TempDir()) /
                                             ("field-" + std::string(game().name) + "-" + name +
                                              "-" + language() + ".png"));
        return pixels;
    }

    static frontendtest::HeadlessX* server;
};

frontendtest::HeadlessX* FieldScreens::server = nullptr;

engine::Color pixel(const Texture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return engine::Color::fromBytes(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]);
}

// Most of a row of the picture is grass: green over red and blue.
bool rowIs(const Texture& picture, float fromTop) {
    const int y = static_cast<int>(fromTop * static_cast<float>(picture.height - 1));
    int grass = 0;
    for (int x = 10; x < picture.width; x += picture.width / 10) {
        const engine::Color c = pixel(picture, x, y);
        grass += c.g > c.r && c.g > c.b ? 1 : 0;
    }
    return grass >= 7;
}

// Pixels of the bounce marker's bright yellow.
int markerPixels(const Texture& picture) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const engine::Color c = pixel(picture, x, y);
            count += c.r > 0.85f && c.g > 0.75f && c.b < 0.25f && c.r - c.g < 0.2f ? 1 : 0;
        }
    }
    return count;
}

template <class Field>
void playAndShoot(FieldScreens& test, Field& field, const char* scene,
                  const std::function<Texture(const std::string&)>& shoot) {
    cricket::attachScriptedBatter(field.app(), {}, 41);
    field.load(scene);
    engine::App::Scope scope(field.app());
    const cricket::BallFlight* ball = cricket::BallFlight::Active;
    const cricket::DeliveryManager& delivery = *cricket::DeliveryManager::Active;
    const engine::Camera& follow = *delivery.gameCam[1];
    // A delivery halfway down the pitch, its marker showing where it will bounce.
    ASSERT_TRUE(field.runUntil(
        [&] { return ball->isBallThrown && ball->transform().position().z > 4; }, 30));
    ASSERT_TRUE(ball->marker->activeInHierarchy());
    const Texture delivered = shoot("delivery");
    EXPECT_GT(markerPixels(delivered), 40);
    EXPECT_TRUE(rowIs(delivered, 0.995f));  // the grass at the bottom of the picture
    // The batter swings at the swipe, before the ball reaches him.
    const auto& batter = *field.app().find("batter")->template getComponent<engine::Animator>();
    ASSERT_TRUE(field.runUntil(
        [&] { return batter.currentClip() != "idle" && batter.clipTime() > 0.15; }, 30));
    shoot("swing");
    // A hit ball in flight: the follow camera is upright, the sky at the top.
    ASSERT_TRUE(field.runUntil(
        [&] { return follow.isActiveAndEnabled() && ball->transform().position().y > 1.5f; }, 200));
    field.runUntil([] { return false; }, 0.3);
    // Upright: no roll (its right stays level) and the top of the picture up.
    EXPECT_NEAR(follow.transform().right().y, 0, 0.02f);
    EXPECT_GT(follow.transform().up().y, 0.5f);
    const Texture flying = shoot("hit");
    EXPECT_TRUE(rowIs(flying, 0.995f));
    (void)test;
}

TEST_P(FieldScreens, ADeliveryAndAHitInFlight) {
    FieldOptions options;
    options.language = language();
    options.totalBall = 60;
    frontend::WindowConfig window;
    window.hidden = true;
    window.sound = false;
    std::string error;
    const auto play = [&](auto& field) {
        const std::unique_ptr<frontend::Desktop> desktop =
            frontend::Desktop::open(field.app(), window, error);
        ASSERT_NE(desktop, nullptr) << error;
        playAndShoot(*this, field, game().scene,
                     [&](const std::string& name) { return shot(field.app(), *desktop, name); });
    };
    if (std::string(game().name) == "zandor") {
        FieldApp field(options);
        play(field);
    } else {
        pogwicktest::PogwickApp field(options);
        play(field);
    }
}

// The first-game help in the window: one hint at a time, its yellow pointer where the hint
// says (under the score row, round the bounce spot, over the swipe area).
TEST_P(FieldScreens, TheFirstGameHelpShowsOneHintAtATimeWithItsPointer) {
    FieldOptions options;
    options.language = language();
    options.hintSeen = false;
    frontend::WindowConfig window;
    window.hidden = true;
    window.sound = false;
    std::string error;
    FieldApp field(options);
    const std::unique_ptr<frontend::Desktop> desktop =
        frontend::Desktop::open(field.app(), window, error);
    ASSERT_NE(desktop, nullptr) << error;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    const auto& tour =
        *cricket_gameUIController::Inst->controlHintObj->getComponent<cricket::HelpTour>();
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(field.runUntil([&] { return tour.currentStep() == step; }, 5));
        field.runUntil([] { return false; }, 0.3);  // past the panel's first frame
        const Texture picture = shot(field.app(), *desktop, "help" + std::to_string(step));
        const cricket::HelpTour::Step& shown = tour.steps[static_cast<std::size_t>(step)];
        const engine::Vec3 target = shown.target();
        const engine::Vec2 at = desktop->screenToWindow({target.x, target.y});
        // Pointer yellow within 60 window pixels of the target.
        int yellow = 0;
        for (int y = std::max(0, static_cast<int>(at.y) - 60);
             y < std::min(picture.height, static_cast<int>(at.y) + 60); ++y) {
            for (int x = std::max(0, static_cast<int>(at.x) - 60);
                 x < std::min(picture.width, static_cast<int>(at.x) + 60); ++x) {
                const engine::Color c = pixel(picture, x, y);
                yellow += c.r > 0.85f && c.g > 0.7f && c.b < 0.3f ? 1 : 0;
            }
        }
        EXPECT_GT(yellow, 60) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(BothGames, FieldScreens,
                         ::testing::Combine(::testing::Values(Game{"zandor", "swipecricketGame"},
                                                              Game{"pogwick", "pogwickGame"}),
                                            ::testing::Values("en", "hi")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

}  // namespace
}  // namespace crickettest
