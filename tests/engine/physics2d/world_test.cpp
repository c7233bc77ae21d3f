/*
 * Drives the 2D physics World in fixed steps and checks speeds, positions and contact events
 * against motion worked out by hand. Small helpers build shapes and bodies, each test makes its
 * own World, and run() steps it while a callback looks at the state after the step just taken.
 * Events name bodies by their userData, and a Tally counts the enters and exits of one such pair.
 * The numbers rest on a step of 0.02 s: 25 steps are half a second.
 */
#include "engine/physics2d/world.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics_common/contact_tally.h"

namespace {

using namespace engine::physics2d;
using namespace physics_test;

// Ids start at 1: runs that ask for the pair 0, 0 name no body made here and serve to let time
// pass.
constexpr std::uint64_t kFloor = 1;
constexpr std::uint64_t kBall = 2;
constexpr std::uint64_t kZone = 3;

// Leaves kind alone, so a default Shape must already be a circle; box() has to set it.
Shape circle(float radius, float bounciness = 0.0f) {
    Shape s;
    s.radius = radius;
    s.bounciness = bounciness;
    return s;
}

Shape box(glm::vec2 half, bool trigger = false) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    s.trigger = trigger;
    return s;
}

// The box is 1 m thick with its centre at -0.5, which puts the top face at y = 0; the landing
// heights in the tests count from there.
BodyId addFloor(World& world) {
    BodyDesc desc;
    desc.type = BodyType::Static;
    desc.position = {0.0f, -0.5f};
    desc.userData = kFloor;
    Shape s = box({20.0f, 0.5f});
    return world.createBody(desc, std::span(&s, 1));
}

// Sets no type: a default 2D BodyDesc is dynamic. The radius of 0.25 is part of the numbers in the
// tests below.
BodyId addBall(World& world, glm::vec2 at, float bounciness = 0.0f, float gravityScale = 1.0f) {
    BodyDesc desc;
    desc.position = at;
    desc.gravityScale = gravityScale;
    desc.userData = kBall;
    Shape s = circle(0.25f, bounciness);
    return world.createBody(desc, std::span(&s, 1));
}

TEST(physics2d, DampingSetWhileMovingSlowsTheBody) {
    World world;
    BodyId ball = addBall(world, {0.0f, 0.0f}, 0.0f, 0.0f);
    world.setVelocity(ball, {10.0f, 0.0f});
    run(world, 25, ContactType::Collision, 0, 0);
    EXPECT_FLOAT_EQ(world.velocity(ball).x, 10.0f);

    // The tap-timing game adds drag to the driven ball step by step until it stops.
    float expected = 10.0f;
    // Each step divides the speed by 1 + step * damping. The first divisor is 1 + 0.02 * 0.16 =
    // 1.0032, the fiftieth 1.16, and together they bring 10 m/s down to about 0.2.
    for (int i = 0; i < 50; ++i) {
        float damping = 0.16f * float(i + 1);
        world.setLinearDamping(ball, damping);
        world.step(kStep);
        expected /= 1.0f + kStep * damping;
    }
    EXPECT_NEAR(world.velocity(ball).x, expected, 1e-3f);
    EXPECT_LT(world.velocity(ball).x, 1.0f);
}

TEST(physics2d, BodySwitchedToStaticStopsAtOnce) {
    World world;
    BodyId ball = addBall(world, {0.0f, 5.0f});
    world.setVelocity(ball, {4.0f, 0.0f});
    run(world, 10, ContactType::Collision, 0, 0);

    world.setType(ball, BodyType::Static);
    EXPECT_EQ(world.velocity(ball), glm::vec2(0.0f));
    glm::vec2 heldAt = world.position(ball);
    run(world, 20, ContactType::Collision, 0, 0);
    EXPECT_EQ(world.position(ball), heldAt);

    // The old 4 m/s must not come back with the dynamic type: only gravity acts, for 25 * 0.02 =
    // 0.5 s.
    world.setType(ball, BodyType::Dynamic);
    run(world, 25, ContactType::Collision, 0, 0);
    EXPECT_NEAR(world.velocity(ball).x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.velocity(ball).y, -9.81f * 0.5f, 0.05f);
}

