/*
 * Keeps a body in the 2D physics world for each GameObject whose Rigidbody2D or Collider2D parts
 * have joined, and carries changes both ways. Parts join on enable and leave on disable. refresh()
 * compares the components and the pose with what the entry last recorded and hands the world the
 * differences; Rigidbody2D calls go through it first, so they act on current data. A step
 * refreshes every entry, steps the world, writes the poses back and collects the events, which
 * deliverEvents() passes to the components later.
 */
#include "engine/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include <glm/common.hpp>

namespace engine {

using physics2d::BodyId;
using physics2d::BodyType;
using physics2d::Shape;
using physics2d::ShapeKind;

namespace {

constexpr float kDegrees = 57.2957795f;  // per radian

// What the body was last given, to hand the world only what changed.
struct Settings {
    // An entry starts with these values and refresh() sends nothing while they still match, so
    // they have to describe the body as join() creates it.
    BodyType type = BodyType::Static;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    bool freezeRotation = false;

    // A field added to this struct is compared without further work, but refresh() must also send
    // it to the world.
    bool operator==(const Settings&) const = default;
};

template <class T>
const T* firstEnabled(const std::vector<const T*>& parts) {
    // With several parts of a kind, the first enabled one in component order counts; disabling it
    // lets the next take over.
    for (const T* part : parts)
        if (part->isActiveAndEnabled()) return part;
    return nullptr;
}

Settings settingsOf(const Rigidbody2D* rb) {
    Settings s;
    // Without an enabled Rigidbody2D the defaults stand, so colliders alone make a static body.
    if (rb) {
        s.type = rb->bodyType;
        s.drag = rb->drag;
        s.angularDrag = rb->angularDrag;
        s.gravityScale = rb->gravityScale;
        s.freezeRotation = rb->freezeRotation;
    }
    return s;
}

// The object's turn about z, in radians, counter-clockwise.
float planeAngle(const Transform& t) {
    // Turns the x axis and measures where it points in the xy plane, so the result lies between
    // -pi and pi.
    Vec3 right = t.rotation() * kRight;
    return std::atan2(right.y, right.x);
}

}  // namespace

// Every call on a Rigidbody2D brings its body up to date, so this runs many times a step: what
// only changes with the object's components or pose is kept here until they change.
struct Physics2D::Entry : physics_common::BodyOwner {
    BodyId body;
    Settings settings;
    std::vector<Shape> shapes;
    Vec2 position{0.0f};
    float angle = 0.0f;
    Vec2 scale{1.0f};
    std::uint64_t poseSeen = 0;  // the transform's poseVersion when the three above were read

    // The body parts among the object's components, in their order, and the components (with
    // their types) they were picked from.
    std::vector<std::pair<const Component*, const std::type_info*>> scannedFrom;
    std::vector<const Rigidbody2D*> rigidbodies;
    std::vector<const Collider2D*> colliders;

    void findParts() {
        const auto& components = owner().components();
        // The address alone does not prove that a component is the same: a new one may lie where a
        // destroyed one was. Comparing the type too means the pointers cast earlier still fit. The
        // old pointers are compared, not followed.
        const bool same = std::equal(components.begin(), components.end(), scannedFrom.begin(),
                                     scannedFrom.end(), [](const auto& c, const auto& seen) {
                                         return c.get() == seen.first && &typeOf(*c) == seen.second;
                                     });
        if (same) return;
        scannedFrom.clear();
        rigidbodies.clear();
        colliders.clear();
        for (const auto& c : components) {
            scannedFrom.emplace_back(c.get(), &typeOf(*c));
            if (auto* rb = dynamic_cast<const Rigidbody2D*>(c.get())) rigidbodies.push_back(rb);
            if (auto* collider = dynamic_cast<const Collider2D*>(c.get()))
                colliders.push_back(collider);
        }
    }

    static const std::type_info& typeOf(const Component& component) { return typeid(component); }

    // Rereads the pose when it may have changed; whether it did.
    bool readPose() {
        const Transform& t = owner().transform();
        const std::uint64_t version = t.poseVersion();
        if (version == poseSeen) return false;
        poseSeen = version;
        // The scale is all that is stored here; position and angle are left to refresh(), which
        // needs their old values for its comparison, and to writeBack().
        const Vec3 lossy = t.lossyScale();
        scale = {lossy.x, lossy.y};
        return true;
    }

