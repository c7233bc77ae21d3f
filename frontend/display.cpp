/*
 * Draws shapes, pictures and text given in canvas units into an SDL window, scaling the canvas to
 * fit and centring it between bars. beginFrame measures the window and sets the mapping and clip
 * that the drawing calls after it use; present shows the result and endFrame ages the caches.
 * Pictures are uploaded on first use and found again by address, while generated rounded shapes
 * are found by size and radius. Quads that are plain rectangles go through SDL's copy and fill
 * calls, and the rest become triangles.
 */
#include "frontend/display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/common.hpp>
#include <unordered_map>
#include <vector>

namespace frontend {

namespace {

// A window copy of a texture is freed after this many frames without a draw.
constexpr std::uint64_t keepFrames = 120;
constexpr float epsilon = 0.01f;
constexpr float pi = 3.14159265f;

SDL_Color sdlColor(Rgba color) {
    return {color.r, color.g, color.b, color.a};
}

bool near(float a, float b) {
    return std::fabs(a - b) < epsilon;
}

// A rectangle whose edges are perpendicular and which is not mirrored: SDL can draw it with
// its own (smoothly scaling) copy instead of triangles.
struct Rectangle {
    SDL_FRect rect;
    double degrees;
};

// Expects the corners clockwise from the top left, with y pointing down. The dot product is
// compared with width times height, so the tolerance is a cosine of 0.01 at any size. The result
// is the rectangle before turning, placed about the quad's centre, and its clockwise angle, which
// is how SDL's rotating copy wants it.
std::optional<Rectangle> rectangleOf(const Quad& quad) {
    const glm::vec2 across = quad[1] - quad[0];
    const glm::vec2 down = quad[3] - quad[0];
    const glm::vec2 diagonal = quad[2] - quad[0];
    const float width = std::hypot(across.x, across.y);
    const float height = std::hypot(down.x, down.y);
    if (width < epsilon || height < epsilon) return std::nullopt;
    const bool perpendicular =
        std::fabs(across.x * down.x + across.y * down.y) < epsilon * width * height;
    // Two square edges are not enough: the third corner must also lie where they put it, or the
    // shape is no rectangle.
    const bool closed = near(diagonal.x, across.x + down.x) && near(diagonal.y, across.y + down.y);
    // The cross product turns negative when the corners run the other way: (0,0), (10,0), (10,5),
    // (0,5) gives 50, and its left-right mirror image gives -50.
    const bool mirrored = across.x * down.y - across.y * down.x < 0;
    if (!perpendicular || !closed || mirrored) return std::nullopt;
    const glm::vec2 centre = quad[0] + diagonal * 0.5f;
    return Rectangle{{centre.x - width / 2, centre.y - height / 2, width, height},
                     std::atan2(across.y, across.x) * 180.0 / pi};
}

std::shared_ptr<const engine::Texture> roundedPicture(int width, int height, float radius) {
    auto picture = std::make_shared<engine::Texture>();
    picture->width = width;
    picture->height = height;
    // All four channels start at 255 and only alpha is lowered below, so the picture stays white
    // and a tint gives it its exact colour.
    picture->rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Measured from the pixel's centre to the nearest corner circle's centre, and 0 along
            // the straight stretch between corners. With size 20 and radius 4, pixel (0,0) has dx
            // and dy 3.5, lies 0.95 outside the arc and gets alpha 0; pixel (1,1) has 2.5 and 2.5,
            // lies 0.46 inside and gets 245.
            const float dx = std::max({0.f, radius - x - 0.5f, x + 0.5f - (width - radius)});
            const float dy = std::max({0.f, radius - y - 0.5f, y + 0.5f - (height - radius)});
            const float outside = std::hypot(dx, dy) - radius;  // pixels beyond the edge
            picture->rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::clamp(0.5f - outside, 0.f, 1.f) * 255);
        }
    }
    return picture;
}

}  // namespace

