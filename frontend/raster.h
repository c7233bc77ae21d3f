// A small z-buffered triangle rasteriser for the 3D view: the software renderer of SDL has no
// depth test, and painter's sorting breaks where a ball sits on a large ground.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/picture/texture.h"

namespace frontend {

struct Projection {
    bool perspective = true;
    // Normalised device x = scaleX * x / z (orthographic: scaleX * x), likewise y.
    float scaleX = 1;
    float scaleY = 1;
    float nearPlane = 0.3f;
    float farPlane = 1000;
};

// A vertex in camera space: x right, y up, z the depth in front of the camera.
struct ViewVertex {
    glm::vec3 position{0};
    glm::vec4 color{1};  // 0..1, already lit; alpha counts only for see-through drawing
    glm::vec2 uv{0};     // 0..1 across the texture, clamped
};

// Solid: depth-tested and written; texels under half alpha are holes. SeeThrough: blended
// over what is there by alpha, depth-tested (equal depths pass, so coplanar sprites stack in
// drawing order) but not written.
enum class Blend { Solid, SeeThrough };

class Raster {
public:
    // Clears to a vertical gradient from `top` to `bottom` (0..1 colours).
    void begin(int width, int height, glm::vec3 top, glm::vec3 bottom);
    // Clipped at the near and far planes; `texture` may be null.
    void triangle(const Projection& projection, const ViewVertex& a, const ViewVertex& b,
                  const ViewVertex& c, const engine::Texture* texture, Blend blend = Blend::Solid);
    // Camera space to the frame's pixels (y down) and depth; nothing for points behind.
    bool project(const Projection& projection, glm::vec3 view, glm::vec2& pixel) const;

    const engine::Texture& frame() const { return frame_; }

private:
    struct Screen {
        glm::vec2 pixel;
        float inverseDepth;  // 1/z (perspective) or 1 - z/far (orthographic): larger is nearer
        // Colours vary slowly and go straight across the screen; texture coordinates are
        // divided by z (perspective) so that pictures do not swim.
        glm::vec4 color;
        glm::vec2 uv;
    };
    Screen toScreen(const Projection& projection, const ViewVertex& vertex) const;
    void fill(const Screen& a, const Screen& b, const Screen& c, const engine::Texture* texture,
              bool perspective, Blend blend);

    engine::Texture frame_;
    std::vector<float> depth_;
};

}  // namespace frontend
