#include "engine/physics3d/physics3d.h"

#include <algorithm>
#include <cstring>

#include <glm/common.hpp>

namespace engine {

using physics3d::BodyId;
using physics3d::BodyType;
using physics3d::Shape;
using physics3d::ShapeKind;

namespace {

// What the body was last given, to hand the world only what changed.
struct Settings {
    BodyType type = BodyType::Static;
    float mass = 1.0f;
    bool useGravity = true;
    bool canSleep = true;
    bool continuous = false;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    PhysicsMaterial material;

    bool operator==(const Settings&) const = default;
};

// The object's enabled parts. Parts join and leave through their onEnable and onDisable, so
// the lists are gathered again only then, never per step.
struct EnabledParts {
    const RigidBody* rigidBody = nullptr;
    std::vector<const Collider*> colliders;
    std::vector<std::span<const std::byte>> settings;  // of the rigid body, then the colliders
    bool stale = true;

    // Whether every part's settings hold the bytes of `given`, as copyTo left them. Asked only
    // while the parts are as copyTo found them (not stale), so the sizes add up by themselves.
    bool hold(const std::vector<std::byte>& given) const {
        const std::byte* was = given.data();
        for (std::span<const std::byte> part : settings) {
            if (std::memcmp(part.data(), was, part.size()) != 0) return false;
            was += part.size();
        }
        return true;
    }

    void copyTo(std::vector<std::byte>& given) const {
        given.clear();
        for (std::span<const std::byte> part : settings)
            given.insert(given.end(), part.begin(), part.end());
    }
};

Settings settingsOf(const EnabledParts& enabled) {
    Settings s;
    if (const RigidBody* rb = enabled.rigidBody) {
        s.type = rb->isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
        s.mass = rb->mass;
        s.useGravity = rb->useGravity;
        s.canSleep = rb->canSleep;
        s.continuous = rb->continuousCollision;
        s.drag = rb->drag;
        s.angularDrag = rb->angularDrag;
    }
    for (const Collider* c : enabled.colliders)
        if (!c->isTrigger) {
            s.material = c->material;
            break;
        }
    return s;
}

// The shapes of an object of this world scale: none when an axis is scaled to 0.
void shapesOf(Vec3 scale, const EnabledParts& enabled, std::vector<Shape>& shapes) {
    shapes.clear();
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return;
    for (const Collider* c : enabled.colliders) shapes.push_back(c->shape(scale));
}

// Whether shapesOf would give other shapes than `was`, without building them: most steps
// change nothing.
bool shapesDiffer(Vec3 scale, const EnabledParts& enabled, const std::vector<Shape>& was) {
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return !was.empty();
    if (enabled.colliders.size() != was.size()) return true;
    for (std::size_t i = 0; i < was.size(); ++i)
        if (enabled.colliders[i]->shape(scale) != was[i]) return true;
    return false;
}

}  // namespace

struct Physics3D::Entry : physics_common::BodyOwner {
    BodyId body;
    EnabledParts enabled;
    Settings settings;
    std::vector<Shape> shapes;
    std::vector<std::byte> givenSettings;  // the parts' setting bytes the body last took
    // The object's world pose as the body last took it, and the transform's version then:
    // most bodies stand still, and their poses need not be worked out again.
    std::uint64_t poseVersion = 0;
    std::uint64_t bodyPoseVersion = 0;  // the world's pose version of the body at writeBack

    // Nothing to hand the body: no part came or went, no setting was written, the pose stands
    // and the body is not one that follows its transform through every step.
    bool untouched() const {
        return !enabled.stale && enabled.hold(givenSettings) &&
               object->transform().poseVersion() == poseVersion &&
               settings.type != BodyType::Kinematic;
    }