struct Display::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int canvasWidth = 0, canvasHeight = 0;
    float scale = 1;
    glm::vec2 offset{0};  // window pixels of the canvas's top-left corner
    glm::vec2 windowPointsToPixels{1};
    std::optional<CanvasRect> clip;
    std::uint64_t frame = 0;

    // The weak pointer does not keep the picture alive; it tells whether the picture uploaded from
    // this address still exists. The SDL texture is a plain pointer and must be destroyed before
    // its entry is dropped.
    struct Copy {
        std::weak_ptr<const engine::Texture> source;
        SDL_Texture* texture;
        std::uint64_t lastUsed;
    };
    std::unordered_map<const engine::Texture*, Copy> copies;
    SDL_Texture* stream = nullptr;
    int streamWidth = 0, streamHeight = 0;
    struct Shape {
        std::shared_ptr<const engine::Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<std::uint64_t, Shape> roundedShapes;  // by pixel size and radius

    // Textures go before their renderer, which would free them itself, and the renderer before its
    // window. Pointers still null after a failed open are skipped.
    ~Impl() {
        for (auto& entry : copies) SDL_DestroyTexture(entry.second.texture);
        if (stream) SDL_DestroyTexture(stream);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Takes the smaller of the two ratios so the whole canvas fits, and halves what is left over
    // into the offset. A 1080x1920 canvas in 540x1200 pixels gets min(0.5, 0.625) = 0.5 and offset
    // (0, 120). Window points and pixels differ on high-density screens, hence the separate ratio
    // between them.
    void measureWindow() {
        int pixelsWide = 0, pixelsHigh = 0, pointsWide = 0, pointsHigh = 0;
        SDL_GetRendererOutputSize(renderer, &pixelsWide, &pixelsHigh);
        SDL_GetWindowSize(window, &pointsWide, &pointsHigh);
        scale = std::min(pixelsWide / static_cast<float>(canvasWidth),
                         pixelsHigh / static_cast<float>(canvasHeight));
        if (scale <= 0) scale = 1;
        offset = {(pixelsWide - canvasWidth * scale) / 2, (pixelsHigh - canvasHeight * scale) / 2};
        windowPointsToPixels = {pointsWide > 0 ? pixelsWide / static_cast<float>(pointsWide) : 1,
                                pointsHigh > 0 ? pixelsHigh / static_cast<float>(pointsHigh) : 1};
    }

    glm::vec2 toPixels(glm::vec2 canvas) const { return offset + canvas * scale; }

    // Edges on whole pixels: the renderer truncates position and size apart, which would
    // open one-pixel seams between pieces that meet (the slices of a rounded panel).
    SDL_FRect toPixels(const SDL_FRect& rect) const {
        // Both corners are rounded, and the size is taken from the rounded ones. At scale 0.5 and
        // no offset, the spans 0..3 and 3..6 share the edge 1.5, which rounds alike for both, so
        // they still meet.
        const glm::vec2 corner = glm::round(toPixels(glm::vec2{rect.x, rect.y}));
        const glm::vec2 end = glm::round(toPixels(glm::vec2{rect.x + rect.w, rect.y + rect.h}));
        return {corner.x, corner.y, end.x - corner.x, end.y - corner.y};
    }

    // Without a clip the canvas itself is the limit, which keeps drawing off the bars.
    void applyClip() {
        CanvasRect area{0, 0, static_cast<float>(canvasWidth), static_cast<float>(canvasHeight)};
        if (clip) {
            // The far edges are worked out before x and y move, while the area still starts at 0.
            // A clip at x -10 and 50 wide ends at 40, so it becomes x 0, width 40; one wholly
            // outside ends with width or height 0.
            const float right = std::min(area.width, clip->x + clip->width);
            const float bottom = std::min(area.height, clip->y + clip->height);
            area.x = std::max(0.f, clip->x);
            area.y = std::max(0.f, clip->y);
            area.width = std::max(0.f, right - area.x);
            area.height = std::max(0.f, bottom - area.y);
        }
        const glm::vec2 corner = toPixels(glm::vec2{area.x, area.y});
        const glm::vec2 end = toPixels(glm::vec2{area.x + area.width, area.y + area.height});
        const SDL_Rect pixels{static_cast<int>(std::lround(corner.x)),
                              static_cast<int>(std::lround(corner.y)),
                              static_cast<int>(std::lround(end.x) - std::lround(corner.x)),
                              static_cast<int>(std::lround(end.y) - std::lround(corner.y))};
        SDL_RenderSetClipRect(renderer, &pixels);
    }

    // Returns the window's copy of a picture, uploading it on first use, or null for an empty
    // picture, a wrong byte count or a failed upload texture. A copy is not refreshed while its
    // picture lives, so changing pixels belong in drawPixels. The returned texture stays owned by
    // the cache.
    SDL_Texture* copyOf(const std::shared_ptr<const engine::Texture>& texture) {
        if (!texture || texture->empty()) return nullptr;
        const engine::Texture* key = texture.get();
        if (auto found = copies.find(key); found != copies.end()) {
            if (!found->second.source.expired()) {
                found->second.lastUsed = frame;
                return found->second.texture;
            }
            SDL_DestroyTexture(found->second.texture);  // the address now holds another picture
            copies.erase(found);
        }
        const std::size_t bytes = static_cast<std::size_t>(texture->width) * texture->height * 4;
        // SDL_UpdateTexture trusts the size it is told, so a shorter buffer would be read past its
        // end.
        if (texture->rgba.size() != bytes) return nullptr;
        SDL_Texture* made =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              texture->width, texture->height);
        if (!made) return nullptr;
        SDL_UpdateTexture(made, nullptr, texture->rgba.data(), texture->width * 4);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
        copies.emplace(key, Copy{texture, made, frame});
        return made;
    }

    // Draws whole triangles only: of 7 vertices the last is ignored. Positions are not rounded to
    // pixels here, unlike rectangles. A null texture gives plain vertex colours.
    void geometry(SDL_Texture* texture, std::span<const Vertex> vertices) {
        std::vector<SDL_Vertex> converted;
        converted.reserve(vertices.size() - vertices.size() % 3);
        for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
            for (std::size_t k = i; k < i + 3; ++k) {
                const glm::vec2 pixel = toPixels(vertices[k].position);
                converted.push_back({{pixel.x, pixel.y},
                                     sdlColor(vertices[k].color),
                                     {vertices[k].uv.x, vertices[k].uv.y}});
            }
        }
        if (converted.empty()) return;
        SDL_RenderGeometry(renderer, texture, converted.data(), static_cast<int>(converted.size()),
                           nullptr, 0);
    }
};

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Display::~Display() = default;

