/*
 * Builds the styled widgets of the interface and paints their pictures in code. The widget
 * functions create an object under a parent, give it an Image or Text and adjust the shared look
 * from applyStyle or a sliced face. The faces come from Painter, which records shapes in order,
 * turns them into signed-distance coverage and blends them into a texture. Finished sprites are
 * kept in one process-wide store, keyed by the exact bytes of their recipe, so painting the same
 * picture again is usually a lookup. Painter's y runs downwards from the top row, while widget
 * positions grow upwards.
 */
#include "shell/kit/kit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "engine/text/utf8.h"

namespace shell::kit {
namespace {

using engine::Image;
using engine::Sprite;
using engine::Text;

constexpr Color grey(float level, float alpha = 1) {
    return {level, level, level, alpha};
}

// A sliced sprite: corners of `border` pixels keep their size at any widget size.
struct Slice {
    // The borders are listed left, bottom, right, top, and the faces below fill them by position,
    // so the order of these fields matters.
    Sprite sprite;
    float left, bottom, right, top;
};

void applySlice(Image& image, const Slice& slice) {
    image.sprite = slice.sprite;
    image.borderLeft = slice.left;
    image.borderBottom = slice.bottom;
    image.borderRight = slice.right;
    image.borderTop = slice.top;
}

// Button faces are grey and take the tone's colour as the image's tint: a lighter top, a
// gloss, and a darker lip below that the face sinks onto when pressed.
constexpr float kButtonLip = 6;
// Less than kButtonLip, so a pressed face still leaves 2 of the 6 lip pixels showing.
constexpr float kPressDepth = 4;

// Both pictures are painted on the first call and shared by all buttons. The bottom border is 28
// rather than 24 so that the lip lies inside the part that is not stretched.
Slice buttonFace(bool pressed) {
    auto paint = [](bool down) {
        Painter face(64, 64);
        // The lip is painted first and fills the picture down to row 64. The raised face then
        // covers rows 0 to 58 and leaves 6 rows of lip; the pressed one ends at row 62 and leaves
        // 2.
        face.rect({0, kButtonLip}, {64, 64}, 22, grey(0.45f), grey(0.35f));
        if (down) {
            face.rect({0, kPressDepth + 1}, {64, 64 - kButtonLip + kPressDepth}, 22, grey(0.86f),
                      grey(0.72f));
        } else {
            face.rect({0, 0}, {64, 64 - kButtonLip}, 22, grey(1), grey(0.78f));
            face.rect({7, 3}, {57, 22}, 11, grey(1, 0.32f), grey(1, 0.06f));
        }
        return face.sprite(down ? "kit.button.pressed" : "kit.button");
    };
    static const Sprite up = paint(false), down = paint(true);
    return {pressed ? down : up, 24, 28, 24, 24};
}

// Each surface is painted once, on the first call, whichever one was asked for. The pictures carry
// their own colours, unlike the button faces, so they are meant for an untinted image.
Slice surfaceFace(Surface surface) {
    static const Slice modal = [] {
        Painter face(96, 96);
        // The layers go from back to front: a shadow reaching 6 rows below the panel, a light rim,
        // the darker body 5 pixels inside it, and a thin highlight near the top.
        face.rect({2, 8}, {94, 96}, 30, Color::fromBytes(0, 0, 0, 110));
        face.rect({0, 0}, {96, 90}, 30, Color::fromBytes(150, 170, 255),
                  Color::fromBytes(84, 100, 214));
        face.rect({5, 5}, {91, 85}, 26, Color::fromBytes(54, 66, 142),
                  Color::fromBytes(30, 38, 94));
        face.rect({16, 8}, {80, 11}, 1.5f, Color::fromBytes(255, 255, 255, 50));
        return Slice{face.sprite("kit.panel"), 32, 34, 32, 32};
    }();
    static const Slice card = [] {
        Painter face(64, 64);
        face.rect({0, 0}, {64, 64}, 18, Color::fromBytes(70, 88, 176),
                  Color::fromBytes(46, 58, 128));
        face.rect({3, 3}, {61, 61}, 15, Color::fromBytes(36, 46, 104),
                  Color::fromBytes(24, 30, 72));
        return Slice{face.sprite("kit.card"), 20, 20, 20, 20};
    }();
    static const Slice sheet = [] {
        Painter face(8, 128);
        face.rect({0, 0}, {8, 128}, 0, Color::fromBytes(30, 40, 96), Color::fromBytes(12, 16, 46));
        // No borders: the gradient stretches as a whole, and since it only varies vertically, 8
        // columns are enough for any width.
        return Slice{face.sprite("kit.sheet"), 0, 0, 0, 0};
    }();
    static const Slice inset = [] {
        Painter face(48, 48);
        face.rect({0, 0}, {48, 48}, 14, Color::fromBytes(84, 100, 190),
                  Color::fromBytes(60, 74, 150));
        face.rect({2, 2}, {46, 46}, 12, Color::fromBytes(8, 10, 34), Color::fromBytes(18, 24, 62));
        return Slice{face.sprite("kit.inset"), 16, 16, 16, 16};
    }();
    switch (surface) {
        case Surface::Modal:
            return modal;
        case Surface::Card:
            return card;
        case Surface::Sheet:
            return sheet;
        case Surface::Inset:
            return inset;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new Surface is not handled.
    return modal;
}

Slice fieldFace() {
    static const Slice field = [] {
        Painter face(48, 48);
        face.rect({0, 0}, {48, 48}, 14, Color::fromBytes(120, 134, 200),
                  Color::fromBytes(90, 104, 176));
        // The white layer starts at row 9 and this greyer one at row 3, so a shaded strip stays
        // visible along the top and the field looks recessed.
        face.rect({3, 3}, {45, 45}, 11, Color::fromBytes(214, 220, 236), Color::white());
        face.rect({3, 9}, {45, 45}, 11, Color::white());
        return Slice{face.sprite("kit.field"), 16, 16, 16, 16};
    }();
    return field;
}

Slice pillFace() {
    static const Slice pill = [] {
        Painter face(64, 64);
        face.rect({0, 0}, {64, 64}, 30, Color::fromBytes(220, 176, 60));
        face.rect({2.5f, 2.5f}, {61.5f, 61.5f}, 27.5f, Color::fromBytes(14, 18, 52),
                  Color::fromBytes(6, 8, 30));
        // Borders of 31 leave only 2 of the 64 pixels to stretch, which keeps the round ends round
        // when the pill gets wider.
        return Slice{face.sprite("kit.pill"), 31, 31, 31, 31};
    }();
    return pill;
}

Color toneColour(Tone tone) {
    switch (tone) {
        case Tone::Go:
            return Color::fromBytes(40, 178, 74);
        case Tone::Choice:
            return Color::fromBytes(44, 126, 236);
        case Tone::Neutral:
            return Color::fromBytes(112, 122, 156);
        case Tone::Danger:
            return Color::fromBytes(222, 64, 64);
        case Tone::Gold:
            return Color::fromBytes(242, 160, 22);
    }
    return Color::white();
}

// The pressed look: the face swaps to its sunken picture and the caption sinks with it, for
// as long as the pointer holds an interactable button.
class PressLook : public engine::Component,
                  public engine::PointerDownHandler,
                  public engine::PointerUpHandler {
public:
    engine::Ref<Image> face;
    engine::Ref<Transform> caption;
    // Where the caption sits when not pressed. show works from this value and not from the current
    // position, so repeated presses cannot make the caption drift.
    Vec2 captionRest{0};

    void onPointerDown(const engine::PointerEvent&) override {
        const auto* button = gameObject().getComponent<engine::Button>();
        // A button that is not interactable ignores the press, but release resets the look
        // unconditionally, since the button may have been switched off while it was held.
        if (button && button->isInteractable()) show(true);
    }
    void onPointerUp(const engine::PointerEvent&) override { show(false); }

protected:
    // A button hidden while held may get no release, so it is put back here and does not reappear
    // sunken.
    void onDisable() override { show(false); }

private:
    void show(bool pressed) {
        if (face) applySlice(*face, buttonFace(pressed));
        if (caption) {
            // With a rest position of (0, 3) the pressed caption goes to (0, -1), the same 4 units
            // by which the lower edge of the face moves.
            const Vec2 at = captionRest - Vec2(0, pressed ? kPressDepth : 0);
            caption->setLocalPosition({at.x, at.y, 0});
        }
    }
};

// Fades the backdrop with its panel's scale; hidden and letting presses through while the
// panel is closed.
class DimWithPanel : public engine::Component {
public:
    engine::Ref<GameObject> panel;
    engine::Ref<Image> dim;

    void follow() {
        if (!dim) return;
        // A missing or inactive panel counts as 0, and a scale of 0.5 gives half the backdrop's
        // alpha. The clamp keeps a panel that overshoots its full size from making the backdrop
        // darker than kBackdrop.
        const float shown = panel && panel->activeInHierarchy()
                                ? std::clamp(panel->transform().localScale().x, 0.f, 1.f)
                                : 0.f;
        dim->color.a = palette::kBackdrop.a * shown;
        // Presses are blocked from the first visible step of opening until the scale is back at 0.
        dim->raycastTarget = shown > 0;
    }

protected:
    void start() override { follow(); }
    void lateUpdate() override { follow(); }
};

// Counts code points, not bytes, so a single arrow or cross counts as a sign although it takes
// several bytes in UTF-8.
bool isSign(const std::string& caption) {
    return engine::utf8::length(caption) == 1;
}

}  // namespace

void applyStyle(Text& text, TextStyle style) {
    struct Look {
        int size;
        bool bold;
        Color colour;
        float edge;  // outline distance, 0: none
    };
    // Indexed by the numeric value of TextStyle, so the rows must stay in the order of the enum
    // and a new style needs its row here.
    static const Look looks[] = {
        {42, true, palette::kInk, 2},                     // Title
        {34, true, palette::kGold, 2},                    // Heading
        {28, false, Color::fromBytes(232, 238, 255), 0},  // Body
        {24, false, palette::kInkSoft, 0},                // Caption
        {44, true, palette::kGold, 2},                    // Value
        {84, true, palette::kInk, 3},                     // Digit
        {34, true, palette::kInk, 2},                     // Button
    };
    const Look& look = looks[static_cast<int>(style)];
    text.fontSize = look.size;
    text.fontStyle = look.bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    text.color = look.colour;
    // The style's size is an upper limit: a long text shrinks to fit its box, down to 12. Whoever
    // wants another size must therefore set fontSize and resizeTextMaxSize together, as button and
    // coinBadge do.
    text.resizeTextForBestFit = true;
    text.resizeTextMinSize = 12;
    text.resizeTextMaxSize = look.size;
    // Text takes no presses, so they reach the widget behind it, such as the button under its
    // caption.
    text.raycastTarget = false;
    auto* outline = text.gameObject().getComponent<engine::Outline>();
    if (look.edge > 0) {
        // After a style with an edge the object has an Outline for certain. inputField and
        // titleArt rely on this when they use the component without a null check.
        if (!outline) outline = &text.gameObject().addComponent<engine::Outline>();
        outline->effectColor = Color::fromBytes(8, 10, 30, 200);
        outline->effectDistance = {look.edge, -look.edge};
    } else if (outline) {
        outline->setEnabled(false);
    }
}

// The base of nearly every widget here. It dereferences the RectTransform unchecked, so it depends
// on createWidget adding one.
GameObject& widget(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size) {
    GameObject& object = engine::createWidget(app, std::move(name), &parent);
    auto& rect = *object.getComponent<engine::RectTransform>();
    rect.setSize(size);
    rect.setAnchoredPosition(position);
    return object;
}

Text& label(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
            TextStyle style, std::string text) {
    Text& made = widget(app, std::move(name), parent, position, size).addComponent<Text>();
    // The style is applied here, before the caller gets the text back, so changes to colour or
    // size have to be made on the returned Text.
    applyStyle(made, style);
    made.text = std::move(text);
    return made;
}

GameObject& image(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                  const Sprite& sprite) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    Image& shown = object.addComponent<Image>();
    shown.sprite = sprite;
    // A plain picture is decoration and must not catch presses meant for what lies behind it.
    shown.raycastTarget = false;
    return object;
}

ButtonParts button(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                   Tone tone, std::string caption) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    Image& face = object.addComponent<Image>();
    applySlice(face, buttonFace(false));
    face.color = toneColour(tone);
    auto& made = object.addComponent<engine::Button>();
    // The caption sits on the face, above the lip.
    const Vec2 rest{0, kButtonLip / 2};
    // Has to be worked out before the caption is moved into label below.
    const bool sign = isSign(caption);
    Text& text = label(app, "label", object.transform(), rest, size - Vec2(24, 14 + kButtonLip),
                       TextStyle::Button, std::move(caption));
    if (sign) {
        // A lone sign is sized by the button instead of the text style: on a button 100 high it
        // gets size 62 rather than 34. Both values change because best fit would otherwise hold it
        // at the style's maximum.
        text.fontSize = text.resizeTextMaxSize = static_cast<int>(size.y * 0.62f);
    }
    auto& look = object.addComponent<PressLook>();
    look.face = face;
    look.caption = text.gameObject().transform();
    // Must equal the position given to the label above, otherwise the first press or release would
    // shift the caption.
    look.captionRest = rest;
    return {&object, &made, &text};
}