    void gatherParts() {
        enabled.rigidBody = nullptr;
        enabled.colliders.clear();
        enabled.settings.clear();
        for (const auto& component : object->components()) {
            if (!component->isActiveAndEnabled()) continue;
            if (const auto* c = dynamic_cast<const Collider*>(component.get())) {
                enabled.colliders.push_back(c);
            } else if (const auto* rb = dynamic_cast<const RigidBody*>(component.get())) {
                if (!enabled.rigidBody) enabled.rigidBody = rb;
            }
        }
        const auto keep = [this](const BodyPart3D& part) {
            enabled.settings.push_back(part.settingBytes());
        };
        if (enabled.rigidBody) keep(*enabled.rigidBody);
        for (const Collider* c : enabled.colliders) keep(*c);
        enabled.stale = false;
    }
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

// --- parts

void BodyPart3D::onEnable() {
    physics().join(gameObject());
    joined_ = true;
}

void BodyPart3D::onDisable() {
    if (!joined_) return;
    joined_ = false;
    physics().leave(gameObject());
}

void BodyPart3D::onDestroy() {
    onDisable();
}

Physics3D& BodyPart3D::physics() const {
    return app().extension<Physics3D>();
}

BodyId RigidBody::body() const {
    return isActiveAndEnabled() ? physics().refresh(gameObject()) : BodyId{};
}

BodyId RigidBody::ready() const {
    BodyId id = body();
    if (!id) physics_common::warnNoBody(*this, "RigidBody");
    return id;
}

Vec3 RigidBody::velocity() const {
    return physics().world().velocity(body());
}

void RigidBody::setVelocity(Vec3 velocity) {
    if (BodyId id = ready()) physics().world().setVelocity(id, velocity);
}

Vec3 RigidBody::angularVelocity() const {
    return physics().world().angularVelocity(body());
}

void RigidBody::setAngularVelocity(Vec3 velocity) {
    if (BodyId id = ready()) physics().world().setAngularVelocity(id, velocity);
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    BodyId id = ready();
    if (!id) return;
    physics3d::World& world = physics().world();
    switch (mode) {
        case ForceMode::Force:
            world.applyForce(id, force);
            break;
        case ForceMode::Acceleration:
            world.applyForce(id, force * mass);
            break;
        case ForceMode::Impulse:
            world.applyImpulse(id, force);
            break;
        case ForceMode::VelocityChange:
            world.addVelocity(id, force);
            break;
    }
}

Shape Collider::baseShape(ShapeKind kind, Vec3 scale) const {
    Shape s;
    s.kind = kind;
    s.center = center * scale;
    s.trigger = isTrigger;
    return s;
}

Shape SphereCollider::shape(Vec3 scale) const {
    Shape s = baseShape(ShapeKind::Sphere, scale);
    Vec3 size = glm::abs(scale);
    s.radius = radius * std::max({size.x, size.y, size.z});
    return s;
}

Shape BoxCollider::shape(Vec3 scale) const {
    Shape s = baseShape(ShapeKind::Box, scale);
    s.halfExtents = size * glm::abs(scale) * 0.5f;
    return s;
}

Shape CapsuleCollider::shape(Vec3 scale) const {
    Shape s = baseShape(ShapeKind::Capsule, scale);
    Vec3 size = glm::abs(scale);
    int axis = std::clamp(direction, 0, 2);
    s.axis = axis;
    s.height = height * size[axis];
    s.radius = radius * std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
    return s;
}

Shape PlaneCollider::shape(Vec3 scale) const {
    return baseShape(ShapeKind::Plane, scale);
}

// --- the system

Physics3D::Physics3D(App& app) : app_(app) {
    app.addFixedStepSystem(*this);
}
Physics3D::~Physics3D() = default;

void Physics3D::join(GameObject& object) {
    auto [entry, first] = bodies_.join(object);
    if (first) {
        entry.position = object.transform().position();
        entry.rotation = object.transform().rotation();
        physics3d::BodyDesc desc;
        desc.position = entry.position;
        desc.rotation = entry.rotation;
        desc.userData = entry.userData();
        entry.body = world_.createBody(desc, {});
    }
    entry.enabled.stale = true;
    refresh(entry);
}

void Physics3D::leave(GameObject& object) {
    if (std::unique_ptr<Entry> gone = bodies_.leave(object)) {
        world_.destroyBody(gone->body);
    } else if (Entry* stays = bodies_.find(object)) {
        stays->enabled.stale = true;
    }
}

BodyId Physics3D::refresh(GameObject& object) {
    Entry* entry = bodies_.find(object);
    if (!entry) return {};
    refresh(*entry);
    return entry->body;
}

void Physics3D::refresh(Entry& entry) {
    const GameObject& object = *entry.object;
    bool written = entry.enabled.stale;
    if (written) entry.gatherParts();
    // Most steps write no setting: the bytes tell, without reading a single value.
    if (!written && !entry.enabled.hold(entry.givenSettings)) written = true;
    if (written) {
        applySettings(entry);
        entry.enabled.copyTo(entry.givenSettings);
    }
    const Transform& transform = object.transform();
    const std::uint64_t version = transform.poseVersion();
    const bool mayHaveMoved = version != entry.poseVersion;
    bool rescaled = false;
    if (mayHaveMoved) {
        const Vec3 scale = transform.lossyScale();
        rescaled = scale != entry.scale;
        entry.scale = scale;
    }
    if ((written || rescaled) && shapesDiffer(entry.scale, entry.enabled, entry.shapes)) {
        shapesOf(entry.scale, entry.enabled, entry.shapes);
        world_.setShapes(entry.body, entry.shapes);
    }
    bool moved = false;
    if (mayHaveMoved) {
        Vec3 position = transform.position();
        Quat rotation = transform.rotation();
        moved = position != entry.position || rotation != entry.rotation;
        entry.position = position;
        entry.rotation = rotation;
        entry.poseVersion = version;
    }
    if (moved || entry.settings.type == BodyType::Kinematic)
        world_.setPose(entry.body, {entry.position, entry.rotation});
}

void Physics3D::applySettings(Entry& entry) {
    Settings now = settingsOf(entry.enabled);
    Settings& was = entry.settings;
    if (now == was) return;
    if (now.type != was.type) world_.setType(entry.body, now.type);
    if (now.mass != was.mass) world_.setMass(entry.body, now.mass);
    if (now.useGravity != was.useGravity) world_.setUseGravity(entry.body, now.useGravity);
    if (now.canSleep != was.canSleep) world_.setCanSleep(entry.body, now.canSleep);
    if (now.continuous != was.continuous) world_.setContinuousCollision(entry.body, now.continuous);
    world_.setDamping(entry.body, now.drag, now.angularDrag);
    world_.setMaterial(entry.body, now.material.friction, now.material.bounciness);
    was = now;
}

void Physics3D::writeBack(Entry& entry) {
    Transform& t = entry.object->transform();
    // A body at rest that no code moved has its pose already: the read would give it again.
    const std::uint64_t bodyVersion = world_.poseVersion(entry.body);
    if (bodyVersion == entry.bodyPoseVersion && t.poseVersion() == entry.poseVersion) return;
    physics3d::Pose pose = world_.pose(entry.body);
    t.setPosition(pose.position);
    t.setRotation(pose.rotation);
    // Read back, so that rounding through a parent's transform does not look like a move.
    entry.position = t.position();
    entry.rotation = t.rotation();
    entry.scale = t.lossyScale();
    entry.poseVersion = t.poseVersion();
    entry.bodyPoseVersion = bodyVersion;
}

void Physics3D::step(double dt) {
    bodies_.forEach([this](Entry& entry) {
        if (!entry.untouched()) refresh(entry);
    });
    world_.step(static_cast<float>(dt));
    bodies_.forEach([this](Entry& entry) {
        if (entry.settings.type == BodyType::Dynamic) writeBack(entry);
    });
    deliveries_.add(world_.events());
}

void Physics3D::deliverEvents() {
    deliveries_.deliver(app_, {&Component::onCollisionEnter, &Component::onCollisionExit,
                               &Component::onTriggerEnter, &Component::onTriggerExit});
}

}  // namespace engine
