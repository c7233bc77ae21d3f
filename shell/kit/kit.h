// The one look every game's screens share: modal panels over a dimmed backdrop, shaded
// rounded buttons with a pressed state, input fields, coin badges, label styles, title art,
// and the painter that draws their pictures in code (no picture files are shipped for them).
//
// Every builder makes a widget (an object with a RectTransform) under `parent` at `position`
// (anchored position, the parent's units) with `size`, names it `name` and returns its parts.
// A screen never styles a widget by hand: it picks a builder and a style here.
//
//   GameObject& root = ...;                                   // a popup's full-size root
//   kit::backdrop(app, root.transform());                     // dims and blocks what is below
//   GameObject& box = kit::panel(app, "panel", root.transform(), {0, 0}, {600, 420});
//   kit::label(app, "title", box.transform(), {0, 150}, {540, 60}, kit::TextStyle::Title);
//   kit::button(app, "play", box.transform(), {0, -140}, {240, 84}, kit::Tone::Go, "Play");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/picture/texture.h"
#include "engine/ui/ui.h"

namespace shell::kit {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;

// The palette. Text on panels and cards is kInk; on fields kFieldInk.
namespace palette {
inline constexpr Color kInk = Color::fromBytes(255, 255, 255);
inline constexpr Color kInkSoft = Color::fromBytes(200, 210, 240);
inline constexpr Color kGold = Color::fromBytes(255, 208, 64);
inline constexpr Color kFieldInk = Color::fromBytes(28, 30, 48);
inline constexpr Color kPlaceholder = Color::fromBytes(140, 146, 166);
inline constexpr Color kBackdrop = Color::fromBytes(6, 8, 20, 170);
inline constexpr Color kScreenTop = Color::fromBytes(28, 94, 168);
inline constexpr Color kScreenBottom = Color::fromBytes(14, 30, 78);
inline constexpr Color kWin = Color::fromBytes(96, 220, 120);
inline constexpr Color kLose = Color::fromBytes(255, 120, 110);
}  // namespace palette

// Label styles: size (the largest; texts shrink to fit their box), weight and colour.
enum class TextStyle {
    Title,    // a panel's or screen's heading
    Heading,  // a section inside a panel, a big result line
    Body,     // messages
    Caption,  // small print, names under pictures
    Value,    // a number the player chooses or wins (stake, overs, room code)
    Digit,    // the big score digits
    Button,   // the caption of a button (white, bold, with a dark edge)
};
void applyStyle(engine::Text& text, TextStyle style);

engine::GameObject& widget(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size);
engine::Text& label(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                    TextStyle style = TextStyle::Body, std::string text = {});
// A picture that presses pass through (icons, frames, decorations).
engine::GameObject& image(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                          const engine::Sprite& sprite);

// What a button means, shown by its colour.
enum class Tone {
    Go,       // the main action of a screen (play, create, join, yes)
    Choice,   // an equal alternative (the mode buttons, share)
    Neutral,  // a quiet action (no, back, no thanks)
    Danger,   // closing, leaving
    Gold,     // steppers and coin actions
};

struct ButtonParts {
    engine::GameObject* object;
    engine::Button* button;
    engine::Text* caption;
};
// A rounded, shaded button; pressed, its face sinks onto its lower lip and its caption with
// it. A caption of one sign ("+", "×") is drawn larger.
ButtonParts button(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                   Tone tone = Tone::Go, std::string caption = {});
// Gives a button made here another tone.
void setTone(engine::GameObject& button, Tone tone);

// A surface that hides what is behind it.
enum class Surface {
    Modal,  // a popup's panel: bright rim, header band
    Card,   // a panel on a screen (score rows, share box, coin panels)
    Sheet,  // a whole-screen background (result screen, waiting screen)
    Inset,  // a sunken well inside a panel (where a chosen value is shown)
};
engine::GameObject& panel(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                          Surface surface = Surface::Modal);

// A full-size dimmed layer that catches every press beneath it. With `dimsWith`, it goes just
// below that panel (when they share `parent`), shows and blocks only while the panel shows
// (scale above 0) and fades with the panel's scale, so a panel opened over another leaves only
// the top one readable.
engine::GameObject& backdrop(App& app, Transform& parent, GameObject* dimsWith = nullptr);

struct FieldParts {
    engine::GameObject* object;
    engine::InputField* field;
    engine::Text* text;         // the typed text: dark on the light field
    engine::Text* placeholder;  // grey, shown while nothing is typed
};
// A light, sunken text field; the renderer draws its caret in the text's colour.
FieldParts inputField(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                      int characterLimit = 0);

// The coin picture: a gold coin with rim and star, drawn in code.
engine::Sprite coinSprite();
engine::GameObject& coinIcon(App& app, std::string name, Transform& parent, Vec2 position,
                             float diameter);

struct CoinBadgeParts {
    engine::GameObject* object;
    engine::Text* amount;
};
// A dark pill with a coin at its left and the amount beside it (a text named "coins", the
// name the headless runner and demo read the balance by).
CoinBadgeParts coinBadge(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size);

// A game's name as title art: its letters in bold with a dark edge and a drop shadow over a
// shaded ribbon, an emblem drawn in code above them, and a tag line below.
struct TitleArt {
    std::string title;
    std::string tagline;
    Color letters = palette::kGold;
    Color ribbon = Color::fromBytes(200, 40, 60);
    engine::Sprite emblem;  // none: no emblem
};
engine::GameObject& titleArt(App& app, std::string name, Transform& parent, Vec2 position,
                             Vec2 size, const TitleArt& art);

// A full-screen vertical gradient behind a screen (the sprite of an Image on `object`).
void screenGradient(engine::GameObject& object, Color top = palette::kScreenTop,
                    Color bottom = palette::kScreenBottom);

// Pictures drawn in code: anti-aliased shapes painted over each other, in texture pixels
// (x right, y down). Shapes are filled with a vertical gradient from `top` to `bottom` over
// their own height. The shapes are painted when the sprite is asked for, once per process for
// each picture: a picture asked for again (a screen built anew) shares the finished texture.
class Painter {
public:
    Painter(int width, int height);