TEST(physics2d, LandingBallEntersOnceAndRestsWithoutExit) {
    World world;
    addFloor(world);
    addBall(world, {0.0f, 3.0f});
    // The centre falls 2.75 m, from 3 to 0.25, which gives sqrt(2 * 9.81 * 2.75), about 7.3 m/s,
    // well past the 5 asked for.
    Tally t = run(world, 200, ContactType::Collision, kBall, kFloor, [&](int) {
        for (const ContactEvent& e : world.events()) {
            // Either body may come first in the pair, and normal and relativeVelocity are told
            // from A's side, so the sign turns them to the ball's view.
            float fromBall = e.userA == kBall ? 1.0f : -1.0f;
            EXPECT_NEAR(fromBall * e.normal.y, 1.0f, 1e-3f);
            EXPECT_LT(fromBall * e.relativeVelocity.y, -5.0f);
            EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
        }
    });
    EXPECT_EQ(t.enters, 1);
    EXPECT_EQ(t.exits, 0);
}

TEST(physics2d, SlowBallsStillBounce) {
    World world;
    addFloor(world);
    // Dropped from 2 cm it meets the floor at about 0.6 m/s, below Box2D's default threshold.
    BodyId ball = addBall(world, {0.0f, 0.27f}, 0.8f);
    bool rose = false;
    run(world, 30, ContactType::Collision, 0, 0,
        [&](int) { rose = rose || world.velocity(ball).y > 0.2f; });
    EXPECT_TRUE(rose);
}

TEST(physics2d, TriggerReportsEnterAndExitAndLetsTheBallThrough) {
    World world(glm::vec2(0.0f));
    BodyDesc zone;
    zone.type = BodyType::Static;
    zone.userData = kZone;
    Shape zoneShape = box({1.0f, 1.0f}, true);
    world.createBody(zone, std::span(&zoneShape, 1));
    BodyDesc other = zone;
    other.type = BodyType::Dynamic;
    other.position = {-3.0f, 0.0f};
    other.velocity = {6.0f, 0.0f};
    other.userData = 4;
    world.createBody(other, std::span(&zoneShape, 1));  // a trigger too: never reported

    BodyId ball = addBall(world, {-3.0f, 0.0f});
    world.setVelocity(ball, {6.0f, 0.0f});
    // At 0.12 m a step the ball touches the zone at x = -1.25, leaves it at 1.25 and ends near
    // 4.2, so 60 steps cover both events.
    Tally t = run(world, 60, ContactType::Trigger, kBall, kZone);
    EXPECT_EQ(t.enters, 1);
    EXPECT_EQ(t.exits, 1);
    EXPECT_FLOAT_EQ(world.velocity(ball).x, 6.0f);
    EXPECT_EQ(run(world, 1, ContactType::Trigger, 4, kZone).enters, 0);
}

TEST(physics2d, MovePositionReachesTargetPushesAndKeepsFormerVelocity) {
    World world(glm::vec2(0.0f));
    BodyDesc striker;
    striker.type = BodyType::Kinematic;
    striker.userData = 5;
    Shape s = circle(0.5f);
    BodyId id = world.createBody(striker, std::span(&s, 1));
    BodyId ball = addBall(world, {1.5f, 0.0f});

    // The callback runs after its step, so a target set at i is reached in the next one: i = 8
    // asks for 2.0 and the tenth step gets there. The 2.2 asked for at i = 9 is never stepped.
    Tally t = run(world, 10, ContactType::Collision, 5, kBall, [&](int i) {
        world.movePosition(id, {0.2f * float(i + 2), 0.0f});
    });
    EXPECT_NEAR(world.position(id).x, 2.0f, 1e-4f);
    EXPECT_EQ(world.velocity(id), glm::vec2(0.0f));  // nothing more once the finger stops
    EXPECT_EQ(t.enters, 1);
    EXPECT_GT(world.velocity(ball).x, 5.0f);
}