    const GameObject& owner() const { return *object; }
};

// --- parts

void BodyPart2D::onEnable() {
    physics().join(gameObject());
    joined_ = true;
}

void BodyPart2D::onDisable() {
    // Pairs each join with one leave. onDestroy() comes through here as well, and a part disabled
    // before must not leave twice.
    if (!joined_) return;
    joined_ = false;
    physics().leave(gameObject());
}

void BodyPart2D::onDestroy() {
    onDisable();
}

Physics2D& BodyPart2D::physics() const {
    return app().extension<Physics2D>();
}

BodyId Rigidbody2D::body() const {
    // An active part gets its object refreshed before the id is returned, so the caller sees
    // component and pose changes made since the last step. A disabled part gets an empty id.
    return isActiveAndEnabled() ? physics().refresh(gameObject()) : BodyId{};
}

BodyId Rigidbody2D::ready() const {
    BodyId id = body();
    // Calls that go through here warn when there is no body, and their callers skip the work on an
    // empty id. The velocity getters use body() directly and give no warning.
    if (!id) physics_common::warnNoBody(*this, "Rigidbody2D");
    return id;
}

Vec2 Rigidbody2D::velocity() const {
    return physics().world().velocity(body());
}

void Rigidbody2D::setVelocity(Vec2 velocity) {
    if (BodyId id = ready()) physics().world().setVelocity(id, velocity);
}

float Rigidbody2D::angularVelocity() const {
    return physics().world().angularVelocity(body()) * kDegrees;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    // The world works in radians: 90 degrees per second becomes about 1.571.
    if (BodyId id = ready()) physics().world().setAngularVelocity(id, degreesPerSecond / kDegrees);
}

void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
    BodyId id = ready();
    if (!id) return;
    if (mode == ForceMode2D::Impulse)
        physics().world().applyImpulse(id, force);
    else
        physics().world().applyForce(id, force);
}

void Rigidbody2D::movePosition(Vec2 position) {
    if (BodyId id = ready()) physics().world().movePosition(id, position);
}

bool Rigidbody2D::overlapPoint(Vec2 point) const {
    BodyId id = ready();
    return id && physics().world().containsPoint(id, point);
}

Shape Collider2D::baseShape(ShapeKind kind, Vec2 scale) const {
    Shape s;
    s.kind = kind;
    // The sign of the scale is kept, so mirroring moves the centre to the other side: an offset of
    // 0.5 at scale -2 gives -1.
    s.center = offset * scale;
    s.friction = friction;
    s.bounciness = bounciness;
    s.density = density;
    s.trigger = isTrigger;
    return s;
}

Shape CircleCollider2D::shape(Vec2 scale) const {
    Shape s = baseShape(ShapeKind::Circle, scale);
    // A circle cannot be stretched, so the larger axis decides: radius 0.5 at scale (2, -3) gives
    // 1.5.
    s.radius = radius * std::max(std::abs(scale.x), std::abs(scale.y));
    return s;
}

Shape BoxCollider2D::shape(Vec2 scale) const {
    Shape s = baseShape(ShapeKind::Box, scale);
    // size is the full width and height, hence the half. Taking the absolute scale keeps the
    // extents from turning negative when mirrored.
    s.halfExtents = size * glm::abs(scale) * 0.5f;
    return s;
}

// --- the system

Physics2D::Physics2D(App& app) : app_(app) {
    app.addFixedStepSystem(*this);
}
Physics2D::~Physics2D() = default;

void Physics2D::join(GameObject& object) {
    auto [entry, first] = bodies_.join(object);
    if (first) {
        entry.position = Vec2(object.transform().position());
        entry.angle = planeAngle(object.transform());
        physics2d::BodyDesc desc;
        // Starts static even if a Rigidbody2D says otherwise, to match the entry's initial
        // settings; the refresh below then sees the difference and sets the real type.
        desc.type = BodyType::Static;
        desc.position = entry.position;
        desc.angle = entry.angle;
        // Leads from the body back to its object; overlapPointAll() uses it to turn hits into
        // GameObjects.
        desc.userData = entry.userData();
        entry.body = world_.createBody(desc, {});
    }
    refresh(entry);
}

