/*
 * Wraps a Box2D world behind generation-checked ids. An id leads through the slot table to a
 * b2Body, and each b2Body carries its slot index as user data, so contacts and point queries can
 * find their way back to a slot. A step turns pending move targets into velocities, runs Box2D,
 * puts the former velocities back and then compares the touching pairs with those of the step
 * before to produce events. Calls that take an id look it up first: for one that is refused,
 * setters do nothing and getters return zero, false or Static.
 */
#include "engine/physics2d/world.h"

#include <algorithm>
#include <optional>

#include <box2d/box2d.h>

namespace engine::physics2d {
namespace {

b2Vec2 toB2(glm::vec2 v) {
    return {v.x, v.y};
}
glm::vec2 toGlm(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType toB2(BodyType type) {
    switch (type) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
    }
    return b2_staticBody;
}

// A circle is judged by its radius alone, a box by both half extents: a box of 0.5 by 0 is
// dropped, since Box2D cannot build a polygon without area. NaN sizes fail the comparisons too.
bool hasSize(const Shape& s) {
    if (s.kind == ShapeKind::Circle) return s.radius > 0.0f;
    return s.halfExtents.x > 0.0f && s.halfExtents.y > 0.0f;
}

void addFixture(b2Body& body, const Shape& s) {
    // Both shapes may live on the stack because CreateFixture clones the one that def.shape points
    // to.
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef def;
    if (s.kind == ShapeKind::Circle) {
        circle.m_p = toB2(s.center);
        circle.m_radius = s.radius;
        def.shape = &circle;
    } else {
        box.SetAsBox(s.halfExtents.x, s.halfExtents.y, toB2(s.center), s.angle);
        def.shape = &box;
    }
    def.density = s.density;
    def.friction = s.friction;
    def.restitution = s.bounciness;
    def.restitutionThreshold = 0.0f;  // Box2D's default of 1 m/s kills slow bounces
    def.isSensor = s.trigger;
    body.CreateFixture(&def);
}

// Box2D leaves a dynamic body without shapes massless, and gravity then passes it by; it falls
// on here like any other, as it does in the 3D world.
void keepMass(b2Body& body) {
    if (body.GetType() != b2_dynamicBody || body.GetFixtureList()) return;
    // One kilogram at the origin. The rotational inertia of 0 means that torques do not turn the
    // body.
    b2MassData unit{1.0f, b2Vec2(0.0f, 0.0f), 0.0f};
    body.SetMassData(&unit);
}

void replaceFixtures(b2Body& body, std::span<const Shape> shapes) {
    while (b2Fixture* f = body.GetFixtureList()) body.DestroyFixture(f);
    for (const Shape& s : shapes)
        if (hasSize(s)) addFixture(body, s);
    // Runs after the loop because it looks at the fixture list: if each shape was skipped for its
    // size, a dynamic body still ends up with mass.
    keepMass(body);
    body.SetAwake(true);  // a sleeping body would hang where its shapes were taken away
}

struct Body {
    b2Body* body = nullptr;  // owned by the b2World
    std::uint64_t userData = 0;
    // Set by movePosition, used by beginStep and cleared by finishMoves, so it lasts for one step.
    std::optional<b2Vec2> moveTarget;
    b2Vec2 velocityBeforeMove{0.0f, 0.0f};
};

using physics_common::BodyPair;

// The user data holds only the slot index, without the generation. That is enough because
// destroyBody removes the Box2D body before it frees the slot.
std::uint32_t slotOf(b2Fixture* f) {
    return static_cast<std::uint32_t>(f->GetBody()->GetUserData().pointer);
}

// QueryAABB offers fixtures whose bounding boxes overlap the query box. TestPoint then decides on
// the real shape, and the search in hits keeps a body with several matching fixtures from being
// listed twice.
class PointQuery : public b2QueryCallback {
public:
    explicit PointQuery(b2Vec2 point) : point_(point) {}

    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        if (fixture->TestPoint(point_) && std::find(hits.begin(), hits.end(), body) == hits.end())
            hits.push_back(body);
        // Returning false would end the query at this fixture and miss bodies lying on top of each
        // other.
        return true;
    }

    std::vector<b2Body*> hits;

private:
    b2Vec2 point_;
};

}  // namespace

struct World::Impl {
    b2World world;
    SlotTable<Body, World> bodies;
    physics_common::TouchingPairs touching;  // several fixture contacts of one pair fold into one
    std::vector<ContactEvent> events;
    std::vector<b2Vec2> velocitiesBefore;  // by slot, as the step began

    explicit Impl(glm::vec2 gravity) : world(toB2(gravity)) {}

    Body* find(BodyId id) const { return bodies.find(id); }

    std::uint64_t userOf(std::uint32_t index) const { return bodies[index].userData; }

