/*
 * Turns the App's widget tree into quads, triangles and lines handed to a Display. A frame starts
 * in draw, which first stores the frame's state (app, screen height, pointer and button state)
 * that the later steps read, then walks each outermost canvas parent first. Every widget's
 * rectangle becomes four canvas corners, and pictures, sliced borders, texts and the caret are all
 * placed as fractions of those corners, so scale and rotation are worked out in one place. Screen
 * rectangles have y running up while the canvas has y running down; quadOf does the flip.
 */
#include "frontend/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "frontend/colors.h"

namespace frontend {

namespace {

// The tints of a button's own graphic, as phone UI toolkits shade them by default.
constexpr float pressedShade = 0.78f;
// The shades multiply red, green and blue but leave alpha alone: a red of 0.5 becomes 0.46 under
// the pointer and 0.39 while pressed.
constexpr float hoveredShade = 0.92f;
constexpr float disabledShade = 0.78f;
constexpr float disabledAlpha = 0.5f;
// Texts are drawn at the scale class of their widget (a quarter, half, whole, double ...), so
// a popup growing from 0 to 1 lays its texts out three times, not every frame.
constexpr float smallestTextScale = 0.25f;
constexpr float largestTextScale = 4;

// A quaternion and its negative are the same turn, hence the absolute value of w. For unit
// quaternions the tolerance lets turns below roughly 0.16 degrees count as none.
bool isIdentity(const engine::Quat& rotation) {
    return std::fabs(std::fabs(rotation.w) - 1) < 1e-6f;
}

// The search starts at the object itself and climbs, so a label or icon inside a button leads to
// that button. A null object gives null.
const engine::Button* buttonOf(const engine::GameObject* object) {
    for (; object; object = object->transform().parent()
                                ? &object->transform().parent()->gameObject()
                                : nullptr) {
        if (const auto* button = object->getComponent<engine::Button>()) return button;
    }
    return nullptr;
}

// The object's own canvas does not count, because the climb starts at its parent.
bool hasCanvasAbove(const engine::GameObject& object) {
    for (const engine::Transform* at = object.transform().parent(); at; at = at->parent()) {
        if (at->gameObject().getComponent<engine::Canvas>()) return true;
    }
    return false;
}

// A point of the widget's rectangle given as fractions across (u) and down (v).
glm::vec2 pointOf(const Quad& quad, float u, float v) {
    // Only corners 0, 1 and 3 are read, so the quad has to be a parallelogram; corner 2 is
    // implied. Fractions outside 0..1 give points beyond the edges.
    return quad[0] + (quad[1] - quad[0]) * u + (quad[3] - quad[0]) * v;
}

// Keeps the corner order of its input: upper left, upper right, lower right, lower left.
Quad subQuad(const Quad& quad, float u0, float v0, float u1, float v1) {
    return {pointOf(quad, u0, v0), pointOf(quad, u1, v0), pointOf(quad, u1, v1),
            pointOf(quad, u0, v1)};
}

Quad shifted(Quad quad, glm::vec2 by) {
    for (glm::vec2& corner : quad) corner += by;
    return quad;
}

// Rounds the scale up to the next doubling step and stops at the largest: 0.3 gives 0.5, 1 gives
// 1, 1.5 gives 2 and 10 gives 4. Rounding up means a text below the cap is shrunk when placed, not
// enlarged.
float textScaleClass(float scale) {
    float step = smallestTextScale;
    while (step < scale && step < largestTextScale) step *= 2;
    return step;
}

// Brings the widget's settings into the ranges the layout relies on: sizes of at least 1, a
// largest size no smaller than the smallest, and a positive line spacing.
TextStyle styleOf(const engine::Text& text) {
    using engine::TextAnchor;
    TextStyle style;
    style.fontSize = static_cast<float>(std::max(1, text.fontSize));
    // Full alpha on purpose: the widget's opacity comes in later through the tint in drawText, so
    // a fading text keeps the same style.
    style.color = rgbaOf(text.color, 1);
    style.richText = text.supportRichText;
    style.bestFit = text.resizeTextForBestFit;
    style.minSize = static_cast<float>(std::max(1, text.resizeTextMinSize));
    style.maxSize = std::max(style.minSize, static_cast<float>(text.resizeTextMaxSize));
    style.lineSpacing = text.lineSpacing > 0 ? text.lineSpacing : 1;
    // A font named bold is bold too, as a bold font file would draw.
    style.bold = text.isBold() || text.font.find("Bold") != std::string::npos ||
                 text.font.find("bold") != std::string::npos;
    style.italic = text.isItalic();
    // The anchors run row by row from the upper left.
    const int anchor = static_cast<int>(text.alignment);
    constexpr HAlign across[] = {HAlign::Left, HAlign::Center, HAlign::Right};
    constexpr VAlign down[] = {VAlign::Top, VAlign::Middle, VAlign::Bottom};
    // Column is the remainder and row the quotient by three: anchor 5 gives Right and Middle.
    // Values must lie in 0..8, or the tables are read out of bounds.
    style.hAlign = across[anchor % 3];
    style.vAlign = down[anchor / 3];
    return style;
}

}  // namespace

UiPainter::UiPainter(Display& display, TextRenderer& text) : display_(display), text_(text) {}

// The members set here have to be in place before the first drawTree: quadOf needs the screen
// height, tintOf the hovered button and the pressed state, drawCaret the app.
void UiPainter::draw(engine::App& app) {
    app_ = &app;
    screenHeight_ = static_cast<float>(app.screenHeight());
    engine::Input& input = engine::input(app);
    pressing_ = input.getMouseButton(0);
    // Cleared every frame, since the pointer may have left the button or the object may be gone.
    // Without a UiEvents extension nothing counts as hovered.
    hovered_ = nullptr;
    const engine::UiEvents* events = app.findExtension<engine::UiEvents>();
    if (const engine::Button* button =
            events ? buttonOf(events->topMost(input.mousePosition())) : nullptr) {
        hovered_ = &button->gameObject();
    }
    std::vector<engine::Canvas*> canvases = app.findComponents<engine::Canvas>();
    // A nested canvas is dropped from the list because the walk from the canvas above it reaches
    // it as an ordinary child; keeping it would draw it twice.
    std::erase_if(canvases, [](const engine::Canvas* canvas) {
        return !canvas->isActiveAndEnabled() || hasCanvasAbove(canvas->gameObject());
    });
    // Higher orders are drawn later and so lie on top. The stable sort leaves canvases of equal
    // order in the sequence findComponents gave.
    std::stable_sort(canvases.begin(), canvases.end(), [](const auto* a, const auto* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    for (engine::Canvas* canvas : canvases) drawTree(canvas->gameObject());
}

// A parent is drawn before its children, so children cover it and later siblings cover earlier
// ones. An inactive object cuts off its whole subtree.
void UiPainter::drawTree(engine::GameObject& object) {
    if (!object.activeInHierarchy()) return;
    drawWidget(object);
    for (engine::Transform* child : object.transform().children()) drawTree(child->gameObject());
}

Quad UiPainter::quadOf(const engine::RectTransform& rect) const {
    const engine::ScreenRect area = rect.screenRect();
    // Screen corners (y up), then each rotation on the way to the canvas about its own pivot.
    Quad quad{glm::vec2{area.min.x, area.max.y}, glm::vec2{area.max.x, area.max.y},
              glm::vec2{area.max.x, area.min.y}, glm::vec2{area.min.x, area.min.y}};
    // Runs from the widget outward. Each pivot is taken from the unturned screen rectangle, which
    // works because inner turns are applied first and every outer turn then carries their result
    // along. Reversing the order would turn inner widgets about points that had already moved.
    for (const engine::Transform* at = &rect.transform(); at; at = at->parent()) {
        const engine::Quat rotation = at->localRotation();
        if (isIdentity(rotation)) continue;
        const auto* turning = at->gameObject().getComponent<engine::RectTransform>();
        // Canvases and plain transforms add no turn of their own, but the climb continues past
        // them.
        if (!turning || at->gameObject().getComponent<engine::Canvas>()) continue;
        const engine::ScreenRect around = turning->screenRect();
        // With a left edge at 100, a width of 200 and a pivot of 0.5, the turn is about x = 200.
        const glm::vec2 pivot = around.min + turning->pivot * around.size();
        for (glm::vec2& corner : quad) {
            const engine::Vec3 turned = rotation * engine::Vec3(corner - pivot, 0);
            corner = pivot + glm::vec2(turned.x, turned.y);
        }
    }
    // The flip comes last because the rotations above are made for y running up. On a screen 600
    // high, y = 100 becomes 500.
    for (glm::vec2& corner : quad) corner.y = screenHeight_ - corner.y;
    return quad;
}

// Shading applies to graphics on the button's own object; a label on a child object keeps its
// colour. Being disabled wins over hover and press, and also halves the alpha: 0.8 becomes 0.4.
Rgba UiPainter::tintOf(const engine::Graphic& graphic, float alpha) const {
    engine::Color color = graphic.color;
    if (const auto* button = graphic.gameObject().getComponent<engine::Button>()) {
        float shade = 1;
        if (!button->isInteractable()) {
            shade = disabledShade;
            alpha *= disabledAlpha;
        } else if (hovered_ == &graphic.gameObject()) {
            shade = pressing_ ? pressedShade : hoveredShade;
        }
        color = {color.r * shade, color.g * shade, color.b * shade, color.a};
    }
    return rgbaOf(color, alpha);
}

// Objects without a RectTransform draw nothing themselves, though drawTree still visits their
// children.
void UiPainter::drawWidget(engine::GameObject& object) {
    const auto* rect = object.getComponent<engine::RectTransform>();
    if (!rect) return;
    const auto* outline = object.getComponent<engine::Outline>();
    // The corners are worked out once, at the first graphic that is really visible, and shared by
    // the rest. Hidden widgets thus skip the climb through their ancestors.
    bool quadMade = false;
    Quad quad;
    for (const engine::Graphic* graphic : object.getComponents<engine::Graphic>()) {
        if (!graphic->enabled()) continue;
        const float alpha = engine::effectiveAlpha(*graphic);
        if (alpha <= 0) continue;
        if (!quadMade) {
            quad = quadOf(*rect);
            quadMade = true;
        }
        // Texts leave the loop before the outline step because drawText makes outline copies in
        // the shape of the letters rather than of the rectangle.
        if (const auto* text = dynamic_cast<const engine::Text*>(graphic)) {
            drawText(*text, *rect, quad, alpha);
            continue;
        }
        if (outline && outline->enabled()) {
            // Four copies, one per diagonal, under the widget: the outline effect's look.
            const Rgba edge = rgbaOf(outline->effectColor, outline->effectColor.a * alpha);
            // The effect's y runs up and the canvas y down, hence the minus. A distance of (1, -1)
            // gives d = (1, 1), and the loop adds the other three diagonals.
            const glm::vec2 d{outline->effectDistance.x, -outline->effectDistance.y};
            for (glm::vec2 offset : {d, -d, glm::vec2(d.x, -d.y), glm::vec2(-d.x, d.y)}) {
                display_.fillQuad(shifted(quad, offset), edge);
            }
        }
        const Rgba tint = tintOf(*graphic, alpha);
        if (const auto* image = dynamic_cast<const engine::Image*>(graphic)) {
            drawImage(*image, quad, tint);
        } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(graphic)) {
            drawRawImage(*raw, quad, tint);
        }
    }
    drawCaret(object);
}

void UiPainter::drawImage(const engine::Image& image, const Quad& quad, Rgba tint) {
    const engine::Sprite& sprite = image.sprite;
    const bool pictured = sprite.texture && !sprite.texture->empty();
    engine::PixelRect source = sprite.rect;
    // A sprite without a usable rectangle stands for its whole texture.
    if (pictured && (source.width <= 0 || source.height <= 0)) {
        source = {0, 0, sprite.texture->width, sprite.texture->height};
    }
    // A fully filled image keeps its plain or sliced form. A partly filled one goes through the
    // polygon below, which stretches the picture evenly and leaves the borders out of account.
    if (image.fillAmount >= 1) {
        if (pictured && image.isSliced()) {
            drawSliced(image, source, quad, tint);
        } else if (pictured) {
            display_.drawTexture(sprite.texture, quad, source, tint);
        } else {
            display_.fillQuad(quad, tint);
        }
        return;
    }
    const std::vector<engine::Vec2> fan = engine::fillPolygon(image);
    if (fan.size() < 3) return;
    // The fractions run up from the bottom edge; the quad's v and the texture's rows run down.
    auto vertexAt = [&](engine::Vec2 f) {
        Vertex vertex{pointOf(quad, f.x, 1 - f.y), tint, {0, 0}};
        if (pictured) {
            // With a source starting at pixel 32, 64 wide, in a texture 128 wide, a fraction of
            // 0.5 gives (32 + 32) / 128 = 0.5.
            vertex.uv = {(source.x + f.x * source.width) / sprite.texture->width,
                         (source.y + (1 - f.y) * source.height) / sprite.texture->height};
        }
        return vertex;
    };
    std::vector<Vertex> triangles;
    // All triangles share the polygon's first point, so five points give three triangles. This
    // covers the shape properly only if every part of it can be seen from that point.
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
        triangles.insert(triangles.end(),
                         {vertexAt(fan[0]), vertexAt(fan[i]), vertexAt(fan[i + 1])});
    }
    if (pictured) {
        display_.drawTriangles(sprite.texture, triangles);
    } else {
        display_.fillTriangles(triangles);
    }
}

void UiPainter::drawSliced(const engine::Image& image, const engine::PixelRect& source,
                           const Quad& quad, Rgba tint) {
    // Borders are sprite pixels, one per canvas unit at the widget's own scale; where the
    // widget is smaller than two borders they shrink alike.
    const glm::vec2 across = quad[1] - quad[0], down = quad[3] - quad[0];
    // Measured along the edges, so the lengths hold for a rotated widget too.
    const glm::vec2 size{std::hypot(across.x, across.y), std::hypot(down.x, down.y)};
    if (size.x <= 0 || size.y <= 0) return;
    // The RectTransform is not checked here because drawWidget has already returned for objects
    // without one.
    const engine::Vec2 own = image.gameObject().getComponent<engine::RectTransform>()->size();
    const glm::vec2 scale{own.x > 0 ? size.x / own.x : 1, own.y > 0 ? size.y / own.y : 1};
    const float left = image.borderLeft * scale.x, right = image.borderRight * scale.x;
    const float top = image.borderTop * scale.y, bottom = image.borderBottom * scale.y;
    // With a width of 100 and two borders of 80 the factor is 100 / 160 = 0.625, so each border
    // takes 50 and the middle column vanishes. The tiny floor avoids a division by zero when there
    // are no borders.
    const float shrinkX = std::min(1.f, size.x / std::max(1e-3f, left + right));
    const float shrinkY = std::min(1.f, size.y / std::max(1e-3f, top + bottom));
    const float u[4] = {0, left * shrinkX / size.x, 1 - right * shrinkX / size.x, 1};
    const float v[4] = {0, top * shrinkY / size.y, 1 - bottom * shrinkY / size.y, 1};
    // The cuts in the source stay in unscaled sprite pixels: a source 48 wide with borders of 16
    // is cut at 0, 16, 32 and 48. Only the places on the widget scale and shrink.
    const int px[4] = {0, static_cast<int>(image.borderLeft),
                       source.width - static_cast<int>(image.borderRight), source.width};
    const int py[4] = {0, static_cast<int>(image.borderTop),
                       source.height - static_cast<int>(image.borderBottom), source.height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const engine::PixelRect piece{source.x + px[column], source.y + py[row],
                                          px[column + 1] - px[column], py[row + 1] - py[row]};
            // A zero border or a middle squeezed away leaves pieces with no area, which are passed
            // over.
            if (piece.width <= 0 || piece.height <= 0 || u[column + 1] <= u[column] ||
                v[row + 1] <= v[row]) {
                continue;
            }
            display_.drawTexture(image.sprite.texture,
                                 subQuad(quad, u[column], v[row], u[column + 1], v[row + 1]), piece,
                                 tint);
        }
    }
}

