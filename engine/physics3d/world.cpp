#include "engine/physics3d/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

namespace engine::physics3d {
namespace {

btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
btTransform toBt(const Pose& pose) {
    return btTransform(toBt(pose.rotation), toBt(pose.position));
}

// Bullet multiplies restitutions by default, so a bouncy ball would die on a dull floor. These
// are Box2D's rules, which keeps both worlds alike. Bullet only offers process-wide hooks; every
// world installs the same functions.
btScalar combineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(a->getFriction() * b->getFriction());
}
btScalar combineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// Who may meet whom. Kinematic and static bodies never collide with each other, but triggers
// see kinematic bodies too; triggers never see triggers.
enum Group : int {
    kDynamic = 1 << 0,
    kKinematic = 1 << 1,
    kStatic = 1 << 2,
    kTrigger = 1 << 3,        // trigger shapes of a dynamic or kinematic body
    kStaticTrigger = 1 << 4,  // trigger shapes of a static body
};

struct Filter {
    int group;
    int mask;
};

Filter solidFilter(BodyType type) {
    switch (type) {
        case BodyType::Dynamic:
            return {kDynamic, kDynamic | kKinematic | kStatic | kTrigger | kStaticTrigger};
        case BodyType::Kinematic:
            return {kKinematic, kDynamic | kTrigger | kStaticTrigger};
        case BodyType::Static:
            return {kStatic, kDynamic | kTrigger};
    }
    return {0, 0};
}

Filter triggerFilter(BodyType type) {
    if (type == BodyType::Static) return {kStaticTrigger, kDynamic | kKinematic};
    return {kTrigger, kDynamic | kKinematic | kStatic};
}

bool hasSize(const Shape& s) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return s.radius > 0.0f;
        case ShapeKind::Box:
            return s.halfExtents.x > 0.0f && s.halfExtents.y > 0.0f && s.halfExtents.z > 0.0f;
        case ShapeKind::Capsule:
            return s.radius > 0.0f && s.height > 0.0f;
        case ShapeKind::Plane:
            return true;
    }
    return false;
}

std::unique_ptr<btCollisionShape> makeCapsule(const Shape& s) {
    float between = std::max(s.height - 2.0f * s.radius, 0.0f);  // Bullet counts caps apart
    if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, between);
    if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, between);
    return std::make_unique<btCapsuleShape>(s.radius, between);
}

// A plane carries its offset itself; every other shape sits at the origin of its own frame.
std::unique_ptr<btCollisionShape> makeShape(const Shape& s) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ShapeKind::Box:
            return std::make_unique<btBoxShape>(toBt(s.halfExtents));
        case ShapeKind::Capsule:
            return makeCapsule(s);
        case ShapeKind::Plane: {
            glm::vec3 normal = s.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
            float offset = normal.x * s.center.x + normal.y * s.center.y + normal.z * s.center.z;
            return std::make_unique<btStaticPlaneShape>(toBt(normal), offset);
        }
    }
    return nullptr;
}