void setTone(GameObject& button, Tone tone) {
    // Only the tint changes, so this also works while the button is pressed: the grey sprite in
    // place stays as it is. An object without an Image is left alone.
    if (Image* face = button.getComponent<Image>()) face->color = toneColour(tone);
}

GameObject& panel(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                  Surface surface) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    applySlice(object.addComponent<Image>(), surfaceFace(surface));
    return object;
}

// With a panel given, the backdrop follows that panel's scale and activity; with null it stays at
// the full backdrop colour. The panel must already exist, since its place among the siblings is
// looked up here.
GameObject& backdrop(App& app, Transform& parent, GameObject* dimsWith) {
    GameObject& object = engine::createWidget(app, "backdrop", &parent);
    object.getComponent<engine::RectTransform>()->stretch();
    Image& dim = object.addComponent<Image>();
    dim.color = palette::kBackdrop;
    if (dimsWith) {
        // Just below its panel, whatever was built between them.
        if (dimsWith->transform().parent() == &parent) {
            const auto& siblings = parent.children();
            const auto at = std::find(siblings.begin(), siblings.end(), &dimsWith->transform());
            // The new backdrop is the last child, and taking the panel's index pushes the panel up
            // by one. From header, panel, extra, backdrop the index 1 gives header, backdrop,
            // panel, extra. For a panel with another parent the order is left unchanged.
            object.transform().setSiblingIndex(static_cast<int>(at - siblings.begin()));
        }
        auto& follower = object.addComponent<DimWithPanel>();
        follower.panel = dimsWith;
        follower.dim = dim;
    }
    return object;
}

