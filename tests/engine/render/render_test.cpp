/*
 * Checks what renderers report about themselves without drawing anything: a sprite's size in world
 * units and whether a mesh counts as visible.
 */
#include "engine/render/render.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(render, SpriteSizeFollowsPixelsPerUnit) {
    App app;
    auto& object = app.createObject("banner");
    auto& renderer = object.addComponent<SpriteRenderer>();
    EXPECT_EQ(renderer.size(), Vec2(0)) << "no sprite, no size";

    auto texture = std::make_shared<Texture>();
    // A region 250 by 100 pixels measures 2.5 by 1 units at the default density, which is
    // therefore 100 pixels per unit.
    renderer.sprite =
        std::make_shared<Sprite>(Sprite{texture, {0, 0, 250, 100}, .5f, .5f, "banner"});
    EXPECT_EQ(renderer.size(), Vec2(2.5f, 1.0f));
    renderer.pixelsPerUnit = 0;
    EXPECT_EQ(renderer.size(), Vec2(0)) << "a zero density must not divide by zero";
}

TEST(render, VisibilityFollowsObjectComponentAndAlpha) {
    App app;
    auto& object = app.createObject("ball");
    auto& mesh = object.addComponent<MeshRenderer>();
    mesh.shape = MeshShape::Sphere;
    app.step();
    EXPECT_TRUE(mesh.isVisible());
    EXPECT_EQ(object.getComponent<Renderer>(), &mesh) << "found through the base type";

    // No step runs between these changes and the checks, so visibility must follow the current
    // values. Every condition is restored before the next is broken, so each failure has one
    // cause.
    mesh.color.a = 0;
    EXPECT_FALSE(mesh.isVisible());
    mesh.color.a = 1;
    mesh.setEnabled(false);
    EXPECT_FALSE(mesh.isVisible());
    mesh.setEnabled(true);
    object.setActive(false);
    EXPECT_FALSE(mesh.isVisible());
}

}  // namespace
}  // namespace engine
