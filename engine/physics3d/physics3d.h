// Rigid bodies and colliders on scene objects, simulated by a Bullet world (world.h) that steps
// inside the App's fixed step and so stands still at time scale 0.
//
// Every object with an enabled RigidBody or collider owns one body: dynamic or kinematic with a
// RigidBody, static without. Its colliders are its shapes, sized by the object's world scale
// (an axis scaled to 0 makes them vanish). Settings written to the public fields take effect at
// the next step or at the next call on the RigidBody, whichever comes first.
//
// Sync: before each step the world takes every object's pose that code changed (a kinematic
// body's pose always); after it, dynamic bodies write theirs back. Then every enabled component
// of both objects hears of each contact that began or ended, with the other object. A pair
// whose object is deactivated or destroyed ends without an exit call.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/core/app.h"
#include "engine/physics3d/world.h"

namespace engine {

class Physics3D;

// Base of RigidBody and the colliders: joins its object's body while enabled.
class BodyPart3D : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    Physics3D& physics() const;
    // The bytes of the public settings, from `first` to the end of the (final) part: a step
    // that finds them as the body last took them has nothing to read.
    template <class Part, class Field>
    static std::span<const std::byte> settingsFrom(const Part& part, const Field& first) {
        static_assert(std::is_final_v<Part>);
        const auto* begin = reinterpret_cast<const std::byte*>(&first);
        return {begin, reinterpret_cast<const std::byte*>(&part) + sizeof(Part)};
    }

private:
    friend class Physics3D;
    virtual std::span<const std::byte> settingBytes() const = 0;
    bool joined_ = false;
};

enum class ForceMode {
    Force,           // N, over the next step
    Acceleration,    // m/s^2, over the next step, whatever the mass
    Impulse,         // N s, at once
    VelocityChange,  // m/s, at once, whatever the mass
};

class RigidBody final : public BodyPart3D {
public:
    float mass = 1.0f;  // kg
    bool useGravity = true;
    bool isKinematic = false;          // moved only by its transform; pushes, is never pushed
    bool canSleep = true;              // false keeps a slow body simulated (the ball)
    bool continuousCollision = false;  // for fast, small bodies that must not pass through
    float drag = 0.0f;                 // fraction of velocity lost per second
    float angularDrag = 0.05f;

    // m/s and rad/s. Setting them or adding force does nothing on a kinematic body. Until the
    // body exists (the component enabled on an active object, after the enclosing App::build)
    // reads give 0 and the rest warns.
    Vec3 velocity() const;
    void setVelocity(Vec3 velocity);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 velocity);
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);

private:
    physics3d::BodyId body() const;
    physics3d::BodyId ready() const;  // body(), with a warning when there is none
    std::span<const std::byte> settingBytes() const override { return settingsFrom(*this, mass); }
};

struct PhysicsMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;  // the larger of two touching bodies' values applies

    bool operator==(const PhysicsMaterial&) const = default;
};

class Collider : public BodyPart3D {
public:
    bool isTrigger = false;  // reports overlaps, pushes nothing
    Vec3 center{0.0f};       // in the object's frame, before scaling
    // One material per body: the first enabled solid collider's.
    PhysicsMaterial material;

    // The world shape for an object of this world scale.
    virtual physics3d::Shape shape(Vec3 scale) const = 0;

protected:
    physics3d::Shape baseShape(physics3d::ShapeKind kind, Vec3 scale) const;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  // scaled by the largest axis
    physics3d::Shape shape(Vec3 scale) const override;

private:
    std::span<const std::byte> settingBytes() const override {
        return settingsFrom(*this, isTrigger);
    }
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1.0f};  // edge lengths
    physics3d::Shape shape(Vec3 scale) const override;

private:
    std::span<const std::byte> settingBytes() const override {
        return settingsFrom(*this, isTrigger);
    }
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // caps included
    int direction = 1;    // axis: 0 x, 1 y, 2 z
    physics3d::Shape shape(Vec3 scale) const override;

private:
    std::span<const std::byte> settingBytes() const override {
        return settingsFrom(*this, isTrigger);
    }
};

// The infinite ground: through the object's position, solid below its up direction. Objects
// with a RigidBody cannot use it.
class PlaneCollider final : public Collider {
public:
    physics3d::Shape shape(Vec3 scale) const override;

private:
    std::span<const std::byte> settingBytes() const override {
        return settingsFrom(*this, isTrigger);
    }
};

// The App's 3D physics: app.extension<Physics3D>().
class Physics3D : public FixedStepSystem {
public:
    explicit Physics3D(App& app);
    ~Physics3D() override;

    Vec3 gravity() const { return world_.gravity(); }
    void setGravity(Vec3 gravity) { world_.setGravity(gravity); }
    physics3d::World& world() { return world_; }

    void step(double dt) override;
    void deliverEvents() override;

private:
    friend class BodyPart3D;
    friend class RigidBody;
    struct Entry;

    void join(GameObject& object);
    void leave(GameObject& object);
    // Brings one body up to date with its object's components and pose.
    physics3d::BodyId refresh(GameObject& object);
    void refresh(Entry& entry);
    void applySettings(Entry& entry);
    void writeBack(Entry& entry);  // of a dynamic body

    App& app_;
    physics3d::World world_;
    physics_common::ObjectBodies<Entry> bodies_;
    physics_common::ContactDeliveries<Vec3> deliveries_;
};

}  // namespace engine