FieldParts inputField(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                      int characterLimit) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    applySlice(object.addComponent<Image>(), fieldFace());
    auto& field = object.addComponent<engine::InputField>();
    field.characterLimit = characterLimit;
    // Leaves 16 units on the left and right, as wide as the field's fixed borders, and 8 above and
    // below.
    const Vec2 inner = size - Vec2(32, 16);
    Text& text = label(app, "text", object.transform(), {0, 0}, inner, TextStyle::Value);
    // The Value style is gold with a dark outline, made for dark surfaces; the field is white, so
    // the ink is replaced and the outline switched off.
    text.color = palette::kFieldInk;
    text.gameObject().getComponent<engine::Outline>()->setEnabled(false);
    Text& placeholder =
        label(app, "placeholder", object.transform(), {0, 0}, inner, TextStyle::Body);
    placeholder.color = palette::kPlaceholder;
    placeholder.fontStyle = engine::FontStyle::Italic;
    field.textComponent = &text;
    field.placeholder = &placeholder;
    return {&object, &field, &text, &placeholder};
}

Sprite coinSprite() {
    static const Sprite coin = [] {
        Painter face(64, 64);
        const Vec2 c{32, 32};
        // Painted from back to front. This darker disc sits 1.5 pixels lower and shows as the
        // coin's thickness; its lowest point, 32 + 1.5 + 30.5, lands exactly on the picture's edge
        // at 64.
        face.circle(c + Vec2(0, 1.5f), 30.5f, Color::fromBytes(150, 88, 0));
        face.circle(c, 30, Color::fromBytes(176, 110, 6));
        face.circle(c, 27, Color::fromBytes(255, 234, 130), Color::fromBytes(238, 158, 20));
        face.ring(c, 21, 2.5f, Color::fromBytes(200, 128, 12));
        face.polygon(starPoints(c, 14, 6), Color::fromBytes(232, 150, 14),
                     Color::fromBytes(190, 110, 0));
        face.circle({22, 19}, 7, Color::fromBytes(255, 255, 255, 110));
        return face.sprite("kit.coin");
    }();
    return coin;
}

