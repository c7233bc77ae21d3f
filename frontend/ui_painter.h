// Draws the App's UI canvases: rectangles, images, raw pictures and texts, in canvas order and
// sibling order, with canvas-group alpha, outlines, rotations, scales and button states.
#pragma once

#include "engine/core/app.h"
#include "engine/picture/texture.h"
#include "frontend/display.h"
#include "frontend/text.h"

namespace engine {
class Graphic;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

namespace frontend {

class UiPainter {
public:
    UiPainter(Display& display, TextRenderer& text);

    // The display's canvas is the App's screen: one canvas unit per screen pixel.
    void draw(engine::App& app);

    // A widget's rectangle on the canvas, with the rotations of it and its ancestors.
    Quad quadOf(const engine::RectTransform& rect) const;

private:
    void drawTree(engine::GameObject& object);
    void drawWidget(engine::GameObject& object);
    void drawImage(const engine::Image& image, const Quad& quad, Rgba tint);
    void drawSliced(const engine::Image& image, const engine::PixelRect& source, const Quad& quad,
                    Rgba tint);
    void drawRawImage(const engine::RawImage& image, const Quad& quad, Rgba tint);
    void drawText(const engine::Text& text, const engine::RectTransform& rect, const Quad& quad,
                  float alpha);
    void drawCaret(const engine::GameObject& object);
    Rgba tintOf(const engine::Graphic& graphic, float alpha) const;

    Display& display_;
    TextRenderer& text_;
    engine::App* app_ = nullptr;
    float screenHeight_ = 0;
    const engine::GameObject* hovered_ = nullptr;  // the button object under the pointer
    bool pressing_ = false;
};

}  // namespace frontend