TEST(physics2d, TeleportedBodyShovesTheOneItLandsOn) {
    // The push-out game sets positions directly and lets the solver part the wrestlers.
    World world(glm::vec2(0.0f));
    BodyDesc wrestler;
    wrestler.fixedRotation = true;
    wrestler.userData = 6;
    Shape s = circle(0.5f);
    BodyId lower = world.createBody(wrestler, std::span(&s, 1));
    wrestler.position = {0.0f, 1.0f};
    wrestler.userData = 7;
    BodyId upper = world.createBody(wrestler, std::span(&s, 1));

    // Centres 0.6 apart with radii of 0.5 overlap by 0.4; an even split would lift the upper body
    // from 1.0 to 1.2.
    world.setTransform(lower, {0.0f, 0.4f}, 0.0f);
    Tally t = run(world, 10, ContactType::Collision, 6, 7);
    EXPECT_EQ(t.enters, 1);
    EXPECT_GT(world.position(upper).y, 1.1f);
}

TEST(physics2d, PointQueriesFindTheBodiesUnderAPoint) {
    World world;
    addFloor(world);
    BodyId ball = addBall(world, {2.0f, 2.0f});
    BodyDesc zone;
    zone.type = BodyType::Static;
    zone.position = {2.0f, 2.0f};
    zone.userData = kZone;
    Shape zoneShape = box({1.0f, 1.0f}, true);
    world.createBody(zone, std::span(&zoneShape, 1));

    EXPECT_TRUE(world.containsPoint(ball, {2.1f, 2.1f}));
    EXPECT_FALSE(world.containsPoint(ball, {2.5f, 2.0f}));
    std::vector<std::uint64_t> hits = world.bodiesAt({2.1f, 2.1f});
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::uint64_t>{kBall, kZone}));
    EXPECT_EQ(world.bodiesAt({0.0f, -0.9f}), std::vector<std::uint64_t>{kFloor});
    EXPECT_TRUE(world.bodiesAt({0.0f, 5.0f}).empty());
}

TEST(physics2d, TypeSwitchInAnEventHandlerStopsTheBall) {
    // The hockey ball turns static when it reaches a goal.
    World world(glm::vec2(0.0f));
    BodyDesc goal;
    goal.type = BodyType::Static;
    goal.position = {3.0f, 0.0f};
    goal.userData = 8;
    Shape goalShape = box({0.5f, 2.0f});
    world.createBody(goal, std::span(&goalShape, 1));
    BodyId ball = addBall(world, {0.0f, 0.0f}, 1.0f);
    world.setVelocity(ball, {5.0f, 0.0f});

    int goals = 0;
    for (int i = 0; i < 50; ++i) {
        world.step(kStep);
        for (const ContactEvent& e : world.events())
            if (e.enter && (e.userA == 8 || e.userB == 8)) {
                goals += 1;
                // Switched while the loop still walks the events, so a type change must leave that
                // list usable. As a static body the fully bouncy ball stays put and does not enter
                // the static goal again.
                world.setType(ball, BodyType::Static);
            }
    }
    EXPECT_EQ(goals, 1);
    EXPECT_EQ(world.velocity(ball), glm::vec2(0.0f));
    EXPECT_LT(world.position(ball).x, 3.0f);
}

TEST(physics2d, ShapesAndBodiesCanGoAtRunTime) {
    World world;
    addFloor(world);
    BodyId ball = addBall(world, {0.0f, 0.25f});
    EXPECT_EQ(run(world, 5, ContactType::Collision, kBall, kFloor).enters, 1);

    world.setShapes(ball, std::array{circle(0.25f)});  // rebuilt: still the same contact
    EXPECT_EQ(run(world, 5, ContactType::Collision, kBall, kFloor).enters, 0);

    world.setShapes(ball, std::array{circle(0.0f)});  // scaled to nothing
    // Losing the shape is reported as an exit, unlike the destroyed bodies below, which leave no
    // event. One second of free fall then takes the ball far below -1.
    Tally gone = run(world, 50, ContactType::Collision, kBall, kFloor);
    EXPECT_EQ(gone.exits, 1);
    EXPECT_LT(world.position(ball).y, -1.0f);

    BodyId resting = addBall(world, {5.0f, 0.25f});
    run(world, 5, ContactType::Collision, 0, 0);
    world.destroyBody(resting);
    world.destroyBody(ball);
    EXPECT_FALSE(world.contains(resting));
    world.step(kStep);
    EXPECT_TRUE(world.events().empty());
    EXPECT_EQ(world.bodyCount(), 1u);
}

}  // namespace