GameObject& coinIcon(App& app, std::string name, Transform& parent, Vec2 position, float diameter) {
    return image(app, std::move(name), parent, position, {diameter, diameter}, coinSprite());
}

CoinBadgeParts coinBadge(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    applySlice(object.addComponent<Image>(), pillFace());
    // The coin is 10 larger than the pill is high and sticks out 8 on the left. For a badge of 200
    // by 60 it measures 70 with its centre at -73, so it spans -108 to -38; the amount's box, 114
    // wide around 35, spans -22 to 92.
    const float coin = size.y + 10;
    coinIcon(app, "coinIcon", object.transform(), {-size.x / 2 + coin / 2 - 8, 0}, coin);
    Text& amount = label(app, "coins", object.transform(), {coin / 2, 0},
                         {size.x - coin - 16, size.y - 12}, TextStyle::Value);
    amount.fontSize = amount.resizeTextMaxSize = static_cast<int>(size.y * 0.55f);
    return {&object, &amount};
}

GameObject& titleArt(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                     const TitleArt& art) {
    GameObject& root = widget(app, std::move(name), parent, position, size);
    Transform& at = root.transform();
    // The emblem is optional; a sprite without a texture means there is none, and the ribbon moves
    // up to take its place.
    const bool emblem = art.emblem.texture != nullptr;
    const float emblemSize = emblem ? size.y * 0.46f : 0;
    const float ribbonHeight = size.y * 0.34f;
    // For a height of 200 with an emblem, the emblem is 92 and the ribbon 68 high, so the ribbon's
    // centre is at 100 - 92 - 34 + 14 = -12 and it overlaps the emblem by 14. Without one the
    // centre is at 56, which leaves 10 free at the top.
    const float ribbonY = size.y / 2 - emblemSize - ribbonHeight / 2 + (emblem ? 14 : -10);
    if (emblem) {
        image(app, "emblem", at, {0, size.y / 2 - emblemSize / 2}, {emblemSize, emblemSize},
              art.emblem);
    }
    GameObject& ribbon = widget(app, "ribbon", at, {0, ribbonY}, {size.x * 0.86f, ribbonHeight});
    Image& band = ribbon.addComponent<Image>();
    // Reuses the grey button face, so the ribbon gets its lip and gloss and takes its colour from
    // the tint.
    applySlice(band, buttonFace(false));
    band.color = art.ribbon;
    band.raycastTarget = false;
    const Vec2 letters{size.x * 0.82f, ribbonHeight * 1.25f};
    // Created after the ribbon and before the title, so it lies between them. It ends up 4 to the
    // right of the title and 6 below it.
    Text& shadow = label(app, "shadow", at, {4, ribbonY - 4}, letters, TextStyle::Title, art.title);
    shadow.color = Color::fromBytes(0, 0, 0, 120);
    shadow.gameObject().getComponent<engine::Outline>()->setEnabled(false);
    Text& title = label(app, "title", at, {0, ribbonY + 2}, letters, TextStyle::Title, art.title);
    // Shadow and title must share size, box and text, because best fit then shrinks both alike and
    // they stay aligned.
    shadow.fontSize = title.fontSize = shadow.resizeTextMaxSize = title.resizeTextMaxSize =
        static_cast<int>(ribbonHeight * 0.95f);
    title.color = art.letters;
    auto& edge = *title.gameObject().getComponent<engine::Outline>();
    edge.effectColor = Color::fromBytes(40, 10, 20);
    edge.effectDistance = {3, -3};
    if (!art.tagline.empty()) {
        label(app, "tagline", at, {0, ribbonY - ribbonHeight / 2 - 30}, {size.x, 44},
              TextStyle::Caption, art.tagline);
    }
    return root;
}

