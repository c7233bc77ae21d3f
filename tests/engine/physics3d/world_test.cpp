/*
 * Checks the 3D physics World directly, without components: bodies are made from a BodyDesc and a
 * span of shapes, run() or a plain step() moves time on, and poses, velocities and contact events
 * are read back. The BodyId from createBody is the handle for later calls, while events name
 * bodies by userData. A contact is expected to give one enter when it begins and one exit when it
 * ends, except that destroying a body ends its contacts without an event. Steps are 0.02 s long,
 * so 50 of them make a second.
 */
#include "engine/physics3d/world.h"

#include <gtest/gtest.h>

#include "tests/engine/physics_common/contact_tally.h"

namespace {

using namespace engine::physics3d;
using namespace physics_test;

constexpr std::uint64_t kGround = 1;
constexpr std::uint64_t kBall = 2;
constexpr std::uint64_t kZone = 3;

Shape sphere(float radius, bool trigger = false) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    s.trigger = trigger;
    return s;
}

Shape box(glm::vec3 half, bool trigger = false) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    s.trigger = trigger;
    return s;
}

// Leaves type and position at their defaults: a 3D BodyDesc is static and at the origin, which
// puts the plane at y = 0.
BodyId addGround(World& world) {
    Shape plane;
    plane.kind = ShapeKind::Plane;
    BodyDesc desc;
    desc.userData = kGround;
    return world.createBody(desc, std::span(&plane, 1));
}

// The mass of 0.16 enters the numbers of the impulse tests, and sleep is off so that a ball at
// rest keeps being simulated.
BodyId addBall(World& world, glm::vec3 at, float restitution = 0.6f) {
    BodyDesc desc;
    desc.type = BodyType::Dynamic;
    desc.mass = 0.16f;
    desc.position = at;
    desc.restitution = restitution;
    desc.canSleep = false;
    desc.userData = kBall;
    Shape s = sphere(0.1f);
    return world.createBody(desc, std::span(&s, 1));
}

BodyId addZone(World& world, glm::vec3 at, BodyType type = BodyType::Static) {
    BodyDesc desc;
    desc.type = type;
    desc.position = at;
    desc.userData = kZone;
    Shape s = box({1.0f, 1.0f, 1.0f}, true);
    return world.createBody(desc, std::span(&s, 1));
}

// A ball at rest on the ground at the origin, free to fall asleep.
void addLyingBall(World& world) {
    BodyDesc lying;
    lying.type = BodyType::Dynamic;
    lying.position = {0.0f, 0.1f, 0.0f};
    lying.userData = kBall;
    Shape s = sphere(0.1f);
    world.createBody(lying, std::span(&s, 1));
}

TEST(physics3d, ThrownBallBouncesOffGroundWithOneEnterPerBounce) {
    World world;
    addGround(world);
    BodyId ball = addBall(world, {0.0f, 2.0f, 0.0f});
    // The factor 0.16 cancels the ball's mass and leaves a change of (3, -2, 0) m/s.
    world.applyImpulse(ball, glm::vec3(3.0f, -2.0f, 0.0f) * 0.16f);

    float apexAfterBounce = 0.0f;
    bool bounced = false;
    Tally first = run(world, 200, ContactType::Collision, kBall, kGround, [&](int) {
        if (world.velocity(ball).y > 0.0f) bounced = true;
        // Only heights after the turn upwards count; otherwise the starting 2.0 would pass as the
        // apex. The ball lands at about 6.4 m/s and leaves at 0.6 of that, 3.9, enough to rise
        // some 0.76 m.
        if (bounced) apexAfterBounce = std::max(apexAfterBounce, world.pose(ball).position.y);
        for (const ContactEvent& e : world.events())
            if (e.enter) {
                // Seen from the ball: pushed up by the ground, met while falling onto it.
                float fromBall = e.userA == kBall ? 1.0f : -1.0f;
                EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
                EXPECT_NEAR(fromBall * e.normal.y, 1.0f, 1e-3f);
                EXPECT_LT(fromBall * e.relativeVelocity.y, 0.0f);
            }
    });
    EXPECT_TRUE(bounced);
    EXPECT_GT(apexAfterBounce, 0.5f);  // restitution 0.6 against a 2 m drop
    EXPECT_GE(first.enters, 2);        // several bounces, each its own contact
    // The run may end with the ball still touching, which leaves the last enter without its exit.
    EXPECT_GE(first.exits, first.enters - 1);
    EXPECT_GT(world.pose(ball).position.x, 1.0f);
}