bool atOrigin(const Shape& s) {
    return s.kind == ShapeKind::Plane ||
           (s.center == glm::vec3(0.0f) && s.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The Bullet shapes of one body's solid or trigger part. `root` is null when nothing is left.
struct ShapeSet {
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    btCollisionShape* root = nullptr;

    ShapeSet(std::span<const Shape> shapes, bool triggers, BodyType type) {
        std::vector<const Shape*> chosen;
        for (const Shape& s : shapes) {
            bool planeAllowed = s.kind != ShapeKind::Plane || type == BodyType::Static;
            if (s.trigger == triggers && hasSize(s) && planeAllowed) chosen.push_back(&s);
        }
        if (chosen.empty()) return;
        if (chosen.size() == 1 && atOrigin(*chosen[0])) {
            parts.push_back(makeShape(*chosen[0]));
            root = parts.back().get();
            return;
        }
        auto compound = std::make_unique<btCompoundShape>();
        for (const Shape* s : chosen) {
            parts.push_back(makeShape(*s));
            btTransform local = s->kind == ShapeKind::Plane
                                    ? btTransform::getIdentity()
                                    : btTransform(toBt(s->rotation), toBt(s->center));
            compound->addChildShape(local, parts.back().get());
        }
        root = compound.get();
        parts.push_back(std::move(compound));
    }
};

struct Body {
    BodyType type;
    float mass;
    bool useGravity;
    bool canSleep;
    bool continuousCollision;
    std::uint64_t userData;
    std::vector<Shape> shapes;
    std::unique_ptr<ShapeSet> solid;
    std::unique_ptr<ShapeSet> triggers;
    btDefaultMotionState motion;  // a kinematic body's target pose; only it is given one
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCollisionObject> sensor;  // the trigger shapes, following `rigid`
    std::uint64_t poseVersion = 1;
    // As a moving body began the step; a static body's velocity is 0.
    btTransform stepStart;
    glm::vec3 velocityBefore{0.0f};

    btTransform transform() const {
        if (type != BodyType::Kinematic) return rigid->getWorldTransform();
        btTransform target;
        motion.getWorldTransform(target);
        return target;
    }
};

using physics_common::BodyPair;

// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms, allocated
// and laid out for every world; a scene has tens of pairs, and past its pool Bullet allocates.
btDefaultCollisionConstructionInfo poolsForAScene() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

constexpr float kMinMass = 1e-4f;

// Trigger shapes ride on their own collision objects, marked so.
bool isSensor(const btCollisionObject* o) {
    return o->getUserIndex2() == 1;
}

// Debian's Bullet sends sphere-box pairs through GJK, and once the sphere's centre is inside
// the box through EPA too: a ball crossing a zone trigger paid for a penetration search every
// step. Bullet's own sphere-box algorithm measures the same rounded box in closed form and keeps
// its points alike, so a trigger begins and ends at the same steps. Solid pairs stay with GJK:
// the solver's answers, and with them the games' outcomes, follow its contact points.
class SensorSphereBox : public btCollisionAlgorithmCreateFunc {
public:
    SensorSphereBox(btCollisionConfiguration& config, int sphere, int box, bool swapped)
        : solid_(config.getCollisionAlgorithmCreateFunc(sphere, box)) {
        sensor_.m_swapped = swapped;
    }

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        bool sensor = isSensor(a->getCollisionObject()) || isSensor(b->getCollisionObject());
        btCollisionAlgorithmCreateFunc& chosen = sensor ? sensor_ : *solid_;
        return chosen.CreateCollisionAlgorithm(info, a, b);
    }

private:
    btCollisionAlgorithmCreateFunc* solid_;
    btSphereBoxCollisionAlgorithm::CreateFunc sensor_;
};

// Bullet's world, spared work whose results nobody reads: sleeping bodies (a knocked-over
// stump come to rest) are not damped and predicted each step.
class SceneWorld : public btDiscreteDynamicsWorld {
public:
    SceneWorld(btCollisionDispatcher& dispatcher, btBroadphaseInterface& broadphase,
               btConstraintSolver& solver, btCollisionConfiguration& config)
        : btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &config) {}

protected:
    // Bullet's loop, less the sleeping bodies: each step that keeps a body asleep leaves its
    // velocities at exactly zero, so damping would change no bit, and its predicted pose is
    // read by nothing before the step that wakes it works out a new one.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (body.isStaticOrKinematicObject() || body.getActivationState() == ISLAND_SLEEPING)
                continue;
            body.applyDamping(timeStep);
            body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
        }
    }
};

}  // namespace

struct World::Impl {
    btDefaultCollisionConfiguration config{poolsForAScene()};
    btCollisionDispatcher dispatcher{&config};
    SensorSphereBox sphereBox{config, SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, false};
    SensorSphereBox boxSphere{config, BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, true};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SceneWorld world{dispatcher, broadphase, solver, config};
    btEmptyShape emptyShape;  // stands in for a body without solid shapes
    glm::vec3 gravity;
    SlotTable<Body, World> bodies;
    physics_common::TouchingPairs touching;  // several manifolds of one pair fold into one
    std::vector<ContactEvent> events;
    // The slots of dynamic and kinematic bodies in slot order: a step's own work is theirs.
    std::vector<std::uint32_t> moving;
    // The step's touching pairs and a manifold of each, kept to spare a step its allocations.
    std::vector<BodyPair> found;
    std::vector<const btPersistentManifold*> foundIn;