// May be called again on the same object: an Image already there is reused and gets the new
// picture. The small picture is stretched over the object, and the tint is reset to white so that
// the given colours show unchanged.
void screenGradient(GameObject& object, Color top, Color bottom) {
    Image* image = object.getComponent<Image>();
    if (!image) image = &object.addComponent<Image>();
    // Two floodlight beams from the top corners and soft lights along the top, as over a
    // stadium at night.
    Painter face(128, 256);
    // The sky has to come first, since it covers the whole canvas. The beams reach past the canvas
    // on purpose; paint clips them.
    face.rect({0, 0}, {128, 256}, 0, top, bottom);
    const Color beam = Color::fromBytes(255, 255, 255, 14);
    face.polygon({{-4, -4}, {20, -4}, {92, 256}, {40, 256}}, beam,
                 Color::fromBytes(255, 255, 255, 0));
    face.polygon({{108, -4}, {132, -4}, {88, 256}, {36, 256}}, beam,
                 Color::fromBytes(255, 255, 255, 0));
    for (int i = 0; i < 6; ++i) {
        // Six lights with centres from x = 10 to x = 118, spread evenly over the 128 columns, each
        // a faint halo with a brighter core.
        const float x = 10 + i * 21.6f;
        face.circle({x, 6}, 6, Color::fromBytes(255, 255, 255, 18));
        face.circle({x, 6}, 2.5f, Color::fromBytes(255, 250, 220, 60));
    }
    image->sprite = face.sprite("kit.screen");
    image->color = Color::white();
}

