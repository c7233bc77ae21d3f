// Draws the world through every enabled camera, lowest depth first, each into its viewport:
// first the solid mesh renderers (simple shading, distance haze under a sky), then the
// see-through things (sprites, translucent meshes, trails, lines, particles) in sorting order
// and from far to near, all depth-tested against the solid ones.
#pragma once

#include <vector>

#include "engine/core/app.h"
#include "frontend/display.h"
#include "frontend/raster.h"

namespace engine {
class Camera;
}

namespace frontend {

struct Drawable;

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