std::unique_ptr<Display> Display::open(const DisplayConfig& config, std::string& error) {
    // A click that focuses the window is a click too, as a tap on a phone is.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The software renderer's picture goes to the window as it is (XShm on X11): SDL would
    // otherwise copy it through an OpenGL texture, which on these machines is Mesa's own
    // software rasteriser doing the work a second time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    // Made only once video is up, because its destructor shuts video down again; the failure
    // returns below clean up through it.
    auto impl = std::make_unique<Impl>();
    impl->canvasWidth = std::max(1, config.canvasWidth);
    impl->canvasHeight = std::max(1, config.canvasHeight);
    int width = std::max(1, config.windowWidth);
    int height = std::max(1, config.windowHeight);
    // The offscreen driver's screen is made up: only a real one limits the window.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool realScreen = !driver || std::string_view(driver) != "offscreen";
    SDL_Rect usable;
    if (!config.hidden && realScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        usable.w > 0 && usable.h > 0) {
        // One factor for both sides keeps the window's proportions, and the 1 keeps it from
        // growing. A 1080x1920 window on 1920x1040 usable gets 0.92 * 1040 / 1920, about 0.498,
        // and opens at 538x956.
        const float shrink = std::min({1.f, usable.w * 0.95f / width, usable.h * 0.92f / height});
        width = static_cast<int>(width * shrink);
        height = static_cast<int>(height * shrink);
    }
    const Uint32 flags =
        SDL_WINDOW_RESIZABLE | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The software renderer on every machine: these machines have no GPU, and it makes every
    // run draw the same pixels.
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
        return nullptr;
    }
    // SDL's fills ignore alpha by default; this lets translucent rectangles blend.
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    impl->measureWindow();
    return std::unique_ptr<Display>(new Display(std::move(impl)));
}