namespace {

// Blends one shape over the picture so far. `coverage` gets a pixel's centre and returns 0 to 1;
// `min` and `max` bound the shape and also span its gradient, so the bounds affect the colours as
// well as the speed.
template <class Coverage>
void paint(std::vector<float>& rgba, int width, int height, Vec2 min, Vec2 max, Color top,
           Color bottom, Coverage coverage) {
    // One pixel beyond the bounds leaves room for the soft edge, and the limits to the canvas keep
    // the index below in range for shapes that stick out.
    const int x0 = std::max(0, static_cast<int>(std::floor(min.x)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(min.y)) - 1);
    const int x1 = std::min(width, static_cast<int>(std::ceil(max.x)) + 1);
    const int y1 = std::min(height, static_cast<int>(std::ceil(max.y)) + 1);
    // A shape without height would otherwise divide by zero in the gradient.
    const float span = std::max(1e-3f, max.y - min.y);
    for (int y = y0; y < y1; ++y) {
        const Color colour =
            engine::lerp(top, bottom, std::clamp((y + 0.5f - min.y) / span, 0.f, 1.f));
        for (int x = x0; x < x1; ++x) {
            const float alpha = colour.a * coverage(Vec2(x + 0.5f, y + 0.5f));
            // Besides saving work, this keeps `out` above zero for the divisions below.
            if (alpha <= 0) continue;
            float* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Source-over with straight alpha. Half-transparent white on opaque black gives below
            // 0.5, out 1 and a level of 0.5; on an empty pixel below is 0, so the colour stays
            // pure white at alpha 0.5.
            const float below = pixel[3] * (1 - alpha);
            const float out = alpha + below;
            pixel[0] = (colour.r * alpha + pixel[0] * below) / out;
            pixel[1] = (colour.g * alpha + pixel[1] * below) / out;
            pixel[2] = (colour.b * alpha + pixel[2] * below) / out;
            pixel[3] = out;
        }
    }
}

// Coverage of a pixel by a shape at signed distance `d` (negative inside): one pixel of
// soft edge.
float cover(float d) {
    // A distance of -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0, so a shape's edge passes through
    // half-covered pixels.
    return std::clamp(0.5f - d, 0.f, 1.f);
}

float squaredDistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float length = glm::dot(ab, ab);
    // `length` is the squared length, which makes t the position along the segment, 0 at a and 1
    // at b. The clamp measures beyond the ends to the end point itself; a segment of no length is
    // treated as the point a.
    const float t = length > 0 ? std::clamp(glm::dot(p - a, ab) / length, 0.f, 1.f) : 0.f;
    const Vec2 off = p - (a + ab * t);
    return glm::dot(off, off);
}

// A polygon's side, from a point to the one before it, and the line it lies on.
struct Edge {
    Vec2 a, b;
    Vec2 normal{0};  // unit; zero for a side of no length
    float offset = 0;

    // Whether the side may come within half a pixel of `p`: a side is never nearer than its
    // line, and the margin over half a pixel is far beyond the rounding of either distance.
    bool mayReach(Vec2 p) const {
        return normal == Vec2(0) || std::fabs(glm::dot(p, normal) - offset) < 0.6f;
    }
};

std::vector<Edge> edgesOf(const std::vector<Vec2>& points) {
    std::vector<Edge> edges;
    edges.reserve(points.size());
    // j trails i and starts at the last point, which closes the outline. With no points the loop
    // does not run and the wrapped value of j is never used.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        Edge edge{points[i], points[j]};
        const Vec2 along = edge.b - edge.a;
        if (glm::dot(along, along) > 0) {
            edge.normal = glm::normalize(Vec2(-along.y, along.x));
            edge.offset = glm::dot(edge.a, edge.normal);
        }
        edges.push_back(edge);
    }
    return edges;
}