void Physics2D::leave(GameObject& object) {
    // The body goes when its entry is handed back. Otherwise it stays, and a later refresh drops
    // the shapes of colliders that are disabled.
    if (std::unique_ptr<Entry> gone = bodies_.leave(object)) world_.destroyBody(gone->body);
}

BodyId Physics2D::refresh(GameObject& object) {
    Entry* entry = bodies_.find(object);
    if (!entry) return {};
    refresh(*entry);
    return entry->body;
}

void Physics2D::refresh(Entry& entry) {
    entry.findParts();
    Settings now = settingsOf(firstEnabled(entry.rigidbodies));
    Settings& was = entry.settings;
    if (now != was) {
        if (now.type != was.type) world_.setType(entry.body, now.type);
        world_.setLinearDamping(entry.body, now.drag);
        world_.setAngularDamping(entry.body, now.angularDrag);
        world_.setGravityScale(entry.body, now.gravityScale);
        world_.setFixedRotation(entry.body, now.freezeRotation);
        was = now;
    }
    // Must come before the shapes are built, because they use the scale read here.
    const bool moved = entry.readPose();
    shapes_.clear();
    // A scale of zero on either axis would flatten the shapes, so the body gets none until the
    // scale returns.
    if (entry.scale.x != 0.0f && entry.scale.y != 0.0f) {
        for (const Collider2D* c : entry.colliders)
            if (c->isActiveAndEnabled()) shapes_.push_back(c->shape(entry.scale));
    }
    if (shapes_ != entry.shapes) {
        world_.setShapes(entry.body, shapes_);
        // The swap records the new shapes and leaves the old list in shapes_, whose storage the
        // next refresh clears and uses again.
        std::swap(entry.shapes, shapes_);
    }
    if (!moved) return;
    const Transform& t = entry.object->transform();
    Vec2 position(t.position());
    float angle = planeAngle(t);
    // The pose version can change through scale or depth alone; the body is then left where it is.
    if (position != entry.position || angle != entry.angle) {
        world_.setTransform(entry.body, position, angle);
        entry.position = position;
        entry.angle = angle;
    }
}

void Physics2D::writeBack(Entry& entry) {
    // The step does not move static bodies, so their transforms stay under the control of game
    // code.
    if (entry.settings.type == BodyType::Static) return;
    Transform& t = entry.object->transform();
    Vec2 position = world_.position(entry.body);
    float angle = world_.angle(entry.body);
    // The world knows only the plane, so the object's depth is carried over.
    t.setPosition({position.x, position.y, t.position().z});
    // Setting the rotation replaces all of it, so an object that did not turn keeps any tilt out
    // of the plane.
    if (angle != entry.angle) t.setRotation(angleAxis(angle * kDegrees, kForward));
    // Read back, so that rounding through a parent's transform does not look like a move.
    entry.position = Vec2(t.position());
    entry.angle = planeAngle(t);
    // Records the version raised by the writes above, so the next refresh skips the pose unless
    // something else moves the object.
    entry.readPose();
}

void Physics2D::step(double dt) {
    // Changes made by game code must reach the world before it steps, or writeBack() would
    // overwrite them with the old pose.
    bodies_.forEach([this](Entry& entry) { refresh(entry); });
    world_.step(static_cast<float>(dt));
    bodies_.forEach([this](Entry& entry) { writeBack(entry); });
    deliveries_.add(world_.events());
}

std::vector<GameObject*> Physics2D::overlapPointAll(Vec2 point) {
    // Poses code set since the last step count.
    bodies_.forEach([this](Entry& entry) { refresh(entry); });
    std::vector<GameObject*> found;
    for (std::uint64_t user : world_.bodiesAt(point))
        found.push_back(&physics_common::BodyOwner::objectOf(user));
    return found;
}

GameObject* Physics2D::overlapPoint(Vec2 point) {
    // Which object comes first depends on the order in which the world lists its bodies.
    std::vector<GameObject*> found = overlapPointAll(point);
    return found.empty() ? nullptr : found.front();
}

void Physics2D::deliverEvents() {
    // The callbacks get the events that step() collected after its write-back, so the transforms
    // they read already hold the stepped poses.
    deliveries_.deliver(app_, {&Component::onCollisionEnter2D, &Component::onCollisionExit2D,
                               &Component::onTriggerEnter2D, &Component::onTriggerExit2D});
}

}  // namespace engine
