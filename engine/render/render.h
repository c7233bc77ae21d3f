// How objects look. The engine never draws: these components are state that the frontend
// reads each frame to paint the world, and that tests read like any other state.
#pragma once

#include <memory>

#include "engine/core/app.h"
#include "engine/picture/texture.h"

namespace engine {

// What every drawn object shares. `color` tints the sprite (white shows it as it is); a
// renderer whose colour is fully transparent draws nothing.
class Renderer : public Component {
public:
    Color color = Color::white();
    std::shared_ptr<const Sprite> sprite;  // optional picture on the surface
    // Solid renderers hide what lies behind them, whatever their order. Sprites and
    // see-through renderers (colour alpha below 1) draw after them, in increasing order and,
    // within one order, from far to near: a higher order draws on top.
    int sortingOrder = 0;

    bool isVisible() const { return isActiveAndEnabled() && color.a > 0; }
};

// Unit primitives centred on the object, sized by its scale: the sphere's and cylinder's
// diameter, the box's edges and the heights are 1. The plane is a 1 x 1 ground patch facing
// +y; the quad is a 1 x 1 card facing -z (towards a camera that looks along +z).
enum class MeshShape { Sphere, Box, Cylinder, Capsule, Plane, Quad };

class MeshRenderer : public Renderer {
public:
    MeshShape shape = MeshShape::Box;
};

// A picture standing in the world, facing -z, its sprite's pivot (fractions of the picture
// from its bottom-left corner, as UI pivots count) on the object's position.
class SpriteRenderer : public Renderer {
public:
    float pixelsPerUnit = 100;
    bool flipX = false;
    bool flipY = false;

    // World units before the object's scale; zero without a sprite.
    Vec2 size() const;
};

}  // namespace engine
