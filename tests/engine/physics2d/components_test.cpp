/*
 * Checks the 2D physics components through a running App: colliders and bodies are placed on game
 * objects, time is stepped, and positions, velocities and callbacks are compared with worked-out
 * geometry. Table builds a gravity-free scene with movable discs and fixed walls, and Recorder
 * logs the contacts its object hears. Several tests change things in mid-run, such as a body's
 * type, its drag, a transform or a component, because the simulation has to pick such edits up.
 * Point queries show where the colliders stand, in some tests without a step in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/physics2d/physics2d.h"

namespace {

using namespace engine;

// Writes every 2D contact callback as "<kind> <other's name>".
class Recorder : public Component {
public:
    // Kept in order of arrival, so comparing the whole list also catches repeated or missing
    // events.
    std::vector<std::string> heard;

    void onCollisionEnter2D(const Collision& c) override { note("enter", *c.other); }
    void onCollisionExit2D(const Collision& c) override { note("exit", *c.other); }
    void onTriggerEnter2D(GameObject& other) override { note("trigger enter", other); }
    void onTriggerExit2D(GameObject& other) override { note("trigger exit", other); }

private:
    void note(const char* kind, GameObject& other) {
        heard.push_back(std::string(kind) + " " + other.name());
    }
};

// A top-down table; the world-level tests share the suite name, so no fixture class.
struct Table {
    App app;

    // With no gravity, a disc moves only through what a test does to it, which keeps the expected
    // positions easy to work out.
    Table() { app.extension<Physics2D>().setGravity(Vec2(0.0f)); }

    // The App owns the object; the returned reference is only good while the Table lives and the
    // object has not been destroyed.
    GameObject& disc(const std::string& name, Vec2 at, float radius = 0.25f) {
        GameObject& d = app.createObject(name);
        d.transform().setPosition({at.x, at.y, 0.0f});
        d.addComponent<CircleCollider2D>().radius = radius;
        d.addComponent<Rigidbody2D>();
        return d;
    }

    // Has no Rigidbody2D, so it stays put when struck. With `trigger` set it reports overlaps and
    // lets bodies pass through.
    GameObject& wall(const std::string& name, Vec2 at, Vec2 size, bool trigger = false) {
        GameObject& w = app.createObject(name);
        w.transform().setPosition({at.x, at.y, 0.0f});
        BoxCollider2D& box = w.addComponent<BoxCollider2D>();
        box.size = size;
        box.isTrigger = trigger;
        return w;
    }
};

TEST(physics2d, DragAddedEveryPhysicsStepBringsTheBallToAStop) {
    // The tap-timing game's dot ball: drag grows by 0.16 each physics step.
    class Brake : public Component {
    public:
        // At 50 steps a second, drag grows by 8 in one second and averages about 4, leaving
        // roughly e^-4, or 2%, of the speed. That is under the 5% limit below.
        void fixedUpdate() override { gameObject().getComponent<Rigidbody2D>()->drag += 0.16f; }
    };
    Table t;
    GameObject& ball = t.disc("Ball", {0.0f, 0.0f});
    Rigidbody2D& rb = *ball.getComponent<Rigidbody2D>();
    rb.setVelocity({0.0f, 30.0f});
    t.app.runFor(0.2);
    float early = rb.velocity().y;
    ball.addComponent<Brake>();
    t.app.runFor(1.0);
    EXPECT_LT(rb.velocity().y, early * 0.05f);
    // The 0.2 s before braking covers about 30 * 0.2 = 6 units, so ending beyond 6 shows that the
    // ball slowed down rather than being halted on the spot.
    EXPECT_GT(ball.transform().position().y, 6.0f);
}

TEST(physics2d, BallTurningStaticAtTheGoalStopsAndScoresOnce) {
    class Ball : public Component {
    public:
        int goals = 0;
        void onCollisionEnter2D(const Collision& c) override {
            if (c.other->name().find("Goal") == std::string::npos) return;
            goals += 1;
            // Changes the body type from inside a contact callback. The change must hold although
            // the full bounciness set below would otherwise send the ball back.
            gameObject().getComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Static;
        }
    };
    Table t;
    t.wall("Goal_Opp", {0.0f, 4.0f}, {3.0f, 0.5f});
    GameObject& ball = t.disc("Ball", {0.0f, 0.0f});
    Ball& logic = ball.addComponent<Ball>();
    Rigidbody2D& rb = *ball.getComponent<Rigidbody2D>();
    ball.getComponent<CircleCollider2D>()->bounciness = 1.0f;
    rb.setVelocity({0.0f, 8.0f});

    t.app.runFor(2.0);
    EXPECT_EQ(logic.goals, 1);
    EXPECT_EQ(rb.velocity(), Vec2(0.0f));
    // The goal's lower face is at 4 - 0.25 = 3.75, and the ball's radius of 0.25 puts its centre
    // at 3.5 on contact.
    EXPECT_NEAR(ball.transform().position().y, 3.5f, 0.2f);
}

TEST(physics2d, FingerDrivenStrikerPushesTheBallAndIsFoundUnderTheFinger) {
    Table t;
    GameObject& striker = t.disc("User", {0.0f, -2.0f}, 0.5f);
    Rigidbody2D& body = *striker.getComponent<Rigidbody2D>();
    body.bodyType = RigidbodyType2D::Kinematic;
    Recorder& ear = striker.addComponent<Recorder>();
    GameObject& ball = t.disc("Ball", {0.0f, 0.0f});

    // The striker's centre is (0, -2) and its radius 0.5: the first point is about 0.28 away, the
    // second a full 1.
    EXPECT_TRUE(body.overlapPoint({0.2f, -2.2f}));
    EXPECT_FALSE(body.overlapPoint({0.0f, -1.0f}));
    for (int i = 1; i <= 20; ++i) {
        // Twenty moves of 0.15 carry the striker from -2 to 1, through the ball resting at 0. A
        // kinematic body follows its target and is not pushed back by the ball.
        body.movePosition({0.0f, -2.0f + 0.15f * float(i)});
        t.app.step();
    }
    EXPECT_NEAR(striker.transform().position().y, 1.0f, 0.01f);
    EXPECT_GT(ball.getComponent<Rigidbody2D>()->velocity().y, 3.0f);
    // Only the first event is pinned down, since the pushed ball may part from the striker and
    // touch it again.
    EXPECT_EQ(ear.heard.front(), "enter Ball");
    EXPECT_EQ(t.app.extension<Physics2D>().overlapPoint({0.0f, 1.1f}), &striker);
}

TEST(physics2d, TriggerAreaHearsTheBallComeAndGo) {
    Table t;
    Recorder& figure = t.wall("Figure", {0.0f, 0.0f}, {1.0f, 1.0f}, true).addComponent<Recorder>();
    GameObject& ball = t.disc("ball", {0.0f, -3.0f});
    Recorder& ballEar = ball.addComponent<Recorder>();
    // In 1.5 s the ball could cover 12.75 units, far more than it needs to enter the area at about
    // y = -0.75 and leave it at 0.75.
    ball.getComponent<Rigidbody2D>()->setVelocity({0.0f, 8.5f});

    t.app.runFor(1.5);
    EXPECT_EQ(figure.heard, (std::vector<std::string>{"trigger enter ball", "trigger exit ball"}));
    EXPECT_EQ(ballEar.heard,
              (std::vector<std::string>{"trigger enter Figure", "trigger exit Figure"}));
}

TEST(physics2d, WrestlerPutIntoTheOtherShovesIt) {
    Table t;
    GameObject& lower = t.disc("User", {0.0f, 0.0f}, 0.5f);
    GameObject& upper = t.disc("Opp", {0.0f, 1.05f}, 0.5f);
    Recorder& ear = upper.addComponent<Recorder>();
    t.app.runFor(0.1);
    // The centres start 1.05 apart, just beyond the radii's sum of 1. This jump leaves them 0.65
    // apart, an overlap of 0.35. Shared equally, that moves the upper disc by about 0.175, from
    // 1.05 to just over 1.2.
    lower.transform().setPosition({0.0f, 0.4f, 0.0f});
    t.app.runFor(0.2);
    EXPECT_GT(upper.transform().position().y, 1.2f);
    EXPECT_EQ(ear.heard, std::vector<std::string>{"enter User"});
}

TEST(physics2d, BodyRemovedAtRunTimeLeavesAStaticCollider) {
    Table t;
    t.app.extension<Physics2D>().setGravity({0.0f, -9.81f});
    GameObject& ball = t.disc("Ball", {0.0f, 5.0f});
    t.app.runFor(0.3);
    // Destroys the component alone; the object and its collider stay.
    t.app.destroy(*ball.getComponent<Rigidbody2D>());
    // Gives the removal time to take effect before the resting height is read. Still falling, the
    // ball would drop more than a unit in the next half second.
    t.app.runFor(0.05);
    float stoppedAt = ball.transform().position().y;
    t.app.runFor(0.5);
    EXPECT_FLOAT_EQ(ball.transform().position().y, stoppedAt);
    EXPECT_EQ(t.app.extension<Physics2D>().overlapPoint({0.0f, stoppedAt}), &ball);
}

TEST(physics2d, ScaledToNothingTheBodyStopsTouching) {
    Table t;
    t.wall("Wall", {0.0f, 0.0f}, {1.0f, 1.0f});
    // The wall's half width plus the radius is 0.75, so at 0.74 the ball overlaps by 0.01 and the
    // contact begins without any motion.
    GameObject& ball = t.disc("Ball", {0.74f, 0.0f});
    Recorder& ear = ball.addComponent<Recorder>();
    t.app.runFor(0.1);
    // Zero scale leaves the circle no area. The contact already reported must still get its exit,
    // and the point query must no longer find the ball.
    ball.transform().setLocalScale({0.0f, 0.0f, 1.0f});
    t.app.runFor(0.1);
    EXPECT_EQ(ear.heard, (std::vector<std::string>{"enter Wall", "exit Wall"}));
    EXPECT_EQ(t.app.extension<Physics2D>().overlapPoint({0.74f, 0.0f}), nullptr);
}

TEST(physics2d, RotationAboutZIsTheBodysAngle) {
    Table t;
    GameObject& bar = t.wall("Bar", {0.0f, 0.0f}, {4.0f, 0.2f});
    // Turned by 90 degrees, the bar reaches 2 units up and down but only 0.1 to either side, so
    // the two points swap their answers compared with the unturned bar.
    bar.transform().setEulerAngles({0.0f, 0.0f, 90.0f});
    EXPECT_TRUE(t.app.extension<Physics2D>().overlapPoint({0.0f, 1.5f}));
    EXPECT_FALSE(t.app.extension<Physics2D>().overlapPoint({1.5f, 0.0f}));

    GameObject& spinner = t.disc("Spinner", {5.0f, 0.0f});
    spinner.getComponent<Rigidbody2D>()->setAngularVelocity(90.0f);
    t.app.runFor(1.0);
    EXPECT_NEAR(spinner.transform().eulerAngles().z, 90.0f * 0.95f, 5.0f);  // angular drag
}

// The body keeps what it worked out from its object until that changes: a parent's move or
// scale, parts added, disabled or edited, other components coming, all show at the next query.
TEST(physics2d, BodyFollowsItsObjectWhereverTheChangeComesFrom) {
    Table t;
    Physics2D& physics = t.app.extension<Physics2D>();
    GameObject& arm = t.app.createObject("Arm");
    GameObject& wall = t.wall("Wall", {0.0f, 0.0f}, {1.0f, 1.0f});
    wall.transform().setParent(&arm.transform());
    // This first query makes the body work out its shape. No step runs anywhere in this test, so
    // the later queries have to notice the changes themselves.
    EXPECT_EQ(physics.overlapPoint({0.0f, 0.0f}), &wall);

    arm.transform().setPosition({5.0f, 0.0f, 0.0f});
    arm.transform().setLocalScale({3.0f, 3.0f, 1.0f});
    EXPECT_EQ(physics.overlapPoint({0.0f, 0.0f}), nullptr);
    EXPECT_EQ(physics.overlapPoint({6.2f, 0.0f}), &wall);  // half of 1 scaled by 3

    CircleCollider2D& knob = wall.addComponent<CircleCollider2D>();
    knob.offset = {0.0f, 3.0f};
    // The offset scales with the parent too: 3 * 3 = 9 above the arm's place at x = 5. The box
    // ends at y = 1.5, so only the circle can answer here.
    EXPECT_EQ(physics.overlapPoint({5.0f, 9.0f}), &wall);
    wall.addComponent<Recorder>();
    wall.getComponent<BoxCollider2D>()->size = {3.0f, 1.0f};
    // The widened box reaches 5 + 3 * 3 / 2 = 9.5; before the edit it ended at 6.5.
    EXPECT_EQ(physics.overlapPoint({8.9f, 0.0f}), &wall);
    knob.setEnabled(false);
    EXPECT_EQ(physics.overlapPoint({5.0f, 9.0f}), nullptr);
}

}  // namespace