    // A moving body gets the velocity that carries it to its target in this step.
    void beginStep(float dt) {
        // Sized to the slot count, as enterEvent indexes it by slot.
        velocitiesBefore.assign(bodies.slotCount(), b2Vec2(0.0f, 0.0f));
        bodies.forEach([&](std::uint32_t i, Body& b) {
            if (b.moveTarget) {
                b.velocityBeforeMove = b.body->GetLinearVelocity();
                // At dt 0.02, a body at x = 1.0 with its target at 1.5 gets 0.5 / 0.02 = 25 units
                // per second. step has already turned away a dt of 0 or less, so the divisor is
                // positive.
                b.body->SetLinearVelocity((1.0f / dt) * (*b.moveTarget - b.body->GetPosition()));
                b.body->SetAwake(true);
            }
            // Read after the target's velocity is set, so that a contact reports the speed at
            // which a moved body really travelled.
            velocitiesBefore[i] = b.body->GetLinearVelocity();
        });
    }

    void finishMoves() {
        bodies.forEach([](std::uint32_t, Body& b) {
            if (!b.moveTarget) return;
            // Whatever the step did to the velocity of a moved body is dropped here.
            b.body->SetLinearVelocity(b.velocityBeforeMove);
            b.moveTarget.reset();
        });
    }

    // Box2D reports contacts per fixture pair and also begins and ends them outside the step
    // (type switches, fixture rebuilds). Comparing touching body pairs step by step hides both.
    void collectEvents() {
        std::vector<BodyPair> found;
        // Filled in step with found, so the same index names a pair and its contact.
        std::vector<b2Contact*> contacts;  // of each found pair
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            // Box2D also lists contacts whose bounding boxes overlap while the shapes are still
            // apart.
            if (!c->IsTouching()) continue;
            bool sensorA = c->GetFixtureA()->IsSensor();
            bool sensorB = c->GetFixtureB()->IsSensor();
            if (sensorA && sensorB) continue;
            ContactType type = sensorA || sensorB ? ContactType::Trigger : ContactType::Collision;
            found.push_back(BodyPair::of(slotOf(c->GetFixtureA()), slotOf(c->GetFixtureB()), type));
            contacts.push_back(c);
        }
        events.clear();
        for (const physics_common::TouchingPairs::Change& change : touching.update(found)) {
            const BodyPair& p = change.pair;
            // Only a pair that enters has a contact to look up; an exit event carries just the
            // type and the two userData values.
            events.push_back(change.enter ? enterEvent(p, *contacts[change.found])
                                          : ContactEvent{p.type, false, userOf(p.a), userOf(p.b)});
        }
    }

    ContactEvent enterEvent(const BodyPair& key, b2Contact& c) const {
        ContactEvent e{key.type, true, userOf(key.a), userOf(key.b)};
        // Box2D computes no manifold for sensors, so trigger events keep the default point, normal
        // and velocity.
        if (key.type == ContactType::Trigger) return e;
        b2WorldManifold manifold;
        c.GetWorldManifold(&manifold);
        bool aIsFixtureA = slotOf(c.GetFixtureA()) == key.a;
        e.point = toGlm(manifold.points[0]);
        // The normal ends up pointing from body b towards body a. With fixture A on slot 3,
        // fixture B on slot 7 and key.a = 3, a Box2D normal of (0, 1) becomes (0, -1); with key.a
        // = 7 it stays.
        e.normal = toGlm(aIsFixtureA ? -manifold.normal : manifold.normal);  // Box2D: A to B
        // Uses the velocities from before the step because the solver has already changed the
        // current ones. If a fell at (0, -5) onto a resting b, this gives (0, -5).
        e.relativeVelocity = toGlm(velocitiesBefore[key.a] - velocitiesBefore[key.b]);
        return e;
    }
};

