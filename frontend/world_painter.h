// Draws the 3D world through every enabled camera, lowest depth first, each into its viewport:
// spheres, boxes, capsules, cylinders and planes with simple shading and distance haze, then
// trails, lines and particles over them.
#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/app.h"
#include "frontend/display.h"
#include "frontend/raster.h"

namespace engine {
class Camera;
}

namespace frontend {

enum class MeshKind { Sphere, Box, Cylinder, Plane };

// One thing to draw: a unit mesh (diameter, edge and height 1, centred; the plane is a ground
// patch facing +y) placed by `model`.
struct Drawable {
    MeshKind mesh = MeshKind::Box;
    glm::mat4 model{1};
    Rgba color{200, 200, 200, 255};
    std::shared_ptr<const engine::Texture> texture;
};

// What stands in the App's world: its solid 3D and 2D colliders, for want of a render
// component that would give them colours and pictures.
std::vector<Drawable> collectDrawables(engine::App& app);

class WorldPainter {
public:
    explicit WorldPainter(Display& display);

    // False when no camera is enabled (the caller clears the canvas itself then).
    bool draw(engine::App& app);

private:
    void drawCamera(engine::App& app, const engine::Camera& camera,
                    const std::vector<Drawable>& drawables);
    void drawEffects(engine::App& app, const engine::Camera& camera, const Projection& projection,
                     const CanvasRect& viewport);

    Display& display_;
    Raster raster_;
};

}  // namespace frontend