SDL_Window* Display::window() const {
    return impl_->window;
}
int Display::canvasWidth() const {
    return impl_->canvasWidth;
}
int Display::canvasHeight() const {
    return impl_->canvasHeight;
}
float Display::pixelsPerUnit() const {
    return impl_->scale;
}

// Undoes canvasToWindow, turning window points into pixels before taking off the offset. With
// scale 0.5, offset (0, 120) and equal points and pixels, (50, 220) becomes (100, 200). A point on
// the bars falls outside the canvas range.
glm::vec2 Display::windowToCanvas(glm::vec2 windowPixel) const {
    return (windowPixel * impl_->windowPointsToPixels - impl_->offset) / impl_->scale;
}

glm::vec2 Display::canvasToWindow(glm::vec2 canvas) const {
    return impl_->toPixels(canvas) / impl_->windowPointsToPixels;
}

// The fraction is of the renderer's whole output, bars included, so (0.5, 0.5) is the canvas
// centre but (0, 0) may lie outside the canvas.
glm::vec2 Display::fractionToCanvas(glm::vec2 fraction) const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &width, &height);
    return (fraction * glm::vec2(width, height) - impl_->offset) / impl_->scale;
}

// Measures anew each frame to follow resizing, and drops a clip left from the last one. The bars
// are cleared over the whole window and the background is then filled over the canvas, both with
// alpha forced to 255.
void Display::beginFrame(Rgba bars, Rgba background) {
    impl_->measureWindow();
    SDL_RenderSetClipRect(impl_->renderer, nullptr);
    SDL_SetRenderDrawColor(impl_->renderer, bars.r, bars.g, bars.b, 255);
    SDL_RenderClear(impl_->renderer);
    impl_->clip.reset();
    impl_->applyClip();
    fillRect(
        {0, 0, static_cast<float>(impl_->canvasWidth), static_cast<float>(impl_->canvasHeight)},
        {background.r, background.g, background.b, 255});
}

void Display::present() {
    SDL_RenderPresent(impl_->renderer);
}

// Reads the whole window, bars included, at its pixel size; call it before present. A failed read
// returns an empty texture, and the clip is put back either way.
engine::Texture Display::readPixels() const {
    engine::Texture shot;
    SDL_GetRendererOutputSize(impl_->renderer, &shot.width, &shot.height);
    shot.rgba.resize(static_cast<std::size_t>(shot.width) * shot.height * 4);
    SDL_RenderSetClipRect(impl_->renderer, nullptr);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot.rgba.data(),
                             shot.width * 4) != 0) {
        shot = {};
    }
    impl_->applyClip();
    return shot;
}

void Display::fillRect(const CanvasRect& rect, Rgba color) {
    if (color.a == 0 || rect.width <= 0 || rect.height <= 0) return;
    SDL_SetRenderDrawColor(impl_->renderer, color.r, color.g, color.b, color.a);
    const SDL_FRect pixels = impl_->toPixels(SDL_FRect{rect.x, rect.y, rect.width, rect.height});
    SDL_RenderFillRectF(impl_->renderer, &pixels);
}

