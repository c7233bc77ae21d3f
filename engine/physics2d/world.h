// 2D rigid-body world on Box2D. The world owns every body and shape; callers hold
// generation-checked ids, step the world, then read the contact events of that step.
// Units: world units (metres), seconds; angles in radians, counter-clockwise.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/physics_common/physics_common.h"

namespace engine::physics2d {

class World;

// Stays valid until its body is destroyed; an id of a destroyed body is refused, never reused.
using BodyId = SlotId<World>;

// Box2D only makes contacts where at least one of the two bodies is dynamic: a body that must
// notice static or kinematic ones (a finger-driven striker, a token) is dynamic, with a gravity
// scale of 0 where nothing should pull it.
enum class BodyType { Dynamic, Kinematic, Static };

enum class ShapeKind { Circle, Box };

// Sizes are final (the caller applies its object's scale). A shape with a size of zero or less
// takes no part in the world.
struct Shape {
    ShapeKind kind = ShapeKind::Circle;
    glm::vec2 center{0.0f};       // offset from the body's origin, body frame
    float angle = 0.0f;           // box orientation in the body frame
    float radius = 0.5f;          // circle
    glm::vec2 halfExtents{0.5f};  // box
    float density = 1.0f;         // kg per square unit
    float friction = 0.4f;        // pairs combine as sqrt(a * b)
    float bounciness = 0.0f;      // restitution; pairs combine as max(a, b)
    bool trigger = false;         // reports overlaps, pushes nothing

    bool operator==(const Shape&) const = default;
};

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    glm::vec2 position{0.0f};
    float angle = 0.0f;
    glm::vec2 velocity{0.0f};
    float linearDamping = 0.0f;  // per second: velocity shrinks by 1 / (1 + dt * damping) a step
    float angularDamping = 0.05f;
    float gravityScale = 1.0f;
    bool fixedRotation = false;
    bool bullet = false;         // continuous collision against other moving bodies too
    std::uint64_t userData = 0;  // handed back in contact events and point queries
};

using ContactType = physics_common::ContactType;
using ContactEvent = physics_common::ContactEvent<glm::vec2>;

class World {
public:
    explicit World(glm::vec2 gravity = {0.0f, -9.81f});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    BodyId createBody(const BodyDesc& desc, std::span<const Shape> shapes);
    // Pairs the body was part of end silently: no exit event names a destroyed body.
    void destroyBody(BodyId id);
    bool contains(BodyId id) const;
    std::size_t bodyCount() const;

    void setShapes(BodyId id, std::span<const Shape> shapes);
    // Switching to static stops the body at once; a kinematic body keeps moving at its velocity.
    // Events are delivered after the step, so their handlers may switch kinds freely.
    void setType(BodyId id, BodyType type);
    BodyType type(BodyId id) const;
    void setLinearDamping(BodyId id, float damping);
    void setAngularDamping(BodyId id, float damping);
    void setFixedRotation(BodyId id, bool fixed);
    void setGravityScale(BodyId id, float scale);

    // Jumps there at once; overlaps are pushed apart by the next step.
    void setTransform(BodyId id, glm::vec2 position, float angle);
    // Travels there during the next step, pushing what lies in its way, then keeps its former
    // velocity (for a finger-driven or AI-driven body). The last call before a step wins.
    void movePosition(BodyId id, glm::vec2 target);
    glm::vec2 position(BodyId id) const;
    float angle(BodyId id) const;

    glm::vec2 velocity(BodyId id) const;
    void setVelocity(BodyId id, glm::vec2 velocity);
    float angularVelocity(BodyId id) const;
    void setAngularVelocity(BodyId id, float radiansPerSecond);
    void applyImpulse(BodyId id, glm::vec2 impulse);  // at the centre of mass
    void applyForce(BodyId id, glm::vec2 force);      // acts during the next step only

    // Whether the point lies inside one of the body's shapes (triggers included).
    bool containsPoint(BodyId id, glm::vec2 point) const;
    // userData of every body with a shape under the point, in no particular order.
    std::vector<std::uint64_t> bodiesAt(glm::vec2 point) const;

    void setGravity(glm::vec2 gravity);
    glm::vec2 gravity() const;

    // Advances by dt seconds, then replaces events() with what began and ended in this step.
    void step(float dt);
    const std::vector<ContactEvent>& events() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics2d