    explicit Impl(glm::vec3 g) : gravity(g) {
        gCalculateCombinedFrictionCallback = combineFriction;
        gCalculateCombinedRestitutionCallback = combineRestitution;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                               &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                               &boxSphere);
        world.setGravity(toBt(g));
        // Only moving bodies need their bounds brought up to date each step; a static body's
        // bounds change only when it is placed (setPose does it then).
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        bodies.forEach([this](std::uint32_t, Body& b) { detach(b); });
    }

    Body* find(BodyId id) const { return bodies.find(id); }

    void track(std::uint32_t index, BodyType type) {
        auto at = std::lower_bound(moving.begin(), moving.end(), index);
        const bool listed = at != moving.end() && *at == index;
        if (type == BodyType::Static && listed) moving.erase(at);
        if (type != BodyType::Static && !listed) moving.insert(at, index);
    }

    void detach(Body& b) {
        if (inWorld(b)) world.removeRigidBody(b.rigid.get());
        if (b.sensor) world.removeCollisionObject(b.sensor.get());
    }

    static bool inWorld(const Body& b) { return b.rigid->getBroadphaseHandle() != nullptr; }

    // A static body without solid shapes only carries its pose for its sensor; in the world it
    // would add one more object to every loop of every step.
    void attach(Body& b) {
        Filter solid = b.solid->root ? solidFilter(b.type) : Filter{0, 0};
        if (b.solid->root || b.type != BodyType::Static)
            world.addRigidBody(b.rigid.get(), solid.group, solid.mask);
        if (!b.sensor) return;
        Filter f = triggerFilter(b.type);
        if (b.type == BodyType::Static)
            addToBroadphase(*b.sensor, f);
        else
            world.addCollisionObject(b.sensor.get(), f.group, f.mask);
    }

    // A static sensor only waits for bodies to come to it: the broadphase pairs it with them
    // and the dispatcher tests those pairs, so it needs no place in the world's list of
    // objects, which several loops of every step walk. Bullet's removeCollisionObject takes it
    // out again (it looks for it in that list and finds nothing to drop).
    void addToBroadphase(btCollisionObject& sensor, Filter f) {
        const btCollisionShape& shape = *sensor.getCollisionShape();
        btVector3 lo, hi;
        shape.getAabb(sensor.getWorldTransform(), lo, hi);
        sensor.setBroadphaseHandle(broadphase.createProxy(lo, hi, shape.getShapeType(), &sensor,
                                                          f.group, f.mask, &dispatcher));
    }

    void applyGravity(Body& b) {
        bool falls = b.type == BodyType::Dynamic && b.useGravity;
        b.rigid->setGravity(falls ? toBt(gravity) : btVector3(0, 0, 0));
        if (falls) b.rigid->activate(true);
    }

    void applyActivation(Body& b) {
        bool awake = b.type == BodyType::Kinematic || !b.canSleep;
        // DISABLE_DEACTIVATION sticks through setActivationState; only force undoes it.
        b.rigid->forceActivationState(awake ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }

    void applyContinuous(Body& b) {
        float size = 0.0f;
        if (b.continuousCollision && b.solid->root && b.type == BodyType::Dynamic) {
            btVector3 lo, hi;
            b.solid->root->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 half = (hi - lo) * 0.5f;
            size = std::min({half.x(), half.y(), half.z()});
        }
        b.rigid->setCcdMotionThreshold(size * 0.5f);
        b.rigid->setCcdSweptSphereRadius(size * 0.9f);
    }

    void buildSensor(Body& b) {
        if (!b.triggers->root) {
            b.sensor.reset();
            return;
        }
        if (!b.sensor) {
            b.sensor = std::make_unique<btCollisionObject>();
            b.sensor->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                        btCollisionObject::CF_STATIC_OBJECT);
            b.sensor->setIgnoreCollisionCheck(b.rigid.get(), true);
            b.sensor->setUserIndex(b.rigid->getUserIndex());
            b.sensor->setUserIndex2(1);
        }
        b.sensor->setCollisionShape(b.triggers->root);
        b.sensor->setWorldTransform(b.transform());
        // A sensor follows its body: awake when the body moves, asleep (its bounds left alone
        // by the step) on a static body. Pairs with a moving body are still tested, since
        // Bullet skips a pair only when both sides sleep.
        b.sensor->forceActivationState(b.type == BodyType::Static ? ISLAND_SLEEPING
                                                                  : DISABLE_DEACTIVATION);
    }

    // Bullet wants a body out of the world while its shape, mass or kind changes.
    void rebuild(Body& b) {
        detach(b);
        b.solid = std::make_unique<ShapeSet>(b.shapes, false, b.type);
        b.triggers = std::make_unique<ShapeSet>(b.shapes, true, b.type);
        btRigidBody& r = *b.rigid;
        r.setCollisionShape(b.solid->root ? b.solid->root : &emptyShape);
        int flags = r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        r.setCollisionFlags(flags);
        // Only a kinematic body is driven through its motion state; into any other's, Bullet
        // would write an interpolated pose after every step for nobody to read. (Handing a body
        // its motion state moves it there: setType has put both at the same pose.)
        btMotionState* driver = b.type == BodyType::Kinematic ? &b.motion : nullptr;
        if (r.getMotionState() != driver) r.setMotionState(driver);
        if (b.type == BodyType::Dynamic) {
            btVector3 inertia(0, 0, 0);
            if (b.solid->root) b.solid->root->calculateLocalInertia(b.mass, inertia);
            r.setMassProps(b.mass, inertia);
        } else {
            r.setMassProps(0.0f, btVector3(0, 0, 0));
        }
        r.updateInertiaTensor();
        applyActivation(b);
        applyGravity(b);
        applyContinuous(b);
        buildSensor(b);
        attach(b);
    }

    std::uint64_t userOf(std::uint32_t index) const { return bodies[index].userData; }

    // Every pair whose manifolds hold a point touches; a resting contact whose points come
    // and go between manifolds therefore stays one contact.
    void collectEvents() {
        found.clear();
        foundIn.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* x = m->getBody0();
            const btCollisionObject* y = m->getBody1();
            bool trigger = isSensor(x) || isSensor(y);
            found.push_back(BodyPair::of(static_cast<std::uint32_t>(x->getUserIndex()),
                                         static_cast<std::uint32_t>(y->getUserIndex()),
                                         trigger ? ContactType::Trigger : ContactType::Collision));
            foundIn.push_back(m);
        }
        events.clear();
        for (const physics_common::TouchingPairs::Change& change : touching.update(found)) {
            const BodyPair& p = change.pair;
            events.push_back(change.enter ? enterEvent(p, *foundIn[change.found])
                                          : ContactEvent{p.type, false, userOf(p.a), userOf(p.b)});
        }
    }

    ContactEvent enterEvent(const BodyPair& key, const btPersistentManifold& m) const {
        ContactEvent e{key.type, true, userOf(key.a), userOf(key.b)};
        if (key.type == ContactType::Trigger) return e;
        int deepest = 0;
        for (int i = 1; i < m.getNumContacts(); ++i)
            if (m.getContactPoint(i).getDistance() < m.getContactPoint(deepest).getDistance())
                deepest = i;
        const btManifoldPoint& p = m.getContactPoint(deepest);
        e.relativeVelocity = bodies[key.a].velocityBefore - bodies[key.b].velocityBefore;
        // Bullet's normal points from body1 to body0; the event's from B to A.
        bool aIsBody0 = static_cast<std::uint32_t>(m.getBody0()->getUserIndex()) == key.a;
        e.point = toGlm(aIsBody0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
        e.normal = toGlm(aIsBody0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB);
        return e;
    }
};

