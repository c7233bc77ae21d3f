/*
 * Rasterises camera-space triangles into an RGBA frame with a depth buffer beside it. begin() must
 * come first in each frame, as it sizes and clears both. triangle() then clips against the near
 * and far planes, projects the remaining corners with toScreen() and hands a fan of screen
 * triangles to fill(), which walks them row by row. Depth is stored so that larger is nearer.
 * See-through triangles leave no depth behind, so solid ones belong before them.
 */
#include "frontend/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/common.hpp>

namespace frontend {

namespace {

// Interpolates in camera space, before any division by depth, so colour and texture coordinates at
// a cut are those of the original flat triangle.
ViewVertex between(const ViewVertex& a, const ViewVertex& b, float t) {
    return {a.position + (b.position - a.position) * t, a.color + (b.color - a.color) * t,
            a.uv + (b.uv - a.uv) * t};
}

// A triangle clipped by two planes has at most five corners.
struct Polygon {
    std::array<ViewVertex, 6> corners;
    std::size_t size = 0;
};

// Sutherland-Hodgman against one plane z = limit; `keepAbove` keeps z >= limit.
Polygon clip(const Polygon& polygon, float limit, bool keepAbove) {
    Polygon kept;
    for (std::size_t i = 0; i < polygon.size; ++i) {
        const ViewVertex& from = polygon.corners[i];
        const ViewVertex& to = polygon.corners[(i + 1) % polygon.size];
        const bool fromIn = keepAbove ? from.position.z >= limit : from.position.z <= limit;
        const bool toIn = keepAbove ? to.position.z >= limit : to.position.z <= limit;
        // Each edge emits its start if that is kept, then the crossing point if the edge changes
        // sides. An entering end point is emitted by the next edge, so corners keep their order.
        if (fromIn) kept.corners[kept.size++] = from;
        if (fromIn != toIn) {
            // The ends lie on different sides of the plane, so the divisor cannot be zero. For an
            // edge from z = 0.1 to z = 0.5 and a limit of 0.3, t is 0.5.
            const float t = (limit - from.position.z) / (to.position.z - from.position.z);
            kept.corners[kept.size++] = between(from, to, t);
        }
    }
    return kept;
}

std::uint8_t channel(float value) {
    // Adding a half rounds to nearest instead of down: 0.5 gives 127.5 + 0.5 = 128. The clamp
    // keeps overbright colours from wrapping round in eight bits.
    return static_cast<std::uint8_t>(std::clamp(value, 0.f, 1.f) * 255 + 0.5f);
}

// Twice the signed area of the triangle a, b, p: zero when p is on the line through a and b, with
// opposite signs on its two sides. For (0,0), (4,0), (0,3) it is 12.
float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

void Raster::begin(int width, int height, glm::vec3 top, glm::vec3 bottom) {
    frame_.width = std::max(1, width);
    frame_.height = std::max(1, height);
    frame_.rgba.resize(static_cast<std::size_t>(frame_.width) * frame_.height * 4);
    // Zero stands for infinitely far, because nearer points have larger values.
    depth_.assign(static_cast<std::size_t>(frame_.width) * frame_.height, 0.f);
    for (int y = 0; y < frame_.height; ++y) {
        const glm::vec3 color = top + (bottom - top) * (y / static_cast<float>(frame_.height));
        const std::uint8_t shade[4] = {channel(color.r), channel(color.g), channel(color.b), 255};
        std::uint8_t* row = &frame_.rgba[static_cast<std::size_t>(y) * frame_.width * 4];
        for (int x = 0; x < frame_.width; ++x) std::copy(shade, shade + 4, row + x * 4);
    }
}

bool Raster::project(const Projection& projection, glm::vec3 view, glm::vec2& pixel) const {
    // On false the pixel is left unwritten, so callers must check the result or know the depth is
    // large enough. Orthographic views have no such limit.
    if (projection.perspective && view.z <= 1e-4f) return false;
    const float divide = projection.perspective ? view.z : 1;
    const float x = projection.scaleX * view.x / divide;
    const float y = projection.scaleY * view.y / divide;
    // Maps device -1..1 to the frame and turns y downwards: on a frame 200 wide, x = 0.5 lands at
    // pixel 150, and y = 1 is the top row.
    pixel = {(x * 0.5f + 0.5f) * frame_.width, (0.5f - y * 0.5f) * frame_.height};
    return true;
}

Raster::Screen Raster::toScreen(const Projection& projection, const ViewVertex& vertex) const {
    Screen screen;
    // The result can be ignored only because triangle() has already clipped at the near plane; a
    // perspective near plane must therefore stay above 1e-4.
    project(projection, vertex.position, screen.pixel);
    screen.color = vertex.color;
    if (projection.perspective) {
        screen.inverseDepth = 1 / vertex.position.z;
        screen.uv = vertex.uv * screen.inverseDepth;
    } else {
        // Falls linearly from 1 at the camera to 0 at the far plane: z = 250 of 1000 gives 0.75.
        // This is not the scale of 1/z, so depths from the two kinds of projection do not compare
        // within one frame.
        screen.inverseDepth = 1 - vertex.position.z / projection.farPlane;
        screen.uv = vertex.uv;
    }
    return screen;
}

void Raster::triangle(const Projection& projection, const ViewVertex& a, const ViewVertex& b,
                      const ViewVertex& c, const engine::Texture* texture, Blend blend) {
    Polygon polygon{{a, b, c}, 3};
    const float nearest = std::min({a.position.z, b.position.z, c.position.z});
    const float farthest = std::max({a.position.z, b.position.z, c.position.z});
    if (farthest < projection.nearPlane || nearest > projection.farPlane) return;
    if (nearest < projection.nearPlane) polygon = clip(polygon, projection.nearPlane, true);
    if (farthest > projection.farPlane) polygon = clip(polygon, projection.farPlane, false);
    if (polygon.size < 3) return;
    const Screen first = toScreen(projection, polygon.corners[0]);
    // A clipped triangle stays convex, so a fan from corner 0 covers it: five corners give 0-1-2,
    // 0-2-3 and 0-3-4.
    for (std::size_t i = 1; i + 1 < polygon.size; ++i) {
        fill(first, toScreen(projection, polygon.corners[i]),
             toScreen(projection, polygon.corners[i + 1]), texture, projection.perspective, blend);
    }
}

void Raster::fill(const Screen& a, const Screen& b, const Screen& c, const engine::Texture* texture,
                  bool perspective, Blend blend) {
    // The sign depends on the winding. Dividing the weights by it cancels that, so triangles are
    // drawn from both sides; near-zero areas are dropped before they become divisors.
    const float area = edge(a.pixel, b.pixel, c.pixel);
    if (std::fabs(area) < 1e-6f) return;
    const int minX =
        std::max(0, static_cast<int>(std::floor(std::min({a.pixel.x, b.pixel.x, c.pixel.x}))));
    const int maxX = std::min(
        frame_.width - 1, static_cast<int>(std::ceil(std::max({a.pixel.x, b.pixel.x, c.pixel.x}))));
    const int minY =
        std::max(0, static_cast<int>(std::floor(std::min({a.pixel.y, b.pixel.y, c.pixel.y}))));
    const int maxY =
        std::min(frame_.height - 1,
                 static_cast<int>(std::ceil(std::max({a.pixel.y, b.pixel.y, c.pixel.y}))));
    if (minX > maxX || minY > maxY) return;
    // A texture whose buffer does not match its dimensions is ignored and the plain colour drawn,
    // since the texel index below relies on the full size.
    const bool textured =
        texture && !texture->empty() &&
        texture->rgba.size() == static_cast<std::size_t>(texture->width) * texture->height * 4;
    // The weights of a and b are linear in x and y; c's is what remains.
    const glm::vec2 stepA{-(c.pixel.y - b.pixel.y) / area, (c.pixel.x - b.pixel.x) / area};
    const glm::vec2 stepB{-(a.pixel.y - c.pixel.y) / area, (a.pixel.x - c.pixel.x) / area};
    // Weights are taken at pixel centres, hence the half.
    const glm::vec2 first{minX + 0.5f, minY + 0.5f};
    const float startA = edge(b.pixel, c.pixel, first) / area;
    const float startB = edge(c.pixel, a.pixel, first) / area;
    // The three weights sum to 1 everywhere, so their steps sum to 0.
    const float stepC = -stepA.x - stepB.x;
    const float depthStepX =
        stepA.x * a.inverseDepth + stepB.x * b.inverseDepth + stepC * c.inverseDepth;
    const glm::vec4 colorStepX = a.color * stepA.x + b.color * stepB.x + c.color * stepC;
    const glm::vec2 uvStepX = a.uv * stepA.x + b.uv * stepB.x + c.uv * stepC;
    const bool solid = blend == Blend::Solid;
    // Pixels on a shared edge may be drawn by both triangles: harmless under the depth test,
    // and it leaves no cracks.
    constexpr float slack = 1e-5f;
    for (int y = minY; y <= maxY; ++y) {
        const float rowA = startA + stepA.y * (y - minY);
        const float rowB = startB + stepB.y * (y - minY);
        const float rowC = 1 - rowA - rowB;
        // The span of this row where all three weights are at least 0.
        float from = 0, to = static_cast<float>(maxX - minX);
        // Each weight start + step * x bounds the span on one side: a rising one from below, a
        // falling one from above. With start -0.5 and step 0.2 the bound is about 2.5, so the
        // first pixel drawn is 3. A constant negative weight empties the row, and later edges can
        // only narrow it further.
        for (const auto& [start, step] :
             {std::pair{rowA, stepA.x}, {rowB, stepB.x}, {rowC, stepC}}) {
            if (step > 0) {
                from = std::max(from, (-slack - start) / step);
            } else if (step < 0) {
                to = std::min(to, (-slack - start) / step);
            } else if (start < -slack) {
                from = 1, to = 0;
            }
        }
        // Also keeps the casts below in range: a nearly flat step can give a huge bound, but then
        // the span is already empty.
        if (from > to) continue;
        const int spanFrom = static_cast<int>(std::ceil(from));
        const int spanTo = static_cast<int>(std::floor(to));
        if (spanFrom > spanTo) continue;
        // Depth, colour and texture coordinates are linear along the row: stepped, not
        // weighed anew at every pixel.
        const float wa = rowA + stepA.x * spanFrom, wb = rowB + stepB.x * spanFrom;
        const float wc = 1 - wa - wb;
        float inverseDepth = wa * a.inverseDepth + wb * b.inverseDepth + wc * c.inverseDepth;
        glm::vec4 color = a.color * wa + b.color * wb + c.color * wc;
        glm::vec2 uv = a.uv * wa + b.uv * wb + c.uv * wc;
        std::size_t at = static_cast<std::size_t>(y) * frame_.width + minX + spanFrom;
        for (int offset = spanFrom; offset <= spanTo;
             ++offset, ++at, inverseDepth += depthStepX, color += colorStepX, uv += uvStepX) {
            // Solid needs to be strictly nearer, so at equal depth the first one drawn stays.
            if (solid ? inverseDepth <= depth_[at] : inverseDepth < depth_[at]) continue;
            glm::vec4 shade = color;
            if (textured) {
                // Recovers the true coordinate from uv/z and 1/z. Halfway on screen between u = 0
                // at z = 1 and u = 1 at z = 3, that is 0.1667 / 0.6667 = 0.25, not 0.5.
                const float undo = perspective ? 1 / inverseDepth : 1;
                const glm::vec2 texelAt = glm::clamp(uv * undo, 0.f, 1.f);
                // A coordinate of exactly 1 would index one past the end, 64 in a texture 64 wide,
                // so it is held to the last texel.
                const int tx =
                    std::min(texture->width - 1, static_cast<int>(texelAt.x * texture->width));
                const int ty =
                    std::min(texture->height - 1, static_cast<int>(texelAt.y * texture->height));
                const std::uint8_t* texel =
                    &texture->rgba[(static_cast<std::size_t>(ty) * texture->width + tx) * 4];
                shade *= glm::vec4(texel[0], texel[1], texel[2], texel[3]) / 255.f;
            }
            std::uint8_t* pixel = &frame_.rgba[at * 4];
            if (solid) {
                // Must come before the depth write, or a hole would hide whatever is drawn behind
                // it later.
                if (textured && shade.a < 0.5f) continue;
                depth_[at] = inverseDepth;
                pixel[0] = channel(shade.r);
                pixel[1] = channel(shade.g);
                pixel[2] = channel(shade.b);
                continue;
            }
            const float alpha = std::clamp(shade.a, 0.f, 1.f);
            if (alpha < 1 / 512.f) continue;
            for (int k = 0; k < 3; ++k) {
                // The frame's own alpha is left at 255. A full channel at alpha 0.25 over 100
                // gives 0.25 + 0.392 * 0.75 = 0.544, stored as 139.
                pixel[k] = channel(shade[k] * alpha + pixel[k] / 255.f * (1 - alpha));
            }
        }
    }
}

}  // namespace frontend
