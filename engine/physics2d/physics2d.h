// 2D rigid bodies and colliders on scene objects, simulated by a Box2D world (world.h) in the
// x-y plane. It steps inside the App's fixed step and so stands still at time scale 0.
//
// Every object with an enabled Rigidbody2D or 2D collider owns one body: of the Rigidbody2D's
// type, static without one. Its colliders are its shapes, sized by the object's world scale
// (x or y scaled to 0 makes them vanish); its angle is the object's rotation about z. Settings
// written to the public fields take effect at the next step or at the next call on the
// Rigidbody2D, whichever comes first.
//
// Sync: before each step the world takes every object's pose that code changed; after it,
// dynamic and kinematic bodies write theirs back (z is left alone). Then every enabled component
// of both objects hears of each contact that began or ended, with the other object. A pair
// whose object is deactivated or destroyed ends without an exit call.
#pragma once

#include <vector>

#include "engine/core/app.h"
#include "engine/physics2d/world.h"

namespace engine {

class Physics2D;

// Base of Rigidbody2D and the 2D colliders: joins its object's body while enabled.
class BodyPart2D : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    Physics2D& physics() const;

private:
    bool joined_ = false;
};

using RigidbodyType2D = physics2d::BodyType;

enum class ForceMode2D {
    Force,    // over the next step
    Impulse,  // at once
};

class Rigidbody2D : public BodyPart2D {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;  // static stops the body at once
    float drag = 0.0f;  // linear damping, per second; may change while the body moves
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    bool freezeRotation = false;

    // Units per second and degrees per second. Until the body exists (the component enabled on
    // an active object, after the enclosing App::build) reads give 0 and the rest warns.
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    // Moves there during the next step, pushing what lies in the way (finger and AI control).
    void movePosition(Vec2 position);
    // Whether the point lies on one of the object's colliders.
    bool overlapPoint(Vec2 point) const;

private:
    physics2d::BodyId body() const;
    physics2d::BodyId ready() const;  // body(), with a warning when there is none
};

class Collider2D : public BodyPart2D {
public:
    bool isTrigger = false;  // reports overlaps, pushes nothing
    Vec2 offset{0.0f};       // in the object's frame, before scaling
    float friction = 0.4f;
    float bounciness = 0.0f;  // the larger of two touching shapes' values applies
    float density = 1.0f;

    // The world shape for an object of this world scale (x and y).
    virtual physics2d::Shape shape(Vec2 scale) const = 0;

protected:
    physics2d::Shape baseShape(physics2d::ShapeKind kind, Vec2 scale) const;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // scaled by the larger axis
    physics2d::Shape shape(Vec2 scale) const override;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1.0f};  // edge lengths
    physics2d::Shape shape(Vec2 scale) const override;
};

// The App's 2D physics: app.extension<Physics2D>().
class Physics2D : public FixedStepSystem {
public:
    explicit Physics2D(App& app);
    ~Physics2D() override;

    Vec2 gravity() const { return world_.gravity(); }
    void setGravity(Vec2 gravity) { world_.setGravity(gravity); }
    physics2d::World& world() { return world_; }

    // Objects with a collider (trigger or not) under the point, in no particular order; one of
    // them, or null.
    std::vector<GameObject*> overlapPointAll(Vec2 point);
    GameObject* overlapPoint(Vec2 point);

    void step(double dt) override;
    void deliverEvents() override;

private:
    friend class BodyPart2D;
    friend class Rigidbody2D;
    struct Entry;

    void join(GameObject& object);
    void leave(GameObject& object);
    // Brings one body up to date with its object's components and pose.
    physics2d::BodyId refresh(GameObject& object);
    void refresh(Entry& entry);
    void writeBack(Entry& entry);

    App& app_;
    physics2d::World world_;
    physics_common::ObjectBodies<Entry> bodies_;
    physics_common::ContactDeliveries<Vec2> deliveries_;
    std::vector<physics2d::Shape> shapes_;  // refresh's scratch, kept for its memory
};

}  // namespace engine