TEST(physics3d, RestingBodiesTouchOnceWithoutFlicker) {
    // A sphere rolls, a box rests on its face and a two-part body lies on two manifolds.
    World world;
    addGround(world);
    BodyId ball = addBall(world, {0.0f, 0.1f, 0.0f}, 0.0f);
    world.setVelocity(ball, {1.0f, 0.0f, 0.0f});

    // Sleep is off here, and pair copies that, so all three bodies keep being solved for the full
    // 10 s.
    BodyDesc crate;
    crate.type = BodyType::Dynamic;
    crate.position = {0.0f, 0.25f, 5.0f};
    crate.canSleep = false;
    crate.userData = 4;
    Shape crateShape = box({0.25f, 0.25f, 0.25f});
    world.createBody(crate, std::span(&crateShape, 1));

    BodyDesc pair = crate;
    pair.position = {0.0f, 0.2f, -5.0f};
    pair.userData = 5;
    Shape parts[2] = {sphere(0.2f), sphere(0.2f)};
    parts[0].center = {-0.5f, 0.0f, 0.0f};
    parts[1].center = {0.5f, 0.0f, 0.0f};
    world.createBody(pair, parts);

    // Indexed by userData, the largest being 5; a body with a higher number would need a longer
    // array.
    int enters[6] = {};
    int exits = 0;
    for (int i = 0; i < 500; ++i) {
        world.step(kStep);
        for (const ContactEvent& e : world.events()) {
            ASSERT_EQ(e.type, ContactType::Collision);
            if (e.enter)
                enters[e.userA == kGround ? e.userB : e.userA] += 1;
            else
                exits += 1;
        }
    }
    EXPECT_EQ(enters[kBall], 1);
    EXPECT_EQ(enters[4], 1);
    EXPECT_EQ(enters[5], 1);
    EXPECT_EQ(exits, 0);
}

struct Mover {
    const char* name;
    BodyType type;
    bool useGravity;
};

// A trigger must notice whatever crosses it, however that body is moved.
TEST(physics3d, TriggerReportsOneEnterAndExitForEveryKindOfMover) {
    for (Mover m : {Mover{"dynamic", BodyType::Dynamic, true},
                    Mover{"gravity-less", BodyType::Dynamic, false},
                    Mover{"kinematic", BodyType::Kinematic, false}}) {
        SCOPED_TRACE(m.name);
        World world;
        addZone(world, {0.0f, 0.0f, 0.0f});
        BodyDesc desc;
        desc.type = m.type;
        // With gravity the ball has sunk about half a metre by the time it reaches the zone at x =
        // -1.1, and it leaves through the bottom; the other two go straight across.
        desc.useGravity = m.useGravity;
        desc.position = {-3.0f, 0.5f, 0.0f};
        desc.userData = kBall;
        Shape s = sphere(0.1f);
        BodyId body = world.createBody(desc, std::span(&s, 1));
        if (m.type == BodyType::Dynamic) world.setVelocity(body, {6.0f, 0.0f, 0.0f});

        Tally t = run(world, 60, ContactType::Trigger, kBall, kZone, [&](int i) {
            if (m.type == BodyType::Kinematic)
                world.setPose(body, {{-3.0f + 6.0f * kStep * float(i + 1), 0.5f, 0.0f}});
        });
        EXPECT_EQ(t.enters, 1);
        EXPECT_EQ(t.exits, 1);
        EXPECT_GT(world.pose(body).position.x, 1.5f);  // passed through, not pushed back
    }
}

