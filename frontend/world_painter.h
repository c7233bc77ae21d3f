// Draws the world through every enabled camera, lowest depth first, each into its viewport:
// first the solid mesh renderers (simple shading, distance haze under a sky), then the
// see-through things (sprites, translucent meshes, trails, lines, particles) in sorting order
// and from far to near, all depth-tested against the solid ones.
#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.h"
#include "frontend/display.h"
#include "frontend/raster.h"

namespace engine {
class Camera;
}

namespace frontend {

enum class MeshKind { Sphere, Box, Cylinder, Plane, Quad };

// One thing to draw: a unit mesh (diameter, edge and height 1, centred; the plane a ground
// patch facing +y, the quad a card facing -z) placed by `model`.
struct Drawable {
    MeshKind mesh = MeshKind::Box;
    glm::mat4 model{1};
    glm::vec4 color{1};  // 0..1
    std::shared_ptr<const engine::Texture> texture;
    // The part of the texture the mesh's 0..1 coordinates span (a sprite's rectangle).
    glm::vec2 uvFrom{0}, uvTo{1};
    bool lit = true;  // sprites show their picture as it is
    bool seeThrough = false;
    int sortingOrder = 0;
};

// The App's visible mesh and sprite renderers.
std::vector<Drawable> collectDrawables(engine::App& app);

class WorldPainter {
public:
    explicit WorldPainter(Display& display);

    // False when no camera is enabled (the caller clears the canvas itself then).
    bool draw(engine::App& app);

private:
    void drawCamera(engine::App& app, const engine::Camera& camera,
                    const std::vector<Drawable>& drawables);

    Display& display_;
    Raster raster_;
};

}  // namespace frontend
