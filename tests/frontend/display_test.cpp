// The window's canvas: letterboxing, mapping of pointer positions, drawing and read-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontend/display.h"

namespace {

using frontend::Display;
using frontend::Rgba;

// Opens hidden windows of different shapes and checks where a 540 x 960 canvas lands in them:
// scaled to fit and centred, with bars over the rest. Tests draw between beginFrame, which lays
// down the bar and canvas colours, and readPixels, which returns the whole window. Drawing calls
// take canvas units while pixelAt takes window pixels, so the two agree when the window is 540 x
// 960.
struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

// The point must lie inside the picture. Alpha is dropped.
Pixel pixelAt(const engine::Texture& shot, int x, int y) {
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// GoogleTest's fatal assertions need a function that returns void, so a failed open is recorded
// here and the null passed on. Tests therefore assert on the result before using it.
std::unique_ptr<Display> openDisplay(int windowWidth, int windowHeight) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frontend::DisplayConfig config;
    config.windowWidth = windowWidth;
    config.windowHeight = windowHeight;
    config.hidden = true;
    std::string error;
    auto display = Display::open(config, error);
    EXPECT_NE(display, nullptr) << error;
    return display;
}

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba green{0, 160, 0, 255};
constexpr Rgba red{255, 0, 0, 255};

TEST(Display, WideWindowLetterboxesThePortraitCanvas) {
    // The scale is the smaller of 800 / 540 and 960 / 960, so 1. The canvas leaves 800 - 540 = 260
    // pixels, 130 for each bar.
    auto display = openDisplay(800, 960);
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->pixelsPerUnit(), 1);
    display->beginFrame(black, green);
    const engine::Texture shot = display->readPixels();
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 960);
    EXPECT_EQ(pixelAt(shot, 10, 480), (Pixel{0, 0, 0}));     // left bar
    EXPECT_EQ(pixelAt(shot, 400, 480), (Pixel{0, 160, 0}));  // canvas
    EXPECT_EQ(pixelAt(shot, 790, 480), (Pixel{0, 0, 0}));    // right bar
    // The canvas starts 130 pixels in; positions in the bars fall outside it.
    EXPECT_EQ(display->windowToCanvas({130, 0}), glm::vec2(0, 0));
    EXPECT_EQ(display->windowToCanvas({400, 480}), glm::vec2(270, 480));
    // 10 - 130 = -120: a position in a bar is not clamped to the canvas edge.
    EXPECT_LT(display->windowToCanvas({10, 10}).x, 0);
    // Fractions refer to the whole window, bars included: half of 800 is 400, and less the bar's
    // 130 that is 270.
    EXPECT_EQ(display->fractionToCanvas({0.5f, 0.5f}), glm::vec2(270, 480));
}

TEST(Display, SmallWindowScalesTheCanvasDown) {
    // Here the width sets the scale: 270 / 540 = 0.5 is smaller than 600 / 960 = 0.625.
    auto display = openDisplay(270, 600);
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->pixelsPerUnit(), 0.5f);
    display->beginFrame(black, green);
    // 100 units are 50 pixels, from row 60 below the bar to row 110. Row 70 is inside the strip
    // and row 300 well below it.
    display->fillRect({0, 0, 540, 100}, red);  // the canvas's top strip
    const engine::Texture shot = display->readPixels();
    // 270 x 480 of canvas, centred with 60-pixel bars above and below.
    EXPECT_EQ(pixelAt(shot, 135, 30), (Pixel{0, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 135, 70), (Pixel{255, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 135, 300), (Pixel{0, 160, 0}));
    EXPECT_EQ(display->windowToCanvas({135, 60}), glm::vec2(270, 0));
}

TEST(Display, DrawsTexturesQuadsAndLinesInsideTheCanvas) {
    auto display = openDisplay(540, 960);
    ASSERT_NE(display, nullptr);
    auto picture = std::make_shared<engine::Texture>();
    picture->width = 2;
    picture->height = 1;
    picture->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
    display->beginFrame(black, green);
    // The two pixels are stretched to 100 columns each and meet at x 200. Samples at 120 and 280
    // stay clear of any mixing along that seam.
    display->drawTexture(picture, frontend::quadOf({100, 100, 200, 100}));
    // Rotated by 90 degrees about its centre: red on top, blue below.
    display->drawTexture(picture, frontend::quadOf({100, 400, 200, 100}, 90, {200, 450}));
    // Half transparent white over green.
    display->fillQuad(frontend::quadOf({300, 700, 100, 100}, 45, {350, 750}), {255, 255, 255, 128});
    display->drawLine({0, 900}, {540, 900}, 10, red);
    display->setClip(frontend::CanvasRect{0, 0, 100, 100});
    display->fillRect({0, 0, 540, 960}, red);  // only the clip's corner turns red
    display->setClip(std::nullopt);
    const engine::Texture shot = display->readPixels();
    EXPECT_EQ(pixelAt(shot, 120, 150), (Pixel{255, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 280, 150), (Pixel{0, 0, 255}));
    EXPECT_EQ(pixelAt(shot, 200, 370), (Pixel{255, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 200, 530), (Pixel{0, 0, 255}));
    const Pixel blend = pixelAt(shot, 350, 750);
    EXPECT_NEAR(blend.r, 128, 2);
    EXPECT_NEAR(blend.g, 208, 2);
    EXPECT_EQ(pixelAt(shot, 270, 900), (Pixel{255, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 50, 50), (Pixel{255, 0, 0}));
    EXPECT_EQ(pixelAt(shot, 150, 50), (Pixel{0, 160, 0}));
}

TEST(Display, SkipsTexturesThatHoldNoWholePicture) {
    auto display = openDisplay(540, 960);
    ASSERT_NE(display, nullptr);
    auto broken = std::make_shared<engine::Texture>();
    broken->width = 100;
    broken->height = 100;
    broken->rgba.assign(12, 255);  // far fewer bytes than 100 x 100 pixels
    display->beginFrame(black, green);
    display->drawTexture(broken, frontend::quadOf({0, 0, 540, 960}));
    // Either picture would cover the whole canvas, so a green middle shows that neither call drew
    // anything.
    display->drawTexture(nullptr, frontend::quadOf({0, 0, 540, 960}));
    EXPECT_EQ(pixelAt(display->readPixels(), 270, 480), (Pixel{0, 160, 0}));
}

}  // namespace