TEST(physics3d, MovingTriggerFindsStaticAndRestingBodies) {
    // A fielder's catch zone carried by a kinematic body sweeps over a ball lying still.
    World world;
    addGround(world);
    addLyingBall(world);
    BodyId zone = addZone(world, {-4.0f, 0.5f, 0.0f}, BodyType::Kinematic);

    // Touch begins when the zone's centre is at -1.1, the 29th pose, and ends past 1.1; the
    // remaining steps carry it well away.
    Tally ball = run(world, 100, ContactType::Trigger, kZone, kBall, [&](int i) {
        world.setPose(zone, {{-4.0f + 0.1f * float(i + 1), 0.5f, 0.0f}});
    });
    EXPECT_EQ(ball.enters, 1);
    EXPECT_EQ(ball.exits, 1);
    // The zone also spans the ground plane all along: a kinematic trigger sees static bodies.
    World again;
    addGround(again);
    addZone(again, {0.0f, 0.5f, 0.0f}, BodyType::Kinematic);
    EXPECT_EQ(run(again, 5, ContactType::Trigger, kZone, kGround).enters, 1);
}

TEST(physics3d, TriggerOnlyStaticBodyFollowsItsPoseAndCanBecomeDynamic) {
    // A fielder's catch zone: no solid shape, placed by setPose, later given a rigid body.
    World world;
    addGround(world);
    addLyingBall(world);
    BodyId zone = addZone(world, {-5.0f, 0.5f, 0.0f});
    EXPECT_EQ(run(world, 3, ContactType::Trigger, kZone, kBall).enters, 0);
    world.setPose(zone, {{0.0f, 0.5f, 0.0f}});
    Tally placed = run(world, 3, ContactType::Trigger, kZone, kBall);
    EXPECT_EQ(placed.enters, 1);
    EXPECT_EQ(placed.exits, 0);

    world.setType(zone, BodyType::Dynamic);
    // Ten steps are 0.2 s, about 0.2 m of fall from 0.5; the ball stays inside the zone meanwhile.
    run(world, 10, ContactType::Trigger, kZone, kBall);
    EXPECT_LT(world.pose(zone).position.y, 0.4f);  // falls: no solid shape to stand on
    world.setType(zone, BodyType::Static);
    // Moving away still gives an exit, so the overlap must be known after the two changes of type.
    world.setPose(zone, {{-5.0f, 0.5f, 0.0f}});
    EXPECT_EQ(run(world, 3, ContactType::Trigger, kZone, kBall).exits, 1);
    EXPECT_EQ(world.pose(zone).position.x, -5.0f);
    world.setPose(zone, {{0.0f, 0.5f, 0.0f}});
    EXPECT_EQ(run(world, 3, ContactType::Trigger, kZone, kBall).enters, 1);
    world.destroyBody(zone);
    // The zone went while it overlapped the ball, yet neither an enter nor an exit follows.
    Tally gone = run(world, 3, ContactType::Trigger, kZone, kBall);
    EXPECT_EQ(gone.enters + gone.exits, 0);
}

TEST(physics3d, GravityCanBeSwitchedPerBodyAtRunTime) {
    World world;
    BodyId ball = addBall(world, {0.0f, 10.0f, 0.0f});
    world.setUseGravity(ball, false);
    run(world, 50, ContactType::Collision, 0, 0);
    EXPECT_FLOAT_EQ(world.pose(ball).position.y, 10.0f);

    world.setUseGravity(ball, true);
    run(world, 50, ContactType::Collision, 0, 0);
    EXPECT_NEAR(world.velocity(ball).y, -9.81f, 0.05f);

    world.setUseGravity(ball, false);
    run(world, 25, ContactType::Collision, 0, 0);
    EXPECT_NEAR(world.velocity(ball).y, -9.81f, 0.05f);  // coasts on

    // Other bodies keep the world's gravity meanwhile.
    BodyId other = addBall(world, {5.0f, 10.0f, 0.0f});
    run(world, 50, ContactType::Collision, 0, 0);
    EXPECT_NEAR(world.velocity(other).y, -9.81f, 0.05f);
}