void Display::fillRoundedRect(const CanvasRect& rect, float radius, Rgba color) {
    radius = std::min({radius, rect.width / 2, rect.height / 2});
    const int width = static_cast<int>(std::lround(rect.width * impl_->scale));
    const int height = static_cast<int>(std::lround(rect.height * impl_->scale));
    if (radius <= 0 || width <= 0 || height <= 0) {
        fillRect(rect, color);
        return;
    }
    // A white picture at the window's pixel size with smoothed corners, tinted when drawn.
    const float pixelRadius = radius * impl_->scale;
    // Packs width, height and the radius in quarter pixels into one number, 20 bits apart. Radii
    // of 12.2 and 12.3 pixels both round to 49 quarters and share a picture; a resized window
    // changes the sizes and makes new ones.
    const std::uint64_t key = (static_cast<std::uint64_t>(width) << 40) |
                              (static_cast<std::uint64_t>(height) << 20) |
                              static_cast<std::uint64_t>(std::lround(pixelRadius * 4));
    auto& shape = impl_->roundedShapes[key];
    if (!shape.texture) shape.texture = roundedPicture(width, height, pixelRadius);
    shape.lastUsed = impl_->frame;
    drawTexture(shape.texture, quadOf(rect), {}, color);
}

void Display::fillQuad(const Quad& quad, Rgba color) {
    if (color.a == 0) return;
    // The angle is brought into 0 to 360 first, so -90 becomes 270 and counts as turned. Only
    // upright quads can use fillRect, which cannot rotate; the others are split along the diagonal
    // from corner 0 to corner 2.
    if (auto rectangle = rectangleOf(quad);
        rectangle && near(std::fmod(rectangle->degrees + 360, 360), 0)) {
        fillRect({rectangle->rect.x, rectangle->rect.y, rectangle->rect.w, rectangle->rect.h},
                 color);
        return;
    }
    const Vertex corners[4] = {
        {quad[0], color}, {quad[1], color}, {quad[2], color}, {quad[3], color}};
    const Vertex triangles[6] = {corners[0], corners[1], corners[2],
                                 corners[0], corners[2], corners[3]};
    impl_->geometry(nullptr, triangles);
}

