/*
 * Checks picture encoding, decoding and file access by sending generated noise through PNG and
 * back, and by reading stored sample files with known colours. Failures are expected as values: an
 * error text, an empty byte vector or a result that is not ok. Tests that write files do so in a
 * scratch folder that goes away with its guard object.
 */
#include "engine/picture/picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Texture;

// The same seed gives the same bytes, so a picture can be made again for comparison; noise also
// makes a swapped channel or shifted row show up, which a flat colour would hide.
Texture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Texture texture{width, height, {}, {}};
    texture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // The cast keeps the low 8 bits of each 32-bit random number.
    for (auto& byte : texture.rgba) byte = static_cast<std::uint8_t>(random());
    return texture;
}

// The process id keeps test processes running at the same time apart. Tests within one process
// share the path, so only one of these may be alive at once.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("arcade-picture-" + std::to_string(getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
};

std::array<int, 4> pixel(const Texture& t, int x, int y) {
    // Rows are packed without padding, four bytes a pixel: in a picture 3 wide, pixel (2, 1)
    // starts at (1 * 3 + 2) * 4 = 20.
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(picture, PngRoundTripKeepsEveryPixel) {
    const Texture original = noise(37, 19, 7);  // odd width: no row padding may creep in
    std::vector<std::uint8_t> png = engine::picture::encodePng(original);
    ASSERT_FALSE(png.empty());
    auto decoded = engine::picture::decode(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.texture.width, 37);
    EXPECT_EQ(decoded.texture.height, 19);
    EXPECT_EQ(decoded.texture.rgba, original.rgba);

    ScratchFolder folder;
    const fs::path file = folder.path / "shot.png";
    ASSERT_EQ(engine::picture::savePng(original, file), "");
    auto loaded = engine::picture::load(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.texture.rgba, original.rgba);
    // Exactly one entry means that saving left no helper file beside the picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

// Loads are remembered for the process, but a file written again, however soon and at the same
// size, is read as it now is; a file that went away is an error again.
TEST(picture, LoadSeesAFileRewrittenInPlaceAtOnce) {
    ScratchFolder folder;
    const fs::path file = folder.path / "avatar.png";
    // The third round brings back the first content, so a result remembered under the same path
    // must be replaced each time, not just once.
    for (unsigned seed : {1u, 2u, 1u}) {
        const Texture picture = noise(16, 16, seed);
        ASSERT_EQ(engine::picture::savePng(picture, file), "");
        auto loaded = engine::picture::load(file);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        EXPECT_EQ(loaded.texture.rgba, picture.rgba) << seed;
    }
    // The last load succeeded, so a remembered picture would still be at hand here; the missing
    // file must win over it.
    fs::remove(file);
    EXPECT_FALSE(engine::picture::load(file).ok());
}

// Files written by another encoder: a baseline JPEG (lossy, so colours within a tolerance) and
// a grey PNG with alpha, both delivered as RGBA.
TEST(picture, JpegAndGreyPngDecodeToRgba) {
    auto jpeg = engine::picture::load(PICTURE_TEST_DATA "/quadrants.jpg");
    ASSERT_TRUE(jpeg.ok()) << jpeg.error;
    ASSERT_EQ(jpeg.texture.width, 16);
    ASSERT_EQ(jpeg.texture.height, 16);
    const struct {
        int x, y;
        std::array<int, 4> rgba;
    } samples[] = {{3, 3, {220, 30, 30, 255}},
                   {12, 3, {30, 200, 40, 255}},
                   {3, 12, {30, 40, 210, 255}},
                   {12, 12, {250, 250, 250, 255}}};
    // Each sample lies well inside its 8 by 8 quadrant, away from the edges where JPEG blurs
    // colours together.
    for (const auto& s : samples) {
        auto got = pixel(jpeg.texture, s.x, s.y);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], s.rgba[c], 12) << s.x << "," << s.y;
    }

    auto grey = engine::picture::load(PICTURE_TEST_DATA "/grey_alpha.png");
    ASSERT_TRUE(grey.ok()) << grey.error;
    ASSERT_EQ(grey.texture.rgba.size(), 3u * 2 * 4);
    // The single grey value is repeated in red, green and blue, while alpha is carried over as it
    // is.
    EXPECT_EQ(pixel(grey.texture, 2, 1), (std::array<int, 4>{250, 250, 250, 55}));
}

TEST(picture, BadInputIsAnErrorNotACrash) {
    const std::vector<std::uint8_t> png = engine::picture::encodePng(noise(4, 4, 1));
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> tooWide = engine::picture::encodePng(noise(1, 1, 2));
    // A PNG stores its width big-endian in bytes 16 to 19, so these give 0x2001 = 8193.
    tooWide[16] = 0, tooWide[17] = 0, tooWide[18] = 0x20, tooWide[19] = 0x01;  // IHDR width 8193
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    const std::vector<std::vector<std::uint8_t>> cases = {
        {}, {1, 2, 3, 4, 5}, truncated, tooWide, {gif.begin(), gif.end()}};
    for (const auto& bytes : cases) {
        auto decoded = engine::picture::decode(bytes);
        EXPECT_FALSE(decoded.ok()) << bytes.size();
        EXPECT_TRUE(decoded.texture.empty());
    }
    EXPECT_FALSE(engine::picture::load("/nonexistent/picture.png").ok());

    Texture short_ = noise(4, 4, 3);
    // One byte short of 4 * 4 * 4 = 64, so the pixel data no longer matches the stated size.
    short_.rgba.pop_back();
    EXPECT_TRUE(engine::picture::encodePng(Texture{}).empty());
    EXPECT_TRUE(engine::picture::encodePng(short_).empty());
    EXPECT_NE(engine::picture::savePng(noise(2, 2, 4), "/nonexistent/folder/x.png"), "");
}

}  // namespace
