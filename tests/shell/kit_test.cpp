// The UI kit's behaviour apart from how it is drawn: the pressed look, backdrops that dim
// with their panel, the field's readable colours, and pictures painted in code.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "shell/kit/kit.h"

namespace {

namespace kit = shell::kit;
using engine::GameObject;
using engine::Vec2;

// A canvas of 1000 by 1000, on which a widget placed at {0, 0} sits in the middle. That is why the
// tests press at {500, 500}.
struct Screen {
    engine::App app;
    engine::App::Scope scope{app};
    GameObject* canvas;
    Screen() {
        app.setScreenSize(1000, 1000);
        canvas = &engine::createCanvas(app);
    }
    engine::Transform& root() { return canvas->transform(); }
};

// Reads one pixel from rows of four-byte RGBA values. In a picture 40 wide, x 3 and y 2 start at
// byte (2 * 40 + 3) * 4 = 332. Coordinates are not checked, so they must lie inside the picture.
std::array<std::uint8_t, 4> pixel(const engine::Sprite& sprite, int x, int y) {
    const auto& rgba = sprite.texture->rgba;
    const std::size_t i = (static_cast<std::size_t>(y) * sprite.texture->width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST(kit, APressedButtonSinksItsFaceAndCaptionUntilReleased) {
    Screen screen;
    int clicks = 0;
    kit::ButtonParts play =
        kit::button(screen.app, "play", screen.root(), {0, 0}, {300, 100}, kit::Tone::Go, "Play");
    play.button->onClick = [&] { ++clicks; };
    auto* face = play.object->getComponent<engine::Image>();
    // Textures are compared by identity here: the pressed face must be another picture, and
    // release must bring back the very same one.
    const auto upSprite = face->sprite.texture;
    const float rest = play.caption->transform().localPosition().y;
    auto& input = engine::input(screen.app);

    input.mouseDown({500, 500});
    screen.app.runFrames(2);
    EXPECT_NE(face->sprite.texture, upSprite);
    EXPECT_LT(play.caption->transform().localPosition().y, rest);
    input.mouseUp({500, 500});
    screen.app.runFrames(2);
    EXPECT_EQ(face->sprite.texture, upSprite);
    // Exact equality is intended. The caption must return to its resting place, or small errors
    // would add up over many presses.
    EXPECT_EQ(play.caption->transform().localPosition().y, rest);
    EXPECT_EQ(clicks, 1);

    // A disabled button does not look pressed.
    play.button->interactable = false;
    input.mouseDown({500, 500});
    screen.app.runFrames(2);
    EXPECT_EQ(face->sprite.texture, upSprite);
}

TEST(kit, ABackdropWithItsPanelDimsAndBlocksOnlyWhileThePanelShows) {
    Screen screen;
    int below = 0;
    kit::ButtonParts under = kit::button(screen.app, "under", screen.root(), {0, 0}, {300, 100});
    under.button->onClick = [&] { ++below; };
    GameObject& panel = kit::panel(screen.app, "panel", screen.root(), {0, 300}, {400, 200});
    // The backdrop is made after the panel, yet must be placed before it among the children. The
    // expected order is button, backdrop, panel.
    GameObject& dim = kit::backdrop(screen.app, screen.root(), &panel);
    // Just below its panel, over what was there before.
    const auto& order = screen.root().children();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], &dim.transform());
    // The press lands on the lower button and misses the panel, which sits 300 units away and is
    // 200 high. Only the backdrop can therefore stop the click.
    auto tap = [&] {
        engine::input(screen.app).mouseDown({500, 500});
        engine::input(screen.app).mouseUp({500, 500});
        screen.app.runFrames(3);
    };
    auto* shade = dim.getComponent<engine::Image>();

    // A panel is hidden by a scale of zero while its object stays active, so the backdrop has to
    // follow the scale. At zero it must also let the tap through, which raises below to 1.
    panel.transform().setLocalScale(engine::Vec3(0));
    screen.app.runFrames(1);
    EXPECT_EQ(shade->color.a, 0);
    tap();
    EXPECT_EQ(below, 1);

    // The shade follows the scale in proportion, so a half-open panel gives half the full alpha.
    panel.transform().setLocalScale(engine::Vec3(0.5f));
    screen.app.runFrames(1);
    EXPECT_NEAR(shade->color.a, kit::palette::kBackdrop.a / 2, 1e-3);
    panel.transform().setLocalScale(engine::Vec3(1));
    tap();
    // The count stays at 1 because the backdrop took this tap.
    EXPECT_EQ(below, 1);
    EXPECT_NEAR(shade->color.a, kit::palette::kBackdrop.a, 1e-3);
}

TEST(kit, TheFieldShowsDarkTypedTextAndAGreyPlaceholderOnItsLightFace) {
    Screen screen;
    kit::FieldParts code = kit::inputField(screen.app, "code", screen.root(), {0, 0}, {300, 90}, 3);
    const engine::Sprite& face = code.object->getComponent<engine::Image>()->sprite;
    // The middle of the face is sampled to stay clear of its border. These are bytes from 0 to
    // 255, while the text colours below run from 0 to 1.
    const auto middle = pixel(face, face.texture->width / 2, face.texture->height / 2);
    auto brightness = [](engine::Color c) { return (c.r + c.g + c.b) / 3; };
    EXPECT_GT((middle[0] + middle[1] + middle[2]) / 3, 240);
    EXPECT_LT(brightness(code.text->color), 0.25f);
    EXPECT_GT(brightness(code.placeholder->color), 0.4f);
    EXPECT_LT(brightness(code.placeholder->color), 0.75f);
    // The limit of 3 given above also applies to text set from code, not just to typing.
    code.field->setText("12345");
    EXPECT_EQ(code.field->text, "123");
}

TEST(kit, PaintedShapesAreOpaqueInsideClearOutsideAndSoftAtTheEdge) {
    kit::Painter painter(40, 40);
    painter.circle({20, 20}, 10, engine::Color::fromBytes(255, 0, 0));
    painter.rect({0, 0}, {8, 8}, 0, engine::Color::fromBytes(0, 0, 255, 128));
    const engine::Sprite sprite = painter.sprite("test");
    EXPECT_EQ(pixel(sprite, 20, 20), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(sprite, 35, 35)[3], 0);
    // Pixel 29 covers 29 to 30, and the rim lies at 20 + 10 = 30. Its centre is about 9.5 from the
    // circle's centre, within half a pixel of the rim, so it is partly covered.
    const auto edge = pixel(sprite, 29, 20);  // the pixel the circle's rim crosses
    EXPECT_GT(edge[3], 0);
    EXPECT_LT(edge[3], 255);
    // Half-transparent paint on a clear canvas must keep its own alpha of 128.
    EXPECT_EQ(pixel(sprite, 3, 3)[3], 128);
    // The coin is drawn, round: gold in the middle, clear in the corners.
    const engine::Sprite coin = kit::coinSprite();
    // Gold has much more red than blue, so the margin of 80 tells it from grey or white without
    // fixing the exact shade.
    const auto gold = pixel(coin, 32, 40);
    EXPECT_GT(gold[0], gold[2] + 80);
    EXPECT_EQ(pixel(coin, 1, 1)[3], 0);
}

// Screens are built anew at every scene load: a picture they ask for again is painted once,
// and anything that changes it (a shape, a colour, a size, the name) makes another.
TEST(kit, APictureAskedForAgainSharesItsTextureAndAnyChangeMakesANewOne) {
    // Takes as parameters the four things that must tell pictures apart; the star stays the same
    // throughout.
    const auto badge = [](engine::Color colour, float radius, int size, const char* name) {
        return kit::Painter(size, size)
            .circle({16, 16}, radius, colour)
            .polygon(kit::starPoints({16, 16}, 12, 5), engine::Color::white())
            .sprite(name);
    };
    const engine::Color red = engine::Color::fromBytes(255, 0, 0);
    const engine::Sprite first = badge(red, 14, 32, "badge");
    const engine::Sprite again = badge(red, 14, 32, "badge");
    EXPECT_EQ(first.texture, again.texture);
    EXPECT_EQ(again.name, "badge");
    // Each entry differs from the first badge in one value: colour, radius, size, then name.
    const engine::Sprite others[] = {badge(engine::Color::fromBytes(0, 0, 255), 14, 32, "badge"),
                                     badge(red, 13, 32, "badge"), badge(red, 14, 33, "badge"),
                                     badge(red, 14, 32, "other")};
    for (const engine::Sprite& other : others) EXPECT_NE(other.texture, first.texture);
    // The centre of this pixel is about 12.5 from the badge's centre, outside the star's 12 and
    // inside the circle's 14, so it shows the circle's colour alone.
    EXPECT_NE(pixel(others[0], 16, 3), pixel(first, 16, 3));  // the rim shows the colour
    EXPECT_EQ(others[3].name, "other");
    // The name is stored in the texture too, so equal pixels under another name cannot share one.
    EXPECT_EQ(others[3].texture->name, "other");
}

}  // namespace
