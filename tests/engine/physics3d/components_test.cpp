/*
 * Runs rigid bodies and colliders as components inside a whole App and checks what game code would
 * notice: transforms, velocities and contact callbacks. A Field builds the scene, a Recorder on an
 * object keeps the callbacks it gets, and the App moves time on. Writes to collider fields and
 * transforms reach the body when the App steps, so the tests write, run for a while and then look.
 * Expected heights come from collider sizes in world scale, with the ground at y = 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/physics3d/physics3d.h"

namespace {

using namespace engine;

// Writes every contact callback as "<kind> <other's tag>".
class Recorder : public Component {
public:
    // Kept in call order, so comparing the whole vector also catches a repeated or unexpected
    // callback.
    std::vector<std::string> heard;

    void onCollisionEnter(const Collision& c) override { note("enter", *c.other); }
    void onCollisionExit(const Collision& c) override { note("exit", *c.other); }
    void onTriggerEnter(GameObject& other) override { note("trigger enter", other); }
    void onTriggerExit(GameObject& other) override { note("trigger exit", other); }

    int count(const std::string& line) const {
        return static_cast<int>(std::count(heard.begin(), heard.end(), line));
    }

private:
    void note(const char* kind, GameObject& other) {
        heard.push_back(std::string(kind) + " " + other.tag());
    }
};

// A field to play on; the world-level tests share the suite name, so no fixture class.
struct Field {
    App app;

    GameObject& ground() {
        GameObject& g = app.createObject("Ground");
        g.setTag("Ground");
        g.addComponent<PlaneCollider>();
        return g;
    }

    // The cricket ball: a 0.5 sphere scaled down, bouncy, never asleep.
    GameObject& ball(Vec3 at) {
        GameObject& b = app.createObject("Ball");
        b.setTag("Ball");
        b.transform().setPosition(at);
        // Collider sizes follow the scale: 0.5 * 0.2 gives a radius of 0.1, which is also the
        // resting height on the ground.
        b.transform().setLocalScale(Vec3(0.2f));
        b.addComponent<SphereCollider>().material.bounciness = 0.6f;
        RigidBody& rb = b.addComponent<RigidBody>();
        rb.mass = 0.16f;
        rb.canSleep = false;
        return b;
    }

    // The size is the full extent, not half of it: a z size of 4 around z = 10 reaches from 8 to
    // 12. Without a RigidBody the zone is a static body, yet moving its transform still carries it
    // along.
    GameObject& zone(const std::string& tag, Vec3 at, Vec3 size) {
        GameObject& z = app.createObject(tag);
        z.setTag(tag);
        z.transform().setPosition(at);
        BoxCollider& box = z.addComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return z;
    }
};

TEST(physics3d, ThrownBallBouncesAndBothObjectsHearOneEnter) {
    Field f;
    App& app = f.app;
    Recorder& groundEar = f.ground().addComponent<Recorder>();
    GameObject& b = f.ball({0.0f, 1.0f, 0.0f});
    Recorder& ballEar = b.addComponent<Recorder>();
    RigidBody& rb = *b.getComponent<RigidBody>();
    // A velocity change ignores the mass of 0.16. Starting at -4 m/s, the ball meets the ground
    // after about 0.18 s at 5.8 m/s, having travelled 1.1 m in z.
    rb.addForce({0.0f, -4.0f, 6.0f}, ForceMode::VelocityChange);

    ASSERT_TRUE(app.runUntil([&] { return rb.velocity().y > 0.0f; }, 2.0));
    EXPECT_EQ(ballEar.heard, std::vector<std::string>{"enter Ground"});
    EXPECT_EQ(groundEar.heard, std::vector<std::string>{"enter Ball"});
    EXPECT_LT(b.transform().position().y, 0.25f);  // the transform follows the body
    EXPECT_GT(b.transform().position().z, 0.5f);

    // 0.6 * 5.8 is about 3.5 m/s upwards, which lifts the centre some 0.6 m to about 0.7; the
    // velocity turns negative just past that top.
    ASSERT_TRUE(app.runUntil([&] { return rb.velocity().y < 0.0f; }, 2.0));
    EXPECT_GT(b.transform().position().y, 0.3f);  // it rose well clear of the ground
    EXPECT_EQ(ballEar.heard, (std::vector<std::string>{"enter Ground", "exit Ground"}));
}

TEST(physics3d, ScoringZoneReportsOneEnterToEveryComponentOfBothObjects) {
    Field f;
    App& app = f.app;
    GameObject& z = f.zone("RUN_4", {0.0f, 1.0f, 10.0f}, {20.0f, 2.0f, 4.0f});
    Recorder& zoneEar = z.addComponent<Recorder>();
    GameObject& b = f.ball({0.0f, 1.0f, 0.0f});
    Recorder& first = b.addComponent<Recorder>();
    Recorder& second = b.addComponent<Recorder>();
    Recorder& deaf = b.addComponent<Recorder>();
    deaf.setEnabled(false);
    RigidBody& rb = *b.getComponent<RigidBody>();
    rb.useGravity = false;
    rb.setVelocity({0.0f, 0.0f, 10.0f});

    // The ball covers 20 m, so it goes in at z = 7.9 and out at 12.1, both counted with its
    // radius.
    app.runFor(2.0);
    std::vector<std::string> expected{"trigger enter RUN_4", "trigger exit RUN_4"};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
    EXPECT_TRUE(deaf.heard.empty());
    // One line for each event although the ball carries three recorders: the zone hears of the
    // other object, not of that object's components.
    EXPECT_EQ(zoneEar.heard, (std::vector<std::string>{"trigger enter Ball", "trigger exit Ball"}));
    EXPECT_NEAR(rb.velocity().z, 10.0f, 1e-3f);
}

TEST(physics3d, CaughtBallTurnsKinematicAndShrinksAwayInsideTheFieldersZone) {
    Field f;
    App& app = f.app;
    // The catch: the fielder's trigger stops the ball, makes it kinematic and scales it to 0.
    class Catcher : public Component {
    public:
        // Runs inside the event callback, so velocity, type and scale all change while contacts
        // are being handed out. Setting the scale to 0 is what later brings the exit.
        void onTriggerEnter(GameObject& other) override {
            if (other.tag() != "Fielder") return;
            RigidBody& rb = *gameObject().getComponent<RigidBody>();
            rb.setVelocity(Vec3(0.0f));
            rb.isKinematic = true;
            transform().setLocalScale(Vec3(0.0f));
        }
    };
    f.ground();
    f.zone("Fielder", {0.0f, 1.0f, 5.0f}, {2.0f, 2.0f, 2.0f});
    GameObject& b = f.ball({0.0f, 1.0f, 0.0f});
    Recorder& ear = b.addComponent<Recorder>();
    b.addComponent<Catcher>();
    RigidBody& rb = *b.getComponent<RigidBody>();
    rb.useGravity = false;
    rb.setVelocity({0.0f, 0.0f, 8.0f});

    app.runFor(1.0);
    Vec3 caughtAt = b.transform().position();
    // The ball first touches the zone's near face with its centre at 4 - 0.1 = 3.9; the tolerance
    // leaves room for the distance it covers in a step at 8 m/s.
    EXPECT_NEAR(caughtAt.z, 4.0f, 0.3f);
    app.runFor(1.0);
    EXPECT_EQ(b.transform().position(), caughtAt);  // kinematic: no gravity, no drift
    // Shrunk to nothing it no longer overlaps the zone; it touched nothing else.
    EXPECT_EQ(ear.heard,
              (std::vector<std::string>{"trigger enter Fielder", "trigger exit Fielder"}));
}

TEST(physics3d, GravityAndKinematicSwitchAtRunTime) {
    Field f;
    App& app = f.app;
    GameObject& b = f.ball({0.0f, 10.0f, 0.0f});
    RigidBody& rb = *b.getComponent<RigidBody>();
    rb.useGravity = false;
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(b.transform().position().y, 10.0f);

    rb.useGravity = true;  // the first bounce switches gravity on
    app.runFor(0.5);
    EXPECT_LT(b.transform().position().y, 9.0f);

    rb.isKinematic = true;
    // Read with no step in between: the switch must already have done away with the falling speed
    // of about 4.9 m/s.
    EXPECT_EQ(rb.velocity(), Vec3(0.0f));
    float heldAt = b.transform().position().y;
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(b.transform().position().y, heldAt);

    // A kinematic ball goes where its transform is put, and pushes what is in the way.
    GameObject& crate = app.createObject("Crate");
    crate.transform().setPosition({2.0f, heldAt, 0.0f});
    crate.addComponent<BoxCollider>();
    RigidBody& crateBody = crate.addComponent<RigidBody>();
    crateBody.useGravity = false;
    // The default box is 1 wide, so the crate's near face is at 1.5 and the ball, 0.1 in radius,
    // meets it at x = 1.4, on the 14th move.
    for (int i = 1; i <= 30; ++i) {
        b.transform().setPosition({0.1f * float(i), heldAt, 0.0f});
        app.step();
    }
    EXPECT_GT(crateBody.velocity().x, 1.0f);

    rb.isKinematic = false;
    app.runFor(0.5);
    EXPECT_LT(b.transform().position().y, heldAt - 0.5f);
}

TEST(physics3d, TimeScaleZeroStopsTheWorld) {
    Field f;
    App& app = f.app;
    f.ground();
    GameObject& b = f.ball({0.0f, 3.0f, 0.0f});
    Recorder& ear = b.addComponent<Recorder>();
    app.runFor(0.3);
    Vec3 frozenAt = b.transform().position();
    Vec3 frozenSpeed = b.getComponent<RigidBody>()->velocity();

    app.setTimeScale(0.0);
    // Three seconds would be ample to land, as the whole drop takes 0.77 s. An unmoved ball and an
    // empty list therefore show that time stood still.
    app.runFor(3.0);
    EXPECT_EQ(b.transform().position(), frozenAt);
    EXPECT_TRUE(ear.heard.empty());

    app.setTimeScale(1.0);
    // Landing comes about 0.47 s after time resumes. The bounce at 4.5 m/s then keeps the ball in
    // the air for some 0.9 s, so a second enter does not fall within this second.
    app.runFor(1.0);
    EXPECT_EQ(ear.count("enter Ground"), 1);
    // Guards the check above: a ball already at rest would also have kept its place.
    EXPECT_NE(frozenSpeed, Vec3(0.0f));
}

TEST(physics3d, ColliderSizeFollowsScaleAndDisabledCollidersVanish) {
    Field f;
    App& app = f.app;
    f.ground();
    GameObject& b = f.ball({0.0f, 0.1f, 0.0f});
    b.getComponent<SphereCollider>()->material.bounciness = 0.0f;
    app.runFor(0.5);
    EXPECT_NEAR(b.transform().position().y, 0.1f, 0.01f);

    // The larger sphere starts out sunk into the plane and must be pushed up from 0.1 to its new
    // radius.
    b.transform().setLocalScale(Vec3(1.3f));  // the ball at every reset: radius 0.65
    app.runFor(1.0);
    EXPECT_NEAR(b.transform().position().y, 0.65f, 0.02f);

    b.getComponent<SphereCollider>()->setEnabled(false);
    app.runFor(1.0);
    EXPECT_LT(b.transform().position().y, -1.0f);
}

// A body takes what code writes into its parts' fields at the next step, whichever field it is.
TEST(physics3d, FieldsWrittenAtRunTimeReshapeTheBodyAtTheNextStep) {
    struct Case {
        const char* written;
        std::function<void(BoxCollider& table, SphereCollider& ball)> write;
        float restsAt;  // the ball's height
    };
    // Heights are the table's top plus the ball's radius: 1 + 0.1 at first. A y size of 2 about
    // the centre 0.5 puts the top at 1.5, as does a size of 1 about 1.0. A trigger holds nothing
    // up, so the ball lands on the ground at 0.1. Ball values are scaled by 0.2: radius 1 becomes
    // 0.2, and a centre of 0.5 sits 0.1 up, just cancelling the radius.
    const Case cases[] = {
        {"nothing", [](BoxCollider&, SphereCollider&) {}, 1.1f},
        {"table size", [](BoxCollider& t, SphereCollider&) { t.size.y = 2.0f; }, 1.6f},
        {"table centre", [](BoxCollider& t, SphereCollider&) { t.center.y = 1.0f; }, 1.6f},
        {"table turned trigger", [](BoxCollider& t, SphereCollider&) { t.isTrigger = true; }, 0.1f},
        {"ball radius", [](BoxCollider&, SphereCollider& b) { b.radius = 1.0f; }, 1.2f},
        {"ball centre", [](BoxCollider&, SphereCollider& b) { b.center.y = 0.5f; }, 1.0f},
    };
    for (const Case& c : cases) {
        Field f;
        f.ground();
        GameObject& table = f.app.createObject("Table");
        BoxCollider& top = table.addComponent<BoxCollider>();
        top.size = {4.0f, 1.0f, 4.0f};
        top.center = {0.0f, 0.5f, 0.0f};
        GameObject& b = f.ball({0.0f, 2.0f, 0.0f});  // radius 0.1
        b.getComponent<SphereCollider>()->material.bounciness = 0.0f;
        f.app.runFor(1.0);
        ASSERT_NEAR(b.transform().position().y, 1.1f, 0.02f) << c.written;
        c.write(top, *b.getComponent<SphereCollider>());
        f.app.runFor(1.5);
        EXPECT_NEAR(b.transform().position().y, c.restsAt, 0.02f) << c.written;
    }
}

// A body asleep on the ground is where its transform is until code moves the transform, or
// the parent the transform hangs under.
TEST(physics3d, ASleepingBodyGoesWhereCodeOrItsParentPutsIt) {
    Field f;
    App& app = f.app;
    f.ground();
    GameObject& set = app.createObject("Stumps");
    GameObject& stump = app.createObject("Stump", &set.transform());
    stump.transform().setLocalPosition({0.0f, 0.5f, 0.0f});
    stump.addComponent<BoxCollider>();
    stump.addComponent<RigidBody>();
    app.runFor(4.0);  // long enough to fall asleep
    const Vec3 rested = stump.transform().position();
    EXPECT_NEAR(rested.y, 0.5f, 0.02f);

    set.transform().setPosition({5.0f, 0.0f, 0.0f});
    app.runFor(0.5);
    EXPECT_NEAR(stump.transform().position().x, rested.x + 5.0f, 0.01f);
    EXPECT_NEAR(stump.transform().position().y, 0.5f, 0.02f);

    // This is a world position, not one relative to the parent: x = 5 keeps the stump where the
    // parent's move put it, and 3.0 is its height above the ground.
    stump.transform().setPosition({5.0f, 3.0f, 0.0f});
    app.step();
    EXPECT_NEAR(stump.transform().position().y, 3.0f, 0.05f);  // not back on the ground
    app.runFor(2.0);
    EXPECT_NEAR(stump.transform().position().y, 0.5f, 0.02f);  // it fell from there
    EXPECT_NEAR(stump.transform().position().x, 5.0f, 0.2f);
}

TEST(physics3d, MovedStaticObjectsAndResetBallsJumpToTheirNewPlace) {
    Field f;
    App& app = f.app;
    // Fielders are moved between overs; the ball is put back at its release point.
    GameObject& z = f.zone("Fielder", {0.0f, 1.0f, 50.0f}, {2.0f, 2.0f, 2.0f});
    GameObject& b = f.ball({0.0f, 1.0f, 0.0f});
    Recorder& ear = b.addComponent<Recorder>();
    RigidBody& rb = *b.getComponent<RigidBody>();
    rb.useGravity = false;
    app.runFor(0.2);
    z.transform().setPosition({0.0f, 1.0f, 0.0f});
    app.runFor(0.2);
    EXPECT_EQ(ear.heard, std::vector<std::string>{"trigger enter Fielder"});

    b.transform().setPosition({0.0f, 1.0f, 20.0f});
    rb.setVelocity(Vec3(0.0f));
    app.runFor(0.2);
    EXPECT_EQ(ear.heard,
              (std::vector<std::string>{"trigger enter Fielder", "trigger exit Fielder"}));
    // The jump from 0 to 20 must not turn into speed, or the ball would have drifted on from
    // there.
    EXPECT_NEAR(b.transform().position().z, 20.0f, 1e-4f);
}

TEST(physics3d, RemovedBodiesEndTheirContactsSilently) {
    Field f;
    App& app = f.app;
    Recorder& groundEar = f.ground().addComponent<Recorder>();
    GameObject& b = f.ball({0.0f, 0.1f, 0.0f});
    app.runFor(0.2);
    ASSERT_EQ(groundEar.heard, std::vector<std::string>{"enter Ball"});
    // The ground hears no exit: its list stays as it was, and the ground is the one body left.
    app.destroy(b);
    app.runFor(0.2);
    EXPECT_EQ(groundEar.heard, std::vector<std::string>{"enter Ball"});
    EXPECT_EQ(app.extension<Physics3D>().world().bodyCount(), 1u);

    // A RigidBody taken off leaves its colliders behind as a static body.
    GameObject& stump = f.ball({5.0f, 2.0f, 0.0f});
    app.runFor(0.1);
    app.destroy(*stump.getComponent<RigidBody>());
    app.runFor(0.5);
    float restedAt = stump.transform().position().y;
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(stump.transform().position().y, restedAt);
    // A body still falling from 2.0 would have reached the ground after about 0.6 s and be down at
    // 0.1 by now.
    EXPECT_GT(restedAt, 1.0f);
}

TEST(physics3d, CallsOnAnInactiveBodyWarnAndDoNothing) {
    Field f;
    App& app = f.app;
    GameObject& b = f.ball({0.0f, 5.0f, 0.0f});
    b.setActive(false);
    RigidBody& rb = *b.getComponent<RigidBody>();
    rb.setVelocity({1.0f, 0.0f, 0.0f});
    // The write above and this read leave one warning between them, and the read gives zero.
    EXPECT_EQ(rb.velocity(), Vec3(0.0f));
    EXPECT_EQ(app.log().count("has no body"), 1u);
    EXPECT_EQ(app.extension<Physics3D>().world().bodyCount(), 0u);
    // A scene builder's objects get their bodies only when the build ends.
    app.build([&] {
        f.ball({5.0f, 5.0f, 0.0f}).getComponent<RigidBody>()->setVelocity({1, 0, 0});
    });
    EXPECT_EQ(app.log().count("has no body"), 2u);
    EXPECT_EQ(app.extension<Physics3D>().world().bodyCount(), 1u);
    // Becoming active gives b its body, and half a second of fall takes it from 5 to about 3.8.
    b.setActive(true);
    app.runFor(0.5);
    EXPECT_LT(b.transform().position().y, 4.0f);
}

}  // namespace
