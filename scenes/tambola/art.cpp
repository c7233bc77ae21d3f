/*
 * Paints the Tambola pictures from circles, rectangles, lines and polygons instead of loading
 * image files. Each public function keeps its result in a function-local static, so the painting
 * runs on the first call and later calls return a copy of the finished sprite. Shapes are laid
 * down back to front, and y grows downwards. The ball and speaker helpers return an unfinished
 * Painter, so that their callers can add to it and give the sprite its own name.
 */
#include "scenes/tambola/art.h"

#include "shell/kit/kit.h"

namespace scenes::tambola_art {
namespace {

using engine::Color;
using shell::kit::Painter;

constexpr Color kWhite = Color::fromBytes(255, 255, 255);
constexpr Color kShade = Color::fromBytes(0, 0, 0, 60);

// The shade circle sits 4 lower than the ball at the same radius, so only a thin crescent of it
// shows below. It reaches y 68 + 60 = 128, the very edge of the canvas: a larger radius or offset
// would be cut off. The white disc of radius 42 leaves a coloured ring 18 wide.
Painter ball(Color top, Color bottom) {
    Painter face(128, 128);
    face.circle({64, 68}, 60, kShade);
    face.circle({64, 64}, 60, top, bottom);
    face.circle({64, 64}, 42, kWhite, Color::fromBytes(226, 230, 240));
    face.circle({44, 34}, 12, Color::fromBytes(255, 255, 255, 90));
    return face;
}

}  // namespace

std::vector<engine::Sprite> ballFaces() {
    // The order of the colour pairs fixes both the index in the vector and the sprite's name: the
    // blue pair is entry 1, "tambola.ball1". A sixth colour needs the array size and the loop
    // bound changed together.
    static const std::vector<engine::Sprite> faces = [] {
        const Color colours[5][2] = {
            {Color::fromBytes(255, 96, 96), Color::fromBytes(180, 20, 40)},
            {Color::fromBytes(90, 170, 255), Color::fromBytes(20, 70, 190)},
            {Color::fromBytes(120, 230, 120), Color::fromBytes(20, 140, 60)},
            {Color::fromBytes(255, 210, 80), Color::fromBytes(220, 130, 10)},
            {Color::fromBytes(210, 130, 255), Color::fromBytes(110, 40, 190)},
        };
        std::vector<engine::Sprite> made;
        for (int i = 0; i < 5; ++i)
            made.push_back(
                ball(colours[i][0], colours[i][1]).sprite("tambola.ball" + std::to_string(i)));
        return made;
    }();
    return faces;
}

engine::Sprite ticketPaper() {
    // The shade runs down to 96 and the paper stops at 92, which leaves a 4-high shadow along the
    // bottom edge.
    static const engine::Sprite sprite =
        Painter(96, 96)
            .rect({0, 2}, {96, 96}, 14, kShade)
            .rect({0, 0}, {96, 92}, 14, Color::fromBytes(255, 250, 236),
                  Color::fromBytes(246, 232, 200))
            .sprite("tambola.paper");
    return sprite;
}

engine::Sprite numberDisc() {
    static const engine::Sprite sprite =
        Painter(64, 64).rect({2, 2}, {62, 62}, 10, kWhite).sprite("tambola.disc");
    return sprite;
}

engine::Sprite pictureWell() {
    static const engine::Sprite sprite =
        Painter(128, 128)
            .rect({0, 0}, {128, 128}, 12, Color::fromBytes(52, 64, 118),
                  Color::fromBytes(28, 34, 74))
            .sprite("tambola.well");
    return sprite;
}

engine::Sprite rounded() {
    // White, so that an image's colour shows unchanged. The corner radius of 16 equals the borders
    // that tinted() in parts.cpp sets; change both together, or the corners stretch with the box.
    static const engine::Sprite sprite =
        Painter(64, 64).rect({0, 0}, {64, 64}, 16, kWhite).sprite("tambola.rounded");
    return sprite;
}

namespace {
Painter speaker() {
    // The cone starts at x 20, 2 inside the body, so no seam shows between them. Everything right
    // of x 36 stays free for the sound waves or the cross.
    Painter face(64, 64);
    face.rect({8, 22}, {22, 42}, 3, kWhite);
    face.polygon({{20, 22}, {36, 8}, {36, 56}, {20, 42}}, kWhite);
    return face;
}
}  // namespace

engine::Sprite soundOn() {
    static const engine::Sprite sprite = speaker()
                                             .line({44, 22}, {48, 32}, 4, kWhite)
                                             .line({48, 32}, {44, 42}, 4, kWhite)
                                             .line({52, 14}, {58, 32}, 4, kWhite)
                                             .line({58, 32}, {52, 50}, 4, kWhite)
                                             .sprite("tambola.soundOn");
    return sprite;
}

engine::Sprite soundOff() {
    static const engine::Sprite sprite =
        speaker()
            .line({44, 22}, {60, 42}, 5, Color::fromBytes(255, 120, 110))
            .line({60, 22}, {44, 42}, 5, Color::fromBytes(255, 120, 110))
            .sprite("tambola.soundOff");
    return sprite;
}

engine::Sprite bell() {
    static const engine::Sprite sprite =
        Painter(64, 64)
            .polygon({{32, 6}, {46, 16}, {48, 40}, {56, 48}, {8, 48}, {16, 40}, {18, 16}}, kWhite)
            .circle({32, 54}, 6, kWhite)
            .sprite("tambola.bell");
    return sprite;
}

engine::Sprite share() {
    // The lines come first, so the three dots cover their ends.
    static const engine::Sprite sprite = Painter(64, 64)
                                             .line({18, 32}, {46, 16}, 5, kWhite)
                                             .line({18, 32}, {46, 48}, 5, kWhite)
                                             .circle({18, 32}, 9, kWhite)
                                             .circle({46, 16}, 9, kWhite)
                                             .circle({46, 48}, 9, kWhite)
                                             .sprite("tambola.share");
    return sprite;
}

engine::Sprite tick() {
    static const engine::Sprite sprite = Painter(64, 64)
                                             .circle({32, 32}, 30, Color::fromBytes(60, 190, 100))
                                             .line({18, 33}, {28, 44}, 7, kWhite)
                                             .line({28, 44}, {47, 22}, 7, kWhite)
                                             .sprite("tambola.tick");
    return sprite;
}

engine::Sprite emblem() {
    static const engine::Sprite sprite = [] {
        // The star's outer radius of 26 keeps it inside the white disc of radius 42, where a ball
        // would carry its number.
        Painter face = ball(Color::fromBytes(255, 96, 96), Color::fromBytes(180, 20, 40));
        face.polygon(shell::kit::starPoints({64, 64}, 26, 11), Color::fromBytes(255, 208, 64));
        return face.sprite("tambola.emblem");
    }();
    return sprite;
}

}  // namespace scenes::tambola_art