void UiPainter::drawRawImage(const engine::RawImage& image, const Quad& quad, Rgba tint) {
    if (image.texture && !image.texture->empty()) {
        display_.drawTexture(image.texture, quad, {}, tint);
    } else {
        display_.fillQuad(quad, tint);  // no picture yet: the widget's colour, as phones show it
    }
}

void UiPainter::drawText(const engine::Text& text, const engine::RectTransform& rect,
                         const Quad& quad, float alpha) {
    if (text.text.empty()) return;
    const engine::Vec2 size = rect.size();
    if (size.x <= 0 || size.y <= 0) return;
    const glm::vec2 across = quad[1] - quad[0];
    // The quad's width over the widget's own width: 100 canvas units for a widget 200 wide is a
    // scale of 0.5.
    const float scale = std::hypot(across.x, across.y) / size.x;
    if (scale <= 0) return;
    const float pixels = display_.pixelsPerUnit() * textScaleClass(scale);
    auto place = [&](const TextStyle& style, glm::vec2 offset, Rgba tint) {
        // The layout uses the widget's unscaled size, so line breaks stay put while the widget
        // grows or turns. Only the pixel density follows the scale class, and subQuad carries the
        // result onto the real corners.
        const TextImage image = text_.render(text.text, style, size.x, size.y, pixels);
        if (!image.texture) return;
        const Quad at =
            subQuad(quad, image.x / size.x, image.y / size.y, (image.x + image.width) / size.x,
                    (image.y + image.height) / size.y);
        display_.drawTexture(image.texture, shifted(at, offset), {}, tint);
    };
    const TextStyle style = styleOf(text);
    const auto* outline = text.gameObject().getComponent<engine::Outline>();
    if (outline && outline->enabled()) {
        TextStyle edgeStyle = style;
        edgeStyle.color = rgbaOf(outline->effectColor, 1);
        // The colour is already in the rendered letters, so the tint is white and carries only the
        // opacity.
        const Rgba edgeTint{255, 255, 255, colorByte(outline->effectColor.a * alpha)};
        const glm::vec2 d =
            glm::vec2{outline->effectDistance.x, -outline->effectDistance.y} * scale;
        for (glm::vec2 offset : {d, -d, glm::vec2(d.x, -d.y), glm::vec2(-d.x, d.y)}) {
            place(edgeStyle, offset, edgeTint);
        }
    }
    // Drawn after the outline copies so that the letters lie over them.
    place(style, {0, 0}, {255, 255, 255, colorByte(alpha)});
}