TEST(physics3d, KinematicSwitchFreezesAndReleasesBody) {
    World world;
    addGround(world);
    BodyId ball = addBall(world, {0.0f, 5.0f, 0.0f}, 0.0f);
    // Gives the ball about 3.9 m/s downwards before the switch, so that holding still is a real
    // change.
    run(world, 20, ContactType::Collision, 0, 0);

    world.setType(ball, BodyType::Kinematic);
    float heldAt = world.pose(ball).position.y;
    run(world, 50, ContactType::Collision, 0, 0);
    EXPECT_FLOAT_EQ(world.pose(ball).position.y, heldAt);

    world.setPose(ball, {{2.0f, 3.0f, 0.0f}});
    run(world, 1, ContactType::Collision, 0, 0);
    EXPECT_EQ(world.pose(ball).position, glm::vec3(2.0f, 3.0f, 0.0f));
    // A kinematic body meets no static one: driven into the ground it reports nothing.
    Tally t = run(world, 10, ContactType::Collision, kBall, kGround, [&](int) {
        // The ball's centre is set right on the plane, deep enough for a contact if this pair were
        // looked at.
        world.setPose(ball, {{2.0f, 0.0f, 0.0f}});
    });
    EXPECT_EQ(t.enters, 0);

    // Pose and type change with no step between: the 3 m jump must not be taken for a speed.
    world.setPose(ball, {{2.0f, 3.0f, 0.0f}});
    world.setType(ball, BodyType::Dynamic);
    EXPECT_EQ(world.velocity(ball), glm::vec3(0.0f));
    // The fall of 2.9 m takes about 0.77 s, 39 steps; without restitution the ball then stays
    // down, so there is a single enter.
    Tally landing = run(world, 100, ContactType::Collision, kBall, kGround);
    EXPECT_EQ(landing.enters, 1);
    EXPECT_LT(world.pose(ball).position.y, 1.0f);
}

TEST(physics3d, KinematicBodyPushesDynamicBodies) {
    World world;
    BodyDesc bat;
    bat.type = BodyType::Kinematic;
    bat.position = {-1.0f, 0.0f, 0.0f};
    bat.userData = 7;
    Shape batShape = box({0.2f, 0.5f, 0.5f});
    BodyId batId = world.createBody(bat, std::span(&batShape, 1));
    BodyId ball = addBall(world, {0.0f, 0.0f, 0.0f});
    world.setUseGravity(ball, false);

    // The bat does 0.05 m a step, 2.5 m/s, and its face at +0.2 meets the ball's near side when
    // its centre is at -0.3, at the 14th pose.
    Tally t = run(world, 40, ContactType::Collision, 7, kBall, [&](int i) {
        world.setPose(batId, {{-1.0f + 0.05f * float(i + 1), 0.0f, 0.0f}});
    });
    EXPECT_EQ(t.enters, 1);
    EXPECT_GT(world.velocity(ball).x, 1.0f);
}

TEST(physics3d, ImpulseScalesWithMassAndVelocityChangeDoesNot) {
    World world(glm::vec3(0.0f));
    BodyId ball = addBall(world, {0.0f, 0.0f, 0.0f});
    world.applyImpulse(ball, {0.32f, 0.0f, 0.0f});
    world.step(kStep);
    // 0.32 divided by the mass of 0.16 is 2 m/s, whereas the 3 m/s added below arrives as given.
    EXPECT_NEAR(world.velocity(ball).x, 2.0f, 1e-4f);
    world.addVelocity(ball, {0.0f, 0.0f, 3.0f});
    world.step(kStep);
    EXPECT_NEAR(world.velocity(ball).z, 3.0f, 1e-4f);
    world.setVelocity(ball, glm::vec3(0.0f));
    world.applyForce(ball, {0.16f, 0.0f, 0.0f});  // 1 m/s^2 for one step only
    world.step(kStep);
    // A second step shows that the force does not last: 0.16 / 0.16 * 0.02 = 0.02 m/s comes from
    // the first, and a lasting force would give 0.04.
    world.step(kStep);
    EXPECT_NEAR(world.velocity(ball).x, kStep, 1e-4f);
}