void Display::drawTexture(const std::shared_ptr<const engine::Texture>& texture, const Quad& quad,
                          engine::PixelRect source, Rgba tint) {
    if (tint.a == 0) return;
    SDL_Texture* copy = impl_->copyOf(texture);
    if (!copy) return;
    // A source without area stands for the whole picture.
    if (source.width <= 0 || source.height <= 0) source = {0, 0, texture->width, texture->height};
    if (auto rectangle = rectangleOf(quad)) {
        SDL_SetTextureColorMod(copy, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(copy, tint.a);
        const SDL_Rect from{source.x, source.y, source.width, source.height};
        const SDL_FRect to = impl_->toPixels(rectangle->rect);
        if (near(std::fmod(rectangle->degrees + 360, 360), 0)) {
            SDL_RenderCopyF(impl_->renderer, copy, &from, &to);
        } else {
            // The null centre makes SDL turn the rectangle about its middle, matching the centre
            // rectangleOf placed it on.
            SDL_RenderCopyExF(impl_->renderer, copy, &from, &to, rectangle->degrees, nullptr,
                              SDL_FLIP_NONE);
        }
        SDL_SetTextureColorMod(copy, 255, 255, 255);
        SDL_SetTextureAlphaMod(copy, 255);
        return;
    }
    // Skewed and mirrored quads end up here, where each corner carries its own texture position
    // and so keeps the flip. A source at x 64, 64 wide, in a picture 256 wide runs from 0.25 to
    // 0.5.
    const float u0 = source.x / static_cast<float>(texture->width);
    const float v0 = source.y / static_cast<float>(texture->height);
    const float u1 = (source.x + source.width) / static_cast<float>(texture->width);
    const float v1 = (source.y + source.height) / static_cast<float>(texture->height);
    const Vertex corners[4] = {{quad[0], tint, {u0, v0}},
                               {quad[1], tint, {u1, v0}},
                               {quad[2], tint, {u1, v1}},
                               {quad[3], tint, {u0, v1}}};
    const Vertex triangles[6] = {corners[0], corners[1], corners[2],
                                 corners[0], corners[2], corners[3]};
    impl_->geometry(copy, triangles);
}

void Display::fillTriangles(std::span<const Vertex> vertices) {
    impl_->geometry(nullptr, vertices);
}

void Display::drawTriangles(const std::shared_ptr<const engine::Texture>& texture,
                            std::span<const Vertex> vertices) {
    if (SDL_Texture* copy = impl_->copyOf(texture)) impl_->geometry(copy, vertices);
}

void Display::drawLine(glm::vec2 from, glm::vec2 to, float width, Rgba color) {
    const glm::vec2 along = to - from;
    const float length = std::hypot(along.x, along.y);
    if (length < epsilon || width <= 0) return;
    // A vector square to the line and half its width long: (0,0) to (10,0) at width 4 gives (0,
    // 2). The corner order below counts as mirrored in rectangleOf, so even level lines are drawn
    // as triangles and are not snapped to pixels.
    const glm::vec2 side = glm::vec2(-along.y, along.x) * (width / 2 / length);
    fillQuad({from + side, to + side, to - side, from - side}, color);
}

// For pictures that change from frame to frame: one streaming texture is refilled on each call and
// remade only when the size changes. Blending is off, so the pixels replace what lies under them
// whatever their alpha.
void Display::drawPixels(const engine::Texture& pixels, const CanvasRect& rect) {
    if (pixels.empty() ||
        pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
        return;
    }
    if (!impl_->stream || impl_->streamWidth != pixels.width ||
        impl_->streamHeight != pixels.height) {
        if (impl_->stream) SDL_DestroyTexture(impl_->stream);
        impl_->stream = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STREAMING, pixels.width, pixels.height);
        impl_->streamWidth = pixels.width;
        impl_->streamHeight = pixels.height;
        if (!impl_->stream) return;
        SDL_SetTextureBlendMode(impl_->stream, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(impl_->stream, nullptr, pixels.rgba.data(), pixels.width * 4);
    const SDL_FRect to = impl_->toPixels(SDL_FRect{rect.x, rect.y, rect.width, rect.height});
    SDL_RenderCopyF(impl_->renderer, impl_->stream, nullptr, &to);
}

// The clip is in canvas units and holds until the next setClip or beginFrame; an empty optional
// opens the whole canvas again.
void Display::setClip(std::optional<CanvasRect> rect) {
    impl_->clip = rect;
    impl_->applyClip();
}

// The counter moves first, then entries idle for more than 120 frames go: one last used in frame
// 10 survives at 130 and is freed at 131.
void Display::endFrame() {
    ++impl_->frame;
    std::erase_if(impl_->roundedShapes, [&](const auto& entry) {
        return impl_->frame - entry.second.lastUsed > keepFrames;
    });
    std::erase_if(impl_->copies, [&](auto& entry) {
        if (impl_->frame - entry.second.lastUsed <= keepFrames) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

// The text is rendered at the window's current scale, and the image's position is relative to the
// box. An image without a texture draws nothing.
void drawText(Display& display, TextRenderer& renderer, std::string_view text,
              const TextStyle& style, const CanvasRect& box) {
    const TextImage image =
        renderer.render(text, style, box.width, box.height, display.pixelsPerUnit());
    display.drawTexture(image.texture,
                        quadOf({box.x + image.x, box.y + image.y, image.width, image.height}));
}

// Corners run clockwise from the top left, the order rectangleOf and the texture positions in
// drawTexture rely on. With y pointing down, positive degrees turn clockwise on screen: 90 about
// (0,0) takes (10,0) to (0,10). Zero returns the exact corners, untouched by rounding in the sine
// and cosine.
Quad quadOf(const CanvasRect& rect, float degrees, glm::vec2 pivot) {
    Quad quad{glm::vec2{rect.x, rect.y}, glm::vec2{rect.x + rect.width, rect.y},
              glm::vec2{rect.x + rect.width, rect.y + rect.height},
              glm::vec2{rect.x, rect.y + rect.height}};
    if (degrees == 0) return quad;
    const float radians = degrees * pi / 180;
    const float c = std::cos(radians), s = std::sin(radians);
    for (glm::vec2& corner : quad) {
        const glm::vec2 d = corner - pivot;
        corner = pivot + glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    return quad;
}

}  // namespace frontend