void UiPainter::drawCaret(const engine::GameObject& object) {
    const auto* field = object.getComponent<engine::InputField>();
    // At 1.2 seconds the count is 2 and the caret shows; at 1.7 it is 3 and the method returns.
    if (!field || !field->isFocused() || !field->textComponent) return;
    // Blinks twice a second on real time, so it blinks in a paused game too.
    if (static_cast<long>(app_->time().unscaledTime() * 2) % 2 == 1) return;
    const engine::Text& shown = *field->textComponent;
    const auto* rect = shown.gameObject().getComponent<engine::RectTransform>();
    if (!rect || !shown.gameObject().activeInHierarchy()) return;
    const engine::Vec2 size = rect->size();
    if (size.x <= 0 || size.y <= 0) return;
    const Quad quad = quadOf(*rect);
    const TextImage laid = text_.measure(field->text.empty() ? std::string() : shown.text,
                                         styleOf(shown), size.x, size.y, display_.pixelsPerUnit());
    // The caret stands at the right end of the laid-out text: x = 10 and width 90 in a box 200
    // wide give 0.5. An empty field has nothing to measure, so the caret goes to the middle.
    const float u = field->text.empty() ? 0.5f : (laid.x + laid.width) / size.x;
    // Half the caret's height as a fraction of the box: a font size of 20 in a box 40 high gives
    // 0.3, so it runs from 0.2 to 0.8. The cap keeps it inside the box.
    const float half = std::min(0.5f, shown.fontSize * 0.6f / size.y);
    // Canvas units: two window pixels at the usual window, thick enough to find at a glance.
    constexpr float caretWidth = 4;
    display_.drawLine(pointOf(quad, u, 0.5f - half), pointOf(quad, u, 0.5f + half), caretWidth,
                      rgbaOf(shown.color));
}

}  // namespace frontend