World::World(glm::vec3 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
World::~World() = default;

BodyId World::createBody(const BodyDesc& desc, std::span<const Shape> shapes) {
    BodyId id = impl_->bodies.add();
    Body& b = *impl_->find(id);
    b.type = desc.type;
    b.mass = std::max(desc.mass, kMinMass);
    b.useGravity = desc.useGravity;
    b.canSleep = desc.canSleep;
    b.continuousCollision = desc.continuousCollision;
    b.userData = desc.userData;
    b.shapes.assign(shapes.begin(), shapes.end());
    b.motion.setWorldTransform(toBt(Pose{desc.position, desc.rotation}));
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, &b.motion, &impl_->emptyShape);
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = desc.linearDamping;
    info.m_angularDamping = desc.angularDamping;
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setFlags(BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setUserIndex(static_cast<int>(id.index));
    b.rigid->setUserIndex2(0);
    impl_->rebuild(b);
    impl_->track(id.index, b.type);
    return id;
}

void World::destroyBody(BodyId id) {
    Body* b = impl_->find(id);
    if (!b) return;
    impl_->detach(*b);
    impl_->track(id.index, BodyType::Static);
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
    Body* b = impl_->find(id);
    if (!b) return;
    b->shapes.assign(shapes.begin(), shapes.end());
    impl_->rebuild(*b);
}

void World::setType(BodyId id, BodyType type) {
    Body* b = impl_->find(id);
    if (!b || b->type == type) return;
    btTransform current = b->transform();
    b->type = type;
    ++b->poseVersion;
    // A kinematic body starts from where it stands; every body starts its new kind at rest.
    b->motion.setWorldTransform(current);
    b->rigid->setWorldTransform(current);
    b->rigid->setInterpolationWorldTransform(current);
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->velocityBefore = glm::vec3(0.0f);
    impl_->rebuild(*b);
    impl_->track(id.index, type);
}

BodyType World::type(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? b->type : BodyType::Static;
}

void World::setMass(BodyId id, float mass) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->mass = std::max(mass, kMinMass);
    impl_->rebuild(*b);
}