World::World(glm::vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
World::~World() = default;

BodyId World::createBody(const BodyDesc& desc, std::span<const Shape> shapes) {
    // The slot comes first, as its index has to go into the body definition.
    BodyId id = impl_->bodies.add();
    b2BodyDef def;
    def.type = toB2(desc.type);
    def.position = toB2(desc.position);
    def.angle = desc.angle;
    def.linearVelocity = toB2(desc.velocity);
    def.linearDamping = desc.linearDamping;
    def.angularDamping = desc.angularDamping;
    def.gravityScale = desc.gravityScale;
    def.fixedRotation = desc.fixedRotation;
    def.bullet = desc.bullet;
    def.userData.pointer = id.index;
    Body& b = *impl_->find(id);
    b.body = impl_->world.CreateBody(&def);
    b.userData = desc.userData;
    replaceFixtures(*b.body, shapes);
    return id;
}

void World::destroyBody(BodyId id) {
    Body* b = impl_->find(id);
    if (!b) return;
    impl_->world.DestroyBody(b->body);
    // Must happen before a later step compares pairs: a remembered pair would produce an exit
    // event and read userData from a slot that is free or taken by another body.
    impl_->touching.forget(id.index);
    impl_->bodies.remove(id);
}

bool World::contains(BodyId id) const {
    return impl_->find(id) != nullptr;
}
std::size_t World::bodyCount() const {
    return impl_->bodies.size();
}

void World::setShapes(BodyId id, std::span<const Shape> shapes) {
    if (Body* b = impl_->find(id)) replaceFixtures(*b->body, shapes);
}

void World::setType(BodyId id, BodyType type) {
    if (Body* b = impl_->find(id)) {
        b->body->SetType(toB2(type));
        // SetType recomputes the mass from the fixtures, which would leave a body without shapes
        // at 0.
        keepMass(*b->body);
    }
}

BodyType World::type(BodyId id) const {
    Body* b = impl_->find(id);
    if (!b) return BodyType::Static;
    switch (b->body->GetType()) {
        case b2_dynamicBody:
            return BodyType::Dynamic;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        case b2_staticBody:
            return BodyType::Static;
    }
    return BodyType::Static;
}

void World::setLinearDamping(BodyId id, float damping) {
    if (Body* b = impl_->find(id)) b->body->SetLinearDamping(damping);
}

void World::setAngularDamping(BodyId id, float damping) {
    if (Body* b = impl_->find(id)) b->body->SetAngularDamping(damping);
}

void World::setFixedRotation(BodyId id, bool fixed) {
    if (Body* b = impl_->find(id)) {
        b->body->SetFixedRotation(fixed);
        // SetFixedRotation recomputes the mass as well, so the substitute mass has to be set
        // again.
        keepMass(*b->body);
    }
}

void World::setGravityScale(BodyId id, float scale) {
    if (Body* b = impl_->find(id)) {
        b->body->SetGravityScale(scale);
        // Box2D skips sleeping bodies, so a resting one would not react to its new scale.
        b->body->SetAwake(true);
    }
}

void World::setTransform(BodyId id, glm::vec2 position, float angle) {
    if (Body* b = impl_->find(id)) {
        b->body->SetTransform(toB2(position), angle);
        b->body->SetAwake(true);
    }
}

void World::movePosition(BodyId id, glm::vec2 target) {
    Body* b = impl_->find(id);
    // Static bodies are left out because Box2D ignores velocities on them.
    if (b && b->body->GetType() != b2_staticBody) b->moveTarget = toB2(target);
}

glm::vec2 World::position(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? toGlm(b->body->GetPosition()) : glm::vec2(0.0f);
}

float World::angle(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? b->body->GetAngle() : 0.0f;
}

glm::vec2 World::velocity(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? toGlm(b->body->GetLinearVelocity()) : glm::vec2(0.0f);
}

void World::setVelocity(BodyId id, glm::vec2 velocity) {
    // When called between movePosition and step, this is the velocity the body has after the move,
    // since beginStep saves it.
    if (Body* b = impl_->find(id)) b->body->SetLinearVelocity(toB2(velocity));
}

float World::angularVelocity(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? b->body->GetAngularVelocity() : 0.0f;
}

void World::setAngularVelocity(BodyId id, float radiansPerSecond) {
    if (Body* b = impl_->find(id)) b->body->SetAngularVelocity(radiansPerSecond);
}

void World::applyImpulse(BodyId id, glm::vec2 impulse) {
    // The flag wakes a sleeping body, which would otherwise ignore the impulse.
    if (Body* b = impl_->find(id)) b->body->ApplyLinearImpulseToCenter(toB2(impulse), true);
}

void World::applyForce(BodyId id, glm::vec2 force) {
    if (Body* b = impl_->find(id)) b->body->ApplyForceToCenter(toB2(force), true);
}

bool World::containsPoint(BodyId id, glm::vec2 point) const {
    Body* b = impl_->find(id);
    if (!b) return false;
    for (b2Fixture* f = b->body->GetFixtureList(); f; f = f->GetNext())
        if (f->TestPoint(toB2(point))) return true;
    return false;
}

std::vector<std::uint64_t> World::bodiesAt(glm::vec2 point) const {
    PointQuery query(toB2(point));
    b2AABB box;
    // The small margin only widens the choice of candidates. PointQuery tests the exact point, so
    // a shape that merely comes within 1e-4 of it is not reported.
    box.lowerBound = toB2(point) - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = toB2(point) + b2Vec2(1e-4f, 1e-4f);
    impl_->world.QueryAABB(&query, box);
    std::vector<std::uint64_t> users;
    for (b2Body* body : query.hits)
        users.push_back(impl_->userOf(static_cast<std::uint32_t>(body->GetUserData().pointer)));
    return users;
}

void World::setGravity(glm::vec2 gravity) {
    impl_->world.SetGravity(toB2(gravity));
}
glm::vec2 World::gravity() const {
    return toGlm(impl_->world.GetGravity());
}

void World::step(float dt) {
    // Cleared before the early return, so a step with a dt of 0 or less does not show the previous
    // events again. Move targets stay pending through such a call.
    impl_->events.clear();
    if (dt <= 0.0f) return;
    impl_->beginStep(dt);
    // 8 velocity iterations and 3 position iterations.
    impl_->world.Step(dt, 8, 3);
    impl_->finishMoves();
    impl_->collectEvents();
}

const std::vector<ContactEvent>& World::events() const {
    // The same vector is cleared and refilled by the next step, so callers that need events for
    // longer must copy them.
    return impl_->events;
}

}  // namespace engine::physics2d
