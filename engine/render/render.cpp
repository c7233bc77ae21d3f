/*
 * Turns a sprite's pixel rectangle into world units by dividing by pixelsPerUnit.
 */
#include "engine/render/render.h"

namespace engine {

Vec2 SpriteRenderer::size() const {
    if (!sprite || pixelsPerUnit <= 0) return Vec2{0};
    return Vec2{sprite->rect.width / pixelsPerUnit, sprite->rect.height / pixelsPerUnit};
}

}  // namespace engine
