// The desktop window: an SDL2 window with the software renderer and a portrait canvas that is
// scaled to the window and letterboxed. Everything is drawn in canvas units (x right, y down,
// origin at the canvas's top-left corner); the display maps them to window pixels.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <glm/vec2.hpp>

#include "engine/picture/texture.h"
#include "frontend/text.h"

struct SDL_Window;
struct SDL_Renderer;

namespace frontend {

struct DisplayConfig {
    std::string title = "arcade";
    int canvasWidth = 540;
    int canvasHeight = 960;
    // The window's first size; a visible window is shrunk, keeping its shape, to fit the screen.
    int windowWidth = 540;
    int windowHeight = 960;
    bool hidden = false;
};

struct Vertex {
    glm::vec2 position{0};  // canvas units
    Rgba color;
    glm::vec2 uv{0};  // 0..1 across the texture
};

// Corners in the order top-left, top-right, bottom-right, bottom-left as the picture sees them.
using Quad = std::array<glm::vec2, 4>;

struct CanvasRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Display {
public:
    // Null with `error` set when SDL has no video driver or cannot make the window.
    static std::unique_ptr<Display> open(const DisplayConfig& config, std::string& error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    SDL_Window* window() const;
    int canvasWidth() const;
    int canvasHeight() const;
    // Window pixels per canvas unit in the current window size.
    float pixelsPerUnit() const;
    // Mouse positions (window pixels) and finger positions (fractions of the window) to
    // canvas units; points in the letterbox bars fall outside 0..canvas size.
    glm::vec2 windowToCanvas(glm::vec2 windowPixel) const;
    glm::vec2 fractionToCanvas(glm::vec2 fraction) const;
    glm::vec2 canvasToWindow(glm::vec2 canvas) const;

    // Clears the window to `bars` and the canvas to `background`.
    void beginFrame(Rgba bars, Rgba background);
    void present();
    // The window's pixels as drawn since beginFrame (call before present).
    engine::Texture readPixels() const;

    void fillQuad(const Quad& quad, Rgba color);
    void fillRect(const CanvasRect& rect, Rgba color);
    void fillRoundedRect(const CanvasRect& rect, float radius, Rgba color);
    // `source` in texture pixels; the whole texture when empty. `tint` multiplies the picture.
    void drawTexture(const std::shared_ptr<const engine::Texture>& texture, const Quad& quad,
                     engine::PixelRect source = {}, Rgba tint = {});
    // Triangles, three vertices each; textured ones take their uv from the vertices.
    void fillTriangles(std::span<const Vertex> vertices);
    void drawTriangles(const std::shared_ptr<const engine::Texture>& texture,
                       std::span<const Vertex> vertices);
    void drawLine(glm::vec2 from, glm::vec2 to, float width, Rgba color);
    // A picture made anew every frame (a rendered 3D view), copied through one reused texture.
    void drawPixels(const engine::Texture& pixels, const CanvasRect& rect);
    // Later drawing stays inside `rect` (always inside the canvas); nullopt: the whole canvas.
    void setClip(std::optional<CanvasRect> rect);

    // Frees the window's copies of textures not drawn for a while; once per frame.
    void endFrame();

private:
    struct Impl;
    explicit Display(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Lays `text` out in `box` and draws it there, sharp at the display's scale.
void drawText(Display& display, TextRenderer& renderer, std::string_view text,
              const TextStyle& style, const CanvasRect& box);

// A rectangle of canvas units as a quad, rotated by `degrees` (clockwise on screen) about
// `pivot`.
Quad quadOf(const CanvasRect& rect, float degrees = 0, glm::vec2 pivot = {0, 0});

}  // namespace frontend
