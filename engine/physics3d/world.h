// 3D rigid-body world on Bullet. The world owns every body and shape; callers hold
// generation-checked ids, step the world, then read the contact events of that step.
// Units: metres, seconds, kilograms; +Y is up.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "engine/physics_common/physics_common.h"

namespace engine::physics3d {

class World;

// Stays valid until its body is destroyed; an id of a destroyed body is refused, never reused.
using BodyId = SlotId<World>;

// Dynamic: moved by the solver. Kinematic: moved by setPose only, pushes dynamic bodies and is
// never pushed. Static: never moves on its own.
enum class BodyType { Dynamic, Kinematic, Static };

enum class ShapeKind { Sphere, Box, Capsule, Plane };

// Sizes are final (the caller applies its object's scale). A shape with a size of zero or less
// takes no part in the world, which is how a collider scaled to nothing vanishes.
struct Shape {
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 center{0.0f};                      // offset from the body's origin, body frame
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // orientation in the body frame
    float radius = 0.5f;                         // sphere, capsule
    float height = 2.0f;          // capsule: whole length along its axis, caps included
    int axis = 1;                 // capsule: 0 x, 1 y, 2 z
    glm::vec3 halfExtents{0.5f};  // box
    // Plane: infinite, through `center`, its solid side below rotation * +Y. Static bodies only.
    bool trigger = false;  // reports overlaps, pushes nothing

    bool operator==(const Shape&) const = default;
};

struct BodyDesc {
    BodyType type = BodyType::Static;
    float mass = 1.0f;  // kg, dynamic bodies only
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool useGravity = true;
    bool canSleep = true;              // false keeps a slow body simulated (the ball)
    bool continuousCollision = false;  // sweeps a fast body so it cannot tunnel through solids
    float friction = 0.6f;             // pairs combine as sqrt(a * b)
    float restitution = 0.0f;          // pairs combine as max(a, b)
    float linearDamping = 0.0f;        // fraction of velocity lost per second
    float angularDamping = 0.05f;
    std::uint64_t userData = 0;  // handed back in contact events
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

using ContactType = physics_common::ContactType;
// The point of a collision's enter is the deepest one of the contact.
using ContactEvent = physics_common::ContactEvent<glm::vec3>;

class World {
public:
    explicit World(glm::vec3 gravity = {0.0f, -9.81f, 0.0f});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    BodyId createBody(const BodyDesc& desc, std::span<const Shape> shapes);
    // Pairs the body was part of end silently: no exit event names a destroyed body.
    void destroyBody(BodyId id);
    bool contains(BodyId id) const;
    std::size_t bodyCount() const;

    void setShapes(BodyId id, std::span<const Shape> shapes);
    void setType(BodyId id, BodyType type);
    BodyType type(BodyId id) const;
    void setMass(BodyId id, float mass);
    void setUseGravity(BodyId id, bool useGravity);
    void setCanSleep(BodyId id, bool canSleep);
    void setContinuousCollision(BodyId id, bool continuous);
    void setMaterial(BodyId id, float friction, float restitution);
    void setDamping(BodyId id, float linear, float angular);

    // Dynamic and static bodies jump there at once; a kinematic body travels there during the
    // next step, pushing what lies in its way.
    void setPose(BodyId id, const Pose& pose);
    Pose pose(BodyId id) const;
    // Changes whenever pose() may give another pose: a setPose, a change of type, a step that
    // moved the body. Never 0 for a live body.
    std::uint64_t poseVersion(BodyId id) const;

    // Velocities of dynamic bodies (m/s, rad/s); a kinematic body reports the speed of its last
    // move and ignores what is set.
    glm::vec3 velocity(BodyId id) const;
    void setVelocity(BodyId id, glm::vec3 velocity);
    glm::vec3 angularVelocity(BodyId id) const;
    void setAngularVelocity(BodyId id, glm::vec3 velocity);
    void applyImpulse(BodyId id, glm::vec3 impulse);  // N s, at the centre of mass
    void applyForce(BodyId id, glm::vec3 force);      // N, acts during the next step only
    void addVelocity(BodyId id, glm::vec3 change);    // ignores mass

    void setGravity(glm::vec3 gravity);
    glm::vec3 gravity() const;

    // Advances by dt seconds, then replaces events() with what began and ended in this step.
    void step(float dt);
    const std::vector<ContactEvent>& events() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics3d
