// Ovrin's play screen drawn in a window on a headless X server, in English and Hindi, while the
// marker sweeps: the whole row and the sweep's run-in fit on the screen, and every tile, the
// narrow six and four too, shows its outcome. The pictures are kept beside the test's output
// (ovrin-*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/picture/picture.h"
#include "frontend/frontend.h"
#include "tests/frontend/headless_x.h"
#include "tests/support/superover/fixture.h"

namespace superovertest {
namespace {

using engine::Texture;

class OvrinScreens : public ::testing::TestWithParam<const char*> {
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
    static frontendtest::HeadlessX* server;
};

frontendtest::HeadlessX* OvrinScreens::server = nullptr;

engine::Color pixel(const Texture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return engine::Color::fromBytes(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]);
}

float distance(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Where a point of the play stage lands in the picture: the stage is 20 world units wide,
// centred on the screen (x right, y down from the top row).
engine::Vec2 pictureAt(const Texture& picture, engine::Vec3 world) {
    const float perUnit = static_cast<float>(picture.width) / 20;
    return {static_cast<float>(picture.width) / 2 + world.x * perUnit,
            static_cast<float>(picture.height) / 2 - world.y * perUnit};
}

// Pixels of a tile that stand out from its own colour (the colour at its left edge, halfway
// up): the outcome written on it.
int writtenPixels(const Texture& picture, engine::Vec2 centre, engine::Vec2 half) {
    const int x0 = static_cast<int>(centre.x - half.x), x1 = static_cast<int>(centre.x + half.x);
    const int y0 = static_cast<int>(centre.y - half.y), y1 = static_cast<int>(centre.y + half.y);
    const engine::Color tile = pixel(picture, x0, (y0 + y1) / 2);
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) count += distance(pixel(picture, x, y), tile) > 0.6f;
    }
    return count;
}

TEST_P(OvrinScreens, TheRowFitsAndEveryTileShowsItsOutcome) {
    PlayOptions options;
    options.language = GetParam();
    PlayApp game(options);
    frontend::WindowConfig window;
    window.hidden = true;
    window.sound = false;
    std::string error;
    const std::unique_ptr<frontend::Desktop> desktop =
        frontend::Desktop::open(game.app(), window, error);
    ASSERT_NE(desktop, nullptr) << error;
    game.load();
    engine::App::Scope scope(game.app());
    superover::superover_playUI& play = game.play();
    ASSERT_TRUE(
        game.app().runUntil([&] { return play._tapStatus == superover::TapStatus::Play; }, 20));
    Texture picture;
    desktop->captureNextFrame([&](const Texture& frame) { picture = frame; });
    game.app().step();
    engine::picture::savePng(picture, std::filesystem::path(testing::TempDir()) /
                                          ("ovrin-sweep-" + std::string(GetParam()) + ".png"));
    ASSERT_GT(picture.width, 0);
    const float perUnit = static_cast<float>(picture.width) / 20;
    const float start = pictureAt(picture, play.boundaryPoints[0]->position()).x;
    EXPECT_GE(start, 0) << "the sweep starts on the screen";
    std::map<std::string, int> written;
    for (const auto& tile : play.runsObj) {
        const engine::Vec2 centre = pictureAt(picture, tile->transform().position());
        const engine::Vec2 size = tile->getComponent<engine::RectTransform>()->sizeDelta;
        // A few pixels in from the tile's rounded edge.
        const engine::Vec2 half =
            size / 2.0f * perUnit / options.field.stageUnitsPerWorldUnit - 3.0f;
        EXPECT_GT(centre.x - half.x, start) << tile->name() << " lies after the sweep's start";
        EXPECT_LT(centre.x + half.x, static_cast<float>(picture.width)) << tile->name();
        written[tile->name()] = writtenPixels(picture, centre, half);
    }
    for (const auto& [outcome, pixels] : written) {
        EXPECT_GT(pixels, 60) << "tile " << outcome << " shows its outcome";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, OvrinScreens, ::testing::Values("en", "hi"));

}  // namespace
}  // namespace superovertest