// Appends the raw bytes of the value, so use it only for trivially copyable types without padding:
// stray padding bytes would make equal recipes differ.
template <class T>
void put(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The finished pictures of this process by recipe, shared by every App: a texture is never
// changed once made. Past kMaxBytes of pixels it starts afresh (the sprites made keep theirs).
class FinishedPictures {
public:
    std::optional<Sprite> find(const std::string& recipe) {
        const std::lock_guard lock(mutex_);
        const auto found = sprites_.find(recipe);
        if (found == sprites_.end()) return std::nullopt;
        // Returned as a copy, because keep may clear the map as soon as the lock is released.
        return found->second;
    }
    void keep(std::string recipe, const Sprite& sprite) {
        const std::size_t bytes = sprite.texture->rgba.size();
        const std::lock_guard lock(mutex_);
        // 32 << 20 is 33,554,432 bytes, room for 256 pictures of 128 by 256 pixels at 4 bytes
        // each. A single picture above the limit is still stored after the clearing.
        if (bytes_ + bytes > kMaxBytes) {
            sprites_.clear();
            bytes_ = 0;
        }
        // Two threads may have rendered the same recipe at once; the first entry stays, and the
        // bytes are counted only for a real insertion.
        if (sprites_.emplace(std::move(recipe), sprite).second) bytes_ += bytes;
    }

private:
    static constexpr std::size_t kMaxBytes = 32 << 20;
    std::mutex mutex_;
    std::unordered_map<std::string, Sprite> sprites_;
    std::size_t bytes_ = 0;
};

FinishedPictures& finishedPictures() {
    static FinishedPictures pictures;
    return pictures;
}

}  // namespace

// At least one pixel each way, so the buffer and texture are never empty.
Painter::Painter(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {}

Painter& Painter::rect(Vec2 min, Vec2 max, float radius, Color top, Color bottom) {
    shapes_.push_back({Shape::Kind::Rect, min, max, radius, 0, top, bottom, {}});
    return *this;
}

Painter& Painter::circle(Vec2 centre, float radius, Color top, Color bottom) {
    shapes_.push_back({Shape::Kind::Circle, centre, centre, radius, 0, top, bottom, {}});
    return *this;
}

Painter& Painter::ring(Vec2 centre, float radius, float width, Color colour) {
    shapes_.push_back({Shape::Kind::Ring, centre, centre, radius, width, colour, colour, {}});
    return *this;
}

Painter& Painter::line(Vec2 from, Vec2 to, float width, Color colour) {
    // A line keeps its width in the shape's `size` and leaves `width` at 0, whereas a ring uses
    // `size` for its radius and `width` for its thickness. draw reads them the same way.
    shapes_.push_back({Shape::Kind::Line, from, to, width, 0, colour, colour, {}});
    return *this;
}

Painter& Painter::polygon(const std::vector<Vec2>& points, Color top, Color bottom) {
    // Fewer than three points enclose no area and are dropped silently; draw can therefore read
    // points[0] without a check.
    if (points.size() >= 3)
        shapes_.push_back({Shape::Kind::Polygon, {}, {}, 0, 0, top, bottom, points});
    return *this;
}

void Painter::draw(const Shape& shape, std::vector<float>& rgba) const {
    const auto fill = [&](Vec2 min, Vec2 max, auto coverage) {
        paint(rgba, width_, height_, min, max, shape.top, shape.bottom, coverage);
    };
    switch (shape.kind) {
        case Shape::Kind::Rect: {
            const Vec2 centre = (shape.a + shape.b) * 0.5f;
            const Vec2 half = (shape.b - shape.a) * 0.5f;
            // A radius above half the shorter side is cut to that half, which gives fully round
            // ends. The clamp needs max not to lie below min on either axis.
            const float radius = std::clamp(shape.size, 0.f, std::min(half.x, half.y));
            fill(shape.a, shape.b, [&](Vec2 p) {
                // Distance to a rounded box: q is measured from the corner circles' centres. For a
                // 64 by 64 box with radius 22, the pixel at (32, 0.5) has q = (-10, 21.5) and d =
                // -0.5, fully covered; the corner pixel at (0.5, 0.5) has d of about 8.4 and stays
                // empty.
                const Vec2 q = glm::abs(p - centre) - (half - Vec2(radius));
                const float d =
                    glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.f) - radius;
                return cover(d);
            });
            break;
        }
        case Shape::Kind::Circle:
            fill(shape.a - Vec2(shape.size), shape.a + Vec2(shape.size),
                 [&](Vec2 p) { return cover(glm::length(p - shape.a) - shape.size); });
            break;
        case Shape::Kind::Ring: {
            const Vec2 reach(shape.size + shape.width);
            fill(shape.a - reach, shape.a + reach, [&](Vec2 p) {
                // The thickness is centred on the radius: radius 21 and width 2.5 cover from 19.75
                // to 22.25.
                return cover(std::fabs(glm::length(p - shape.a) - shape.size) - shape.width / 2);
            });
            break;
        }
        case Shape::Kind::Line: {
            const Vec2 reach(shape.size);
            fill(glm::min(shape.a, shape.b) - reach, glm::max(shape.a, shape.b) + reach,
                 [&](Vec2 p) {
                     // Measuring to the segment rather than its line gives the stroke round ends.
                     const float d = std::sqrt(squaredDistanceToSegment(p, shape.a, shape.b));
                     return cover(d - shape.size / 2);
                 });
            break;
        }
        case Shape::Kind::Polygon: {
            const std::vector<Edge> edges = edgesOf(shape.points);
            Vec2 min = shape.points[0], max = shape.points[0];
            for (Vec2 p : shape.points) {
                min = glm::min(min, p);
                max = glm::max(max, p);
            }
            fill(min, max, [&](Vec2 p) {
                bool inside = false;
                float nearest = 1e18f;  // squared
                for (const Edge& edge : edges) {
                    const Vec2 a = edge.a, b = edge.b;
                    // Even-odd test: each side crossed to the right of the pixel flips `inside`,
                    // so overlapping parts of an outline can become holes. The first condition
                    // also rules out horizontal sides, which keeps the division from being by
                    // zero.
                    if ((a.y > p.y) != (b.y > p.y) &&
                        p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                        inside = !inside;
                    }
                    // Only the distance may be skipped for a far side; the crossing test above has
                    // to see every side.
                    if (!edge.mayReach(p)) continue;
                    nearest = std::min(nearest, squaredDistanceToSegment(p, a, b));
                }
                // Half a pixel or more from every edge: wholly in or out, no root needed.
                if (nearest >= 0.25f) return inside ? 1.f : 0.f;
                const float d = std::sqrt(nearest);
                return cover(inside ? -d : d);
            });
            break;
        }
    }
}