TEST(physics3d, ShapesScaledToNothingVanish) {
    World world;
    addGround(world);
    BodyId ball = addBall(world, {0.0f, 0.1f, 0.0f}, 0.0f);
    EXPECT_EQ(run(world, 10, ContactType::Collision, kBall, kGround).enters, 1);

    world.setShapes(ball, std::array{sphere(0.0f)});
    Tally t = run(world, 50, ContactType::Collision, kBall, kGround);
    EXPECT_EQ(t.exits, 1);  // it stops touching, as if it had left
    EXPECT_LT(world.pose(ball).position.y, -1.0f);
}

TEST(physics3d, DestroyedBodyEndsItsPairsSilentlyAndItsIdGoesStale) {
    World world;
    addGround(world);
    BodyId ball = addBall(world, {0.0f, 0.1f, 0.0f}, 0.0f);
    run(world, 5, ContactType::Collision, 0, 0);
    world.destroyBody(ball);
    EXPECT_FALSE(world.contains(ball));
    world.step(kStep);
    EXPECT_TRUE(world.events().empty());

    BodyId next = addBall(world, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(next.index, ball.index);            // the slot is reused ...
    world.setVelocity(ball, {9.0f, 0.0f, 0.0f});  // ... but the old id reaches nothing
    EXPECT_EQ(world.velocity(next), glm::vec3(0.0f));
    EXPECT_EQ(world.bodyCount(), 2u);
}

TEST(physics3d, ContinuousCollisionStopsFastBallAtThinWall) {
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        World world(glm::vec3(0.0f));
        BodyDesc wall;
        wall.position = {2.0f, 0.0f, 0.0f};
        Shape wallShape = box({0.02f, 2.0f, 2.0f});
        world.createBody(wall, std::span(&wallShape, 1));
        BodyDesc desc;
        desc.type = BodyType::Dynamic;
        desc.continuousCollision = continuous;
        Shape s = sphere(0.05f);
        BodyId ball = world.createBody(desc, std::span(&s, 1));
        // 1.6 m a step against a wall 0.04 m thick: the ball stands at 1.6 and then at 3.2, so
        // without the continuous check no step finds the two touching.
        world.setVelocity(ball, {80.0f, 0.0f, 0.0f});
        run(world, 10, ContactType::Collision, 0, 0);
        EXPECT_EQ(world.pose(ball).position.x < 2.0f, continuous);
    }
}

TEST(physics3d, BodyWithSolidAndTriggerShapesReportsBoth) {
    // A fielder: a solid body that stops the ball and a wider catch zone around it.
    World world(glm::vec3(0.0f));
    BodyDesc fielder;
    fielder.userData = kZone;
    // The ball, 0.1 in radius, meets the sphere at x = -1.1 and the box's face at -0.4, so the
    // trigger has to come first.
    Shape shapes[2] = {box({0.3f, 1.0f, 0.3f}), sphere(1.0f, true)};
    world.createBody(fielder, shapes);
    BodyId ball = addBall(world, {-3.0f, 0.0f, 0.0f}, 0.0f);
    world.setVelocity(ball, {5.0f, 0.0f, 0.0f});

    std::vector<ContactType> order;
    // The tally is not used; the callback takes enters from all pairs, so the exact match below
    // also rules out a repeated one.
    run(world, 50, ContactType::Collision, 0, 0, [&](int) {
        for (const ContactEvent& e : world.events())
            if (e.enter) order.push_back(e.type);
    });
    EXPECT_EQ(order, (std::vector{ContactType::Trigger, ContactType::Collision}));
    EXPECT_LT(world.pose(ball).position.x, -0.3f);
}

}  // namespace