    Painter& rect(Vec2 min, Vec2 max, float radius, Color top, Color bottom);
    Painter& rect(Vec2 min, Vec2 max, float radius, Color colour) {
        return rect(min, max, radius, colour, colour);
    }
    Painter& circle(Vec2 centre, float radius, Color top, Color bottom);
    Painter& circle(Vec2 centre, float radius, Color colour) {
        return circle(centre, radius, colour, colour);
    }
    Painter& ring(Vec2 centre, float radius, float width, Color colour);
    // A stroke with round ends.
    Painter& line(Vec2 from, Vec2 to, float width, Color colour);
    // Any simple polygon (points in order, either winding).
    Painter& polygon(const std::vector<Vec2>& points, Color top, Color bottom);
    Painter& polygon(const std::vector<Vec2>& points, Color colour) {
        return polygon(points, colour, colour);
    }

    // The picture as a sprite; asked for again, the same picture shares its texture.
    engine::Sprite sprite(std::string name) const;

private:
    struct Shape {
        enum class Kind : std::uint8_t { Rect, Circle, Ring, Line, Polygon } kind;
        Vec2 a{0}, b{0};  // rect: corners; circle and ring: centre; line: ends
        float size = 0;   // rect: corner radius; circle and ring: radius; line: width
        float width = 0;  // ring: width
        Color top, bottom;
        std::vector<Vec2> points;  // polygon
    };

    // Everything the picture depends on, as bytes: the key of the finished pictures.
    std::string recipe(const std::string& name) const;
    void draw(const Shape& shape, std::vector<float>& rgba) const;
    engine::Sprite render(std::string name) const;

    int width_, height_;
    std::vector<Shape> shapes_;
};

// Points of a star with `points` tips around `centre` (for emblems and the coin).
std::vector<Vec2> starPoints(Vec2 centre, float outer, float inner, int points = 5);

}  // namespace shell::kit