// The key for the store of finished pictures. Whatever affects the result must go in, so a new
// Shape field that draw uses has to be added here, or different pictures would share one sprite.
// The counts before the name and the points keep one part from being mistaken for the next.
std::string Painter::recipe(const std::string& name) const {
    std::string bytes;
    put(bytes, width_);
    put(bytes, height_);
    put(bytes, name.size());
    bytes += name;
    for (const Shape& shape : shapes_) {
        put(bytes, shape.kind);
        put(bytes, shape.a);
        put(bytes, shape.b);
        put(bytes, shape.size);
        put(bytes, shape.width);
        put(bytes, shape.top);
        put(bytes, shape.bottom);
        put(bytes, shape.points.size());
        for (Vec2 point : shape.points) put(bytes, point);
    }
    return bytes;
}

Sprite Painter::render(std::string name) const {
    // Layers are blended in float and rounded once at the end, so many faint layers do not add up
    // rounding errors.
    std::vector<float> rgba(static_cast<std::size_t>(width_) * height_ * 4, 0.f);  // straight alpha
    for (const Shape& shape : shapes_) draw(shape, rgba);
    auto texture = std::make_shared<engine::Texture>();
    texture->width = width_;
    texture->height = height_;
    texture->name = name;
    texture->rgba.resize(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // Rounds half away from zero as std::lround does: in double, x + 0.5 is exact here.
        const double level = std::clamp(rgba[i], 0.f, 1.f) * 255;
        // A level of 0.5 becomes 127.5 and is stored as 128; the clamp keeps the result within 0
        // to 255.
        texture->rgba[i] = static_cast<std::uint8_t>(level + 0.5);
    }
    Sprite made;
    made.texture = std::move(texture);
    made.rect = {0, 0, width_, height_};
    made.name = std::move(name);
    return made;
}

Sprite Painter::sprite(std::string name) const {
    // The key is built before the name is moved into render. No lock is held while rendering, so a
    // slow picture does not hold up other threads.
    std::string key = recipe(name);
    if (std::optional<Sprite> known = finishedPictures().find(key)) return *std::move(known);
    Sprite made = render(std::move(name));
    finishedPictures().keep(std::move(key), made);
    return made;
}

std::vector<Vec2> starPoints(Vec2 centre, float outer, float inner, int points) {
    std::vector<Vec2> star;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which points up in Painter's downward y, and moves on by 180 /
        // points degrees. With 5 points the corners are 36 degrees apart, alternately on the outer
        // and inner radius, 10 in all. Zero points give an empty list, which polygon ignores.
        const float angle = std::numbers::pi_v<float> * (static_cast<float>(i) / points - 0.5f);
        const float radius = i % 2 == 0 ? outer : inner;
        star.push_back(centre + Vec2(std::cos(angle), std::sin(angle)) * radius);
    }
    return star;
}

}  // namespace shell::kit