void World::setUseGravity(BodyId id, bool useGravity) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->useGravity = useGravity;
    impl_->applyGravity(*b);
}

void World::setCanSleep(BodyId id, bool canSleep) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->canSleep = canSleep;
    impl_->applyActivation(*b);
}

void World::setContinuousCollision(BodyId id, bool continuous) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->continuousCollision = continuous;
    impl_->applyContinuous(*b);
}

void World::setMaterial(BodyId id, float friction, float restitution) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->rigid->setFriction(friction);
    b->rigid->setRestitution(restitution);
}

void World::setDamping(BodyId id, float linear, float angular) {
    Body* b = impl_->find(id);
    if (b) b->rigid->setDamping(linear, angular);
}

void World::setPose(BodyId id, const Pose& pose) {
    Body* b = impl_->find(id);
    if (!b) return;
    ++b->poseVersion;
    btTransform t = toBt(pose);
    b->motion.setWorldTransform(t);
    if (b->type == BodyType::Kinematic) return;
    b->rigid->setWorldTransform(t);
    b->rigid->setInterpolationWorldTransform(t);
    if (Impl::inWorld(*b)) impl_->world.updateSingleAabb(b->rigid.get());
    if (b->sensor) {
        b->sensor->setWorldTransform(t);
        impl_->world.updateSingleAabb(b->sensor.get());
    }
    if (b->type == BodyType::Dynamic) b->rigid->activate(true);
}

std::uint64_t World::poseVersion(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? b->poseVersion : 0;
}

Pose World::pose(BodyId id) const {
    Body* b = impl_->find(id);
    if (!b) return {};
    btTransform t = b->transform();
    return {toGlm(t.getOrigin()), toGlm(t.getRotation())};
}

glm::vec3 World::velocity(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? toGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void World::setVelocity(BodyId id, glm::vec3 velocity) {
    Body* b = impl_->find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->setLinearVelocity(toBt(velocity));
    b->rigid->activate(true);
}

glm::vec3 World::angularVelocity(BodyId id) const {
    Body* b = impl_->find(id);
    return b ? toGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

void World::setAngularVelocity(BodyId id, glm::vec3 velocity) {
    Body* b = impl_->find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->setAngularVelocity(toBt(velocity));
    b->rigid->activate(true);
}

void World::applyImpulse(BodyId id, glm::vec3 impulse) {
    Body* b = impl_->find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->applyCentralImpulse(toBt(impulse));
    b->rigid->activate(true);
}

void World::applyForce(BodyId id, glm::vec3 force) {
    Body* b = impl_->find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->applyCentralForce(toBt(force));
    b->rigid->activate(true);
}

void World::addVelocity(BodyId id, glm::vec3 change) {
    Body* b = impl_->find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() + toBt(change));
    b->rigid->activate(true);
}

void World::setGravity(glm::vec3 gravity) {
    impl_->gravity = gravity;
    impl_->world.setGravity(toBt(gravity));
    impl_->bodies.forEach([this](std::uint32_t, Body& b) { impl_->applyGravity(b); });
}

glm::vec3 World::gravity() const {
    return impl_->gravity;
}

void World::step(float dt) {
    if (dt <= 0.0f) {
        impl_->events.clear();
        return;
    }
    // Contacts are found at the poses bodies hold when the step begins; triggers join them there.
    // A static body stands at rest where it was placed, its sensor with it.
    for (std::uint32_t i : impl_->moving) {
        Body& b = impl_->bodies[i];
        b.velocityBefore = toGlm(b.rigid->getLinearVelocity());
        if (b.sensor) b.sensor->setWorldTransform(b.transform());
        b.stepStart = b.rigid->getWorldTransform();
    }
    impl_->world.stepSimulation(dt, 0);
    for (std::uint32_t i : impl_->moving) {
        Body& b = impl_->bodies[i];
        if (b.type == BodyType::Dynamic &&
            std::memcmp(&b.stepStart, &b.rigid->getWorldTransform(), sizeof(btTransform)) != 0)
            ++b.poseVersion;
    }
    impl_->collectEvents();
}

const std::vector<ContactEvent>& World::events() const {
    return impl_->events;
}

}  // namespace engine::physics3d
