/*
 * Steps App objects by hand and checks what their components, transforms, extensions and events
 * did. Probe components append short strings to a Journal owned by the test, so the order of
 * callbacks across a run can be compared as one list. Components hold that journal by reference,
 * so it is declared ahead of the App and destroyed after it. Destruction is carried out within a
 * step, which is why tests step once more between destroying something and checking that it is
 * gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "engine/core/app.h"
#include "recorder.h"

using engine::App;
using engine::Component;
using engine::GameObject;
using engine::Ref;
using enginetest::Journal;
using enginetest::Recorder;
using testing::ElementsAre;

namespace {

// Records the frame phase order as components and hooks see it.
class PhaseProbe : public Component {
public:
    explicit PhaseProbe(Journal& journal) : journal_(journal) {}
    void start() override { journal_.push_back("start"); }
    void fixedUpdate() override { journal_.push_back("fixedUpdate"); }
    void update() override { journal_.push_back("update"); }
    void lateUpdate() override { journal_.push_back("lateUpdate"); }

private:
    Journal& journal_;
};

// Takes the place of physics in the fixed step. The constructor registers it with the app, so
// asking for the extension is enough to have it called. The journal pointer has to be set before
// the first fixed step, because both callbacks write through it.
struct PhysicsStandIn : engine::FixedStepSystem {
    explicit PhysicsStandIn(App& app) : app(app) { app.addFixedStepSystem(*this); }
    void step(double) override { journal->push_back("physics"); }
    void deliverEvents() override { journal->push_back("contacts"); }
    App& app;
    Journal* journal = nullptr;
};

}  // namespace

TEST(core, LifecycleRunsAwakeEnableStartThenUpdatesAndTearsDownInOrder) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    GameObject& object = app.createObject("hero");
    Recorder& recorder = object.addComponent<Recorder>(journal, "r");
    EXPECT_THAT(journal, ElementsAre("r.awake", "r.onEnable"));

    app.step();
    // The first step runs both start and update: start shows in the journal, while the recorder
    // only counts its updates.
    EXPECT_THAT(journal, ElementsAre("r.awake", "r.onEnable", "r.start"));
    EXPECT_EQ(recorder.updates, 1);

    object.setActive(false);
    app.step();
    EXPECT_EQ(recorder.updates, 1) << "an inactive object gets no update";
    object.setActive(true);
    // Toggling the component gives the same onDisable and onEnable pair as toggling its object.
    // Neither brings back awake or start, so the final list holds each of those once.
    recorder.setEnabled(false);
    recorder.setEnabled(true);
    app.destroy(object);
    app.step();
    EXPECT_THAT(journal,
                ElementsAre("r.awake", "r.onEnable", "r.start", "r.onDisable", "r.onEnable",
                            "r.onDisable", "r.onEnable", "r.onDisable", "r.onDestroy"));
}

TEST(core, FrameOrderPutsFixedStepsAndPhysicsBeforeUpdateAndHooksBetween) {
    Journal journal;
    App app;  // 1/60 s frames, 0.02 s fixed steps
    // The first request for the extension creates it, which also registers it for fixed steps; the
    // journal is filled in before the app steps.
    app.extension<PhysicsStandIn>().journal = &journal;
    app.addFrameHook(engine::FramePhase::Input, [&] { journal.push_back("input"); });
    app.addFrameHook(engine::FramePhase::Animate, [&] { journal.push_back("tweens"); });
    app.addFrameHook(engine::FramePhase::Render, [&] { journal.push_back("render"); });
    app.createObject("probe").addComponent<PhaseProbe>(journal);
    // A frame of 0.02 s holds exactly one fixed step, so each phase appears once. The default
    // frame of 1/60 s, about 0.0167 s, would be too short for one.
    app.step(0.02);
    EXPECT_THAT(journal, ElementsAre("input", "start", "fixedUpdate", "physics", "contacts",
                                     "update", "tweens", "lateUpdate", "render"));
}

// The frame loop leaves out components whose type does not override a phase; every way of
// overriding one must still be seen.
namespace {

// The override is private, so code outside the class cannot name PrivateUpdate::update, yet a
// virtual call through Component still reaches it. Finding out which phases a type overrides must
// not depend on access to the member.
class PrivateUpdate : public Component {
public:
    explicit PrivateUpdate(Journal& journal) : journal_(journal) {}

private:
    void update() override { journal_.push_back("private"); }
    Journal& journal_;
};

class PublicLateUpdate : public Component {
public:
    explicit PublicLateUpdate(Journal& journal) : journal_(journal) {}
    void lateUpdate() override { journal_.push_back("public"); }
    Journal& journal_;
};

// Declares no lateUpdate itself. The member found through this class belongs to PublicLateUpdate,
// so an override has to be recognised even when it comes from a class between this one and
// Component.
class InheritsLateUpdate : public PublicLateUpdate {
public:
    using PublicLateUpdate::PublicLateUpdate;
};

class InheritsPrivateUpdate : public PrivateUpdate {
public:
    using PrivateUpdate::PrivateUpdate;
};

}  // namespace

TEST(core, EveryOverrideOfAFramePhaseIsCalledHoweverItIsDeclared) {
    Journal journal;
    App app;
    GameObject& object = app.createObject("probes");
    object.addComponent<PrivateUpdate>(journal);
    object.addComponent<PublicLateUpdate>(journal);
    object.addComponent<InheritsLateUpdate>(journal);
    object.addComponent<InheritsPrivateUpdate>(journal);
    object.addComponent<Recorder>(journal, "r");  // protected overrides
    app.step();
    // The second "private" comes from the component added after both lateUpdate probes, yet it
    // precedes both "public" entries: the update phase finishes for the whole object before
    // lateUpdate begins. The recorder's own updates are counted, not journalled, and are checked
    // below.
    EXPECT_THAT(journal, ElementsAre("r.awake", "r.onEnable", "r.start", "private", "private",
                                     "public", "public"));
    EXPECT_EQ(object.getComponent<Recorder>()->updates, 1);
    EXPECT_EQ(object.getComponent<Recorder>()->fixedUpdates, 0);  // no fixed step in 1/60 s
}

TEST(core, AwakeOfAnInactiveObjectWaitsForItsFirstActivation) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    GameObject& parent = app.createObject("parent");
    // The child is never switched off itself; it counts as inactive only through its parent. That
    // is enough to hold back awake, and reactivating the parent runs awake and onEnable inside
    // setActive, without a step.
    parent.setActive(false);
    GameObject& child = app.createObject("child", &parent.transform());
    child.addComponent<Recorder>(journal, "c");
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    parent.setActive(true);
    EXPECT_THAT(journal, ElementsAre("c.awake", "c.onEnable"));
}

TEST(core, BuildHoldsBackAwakeUntilTheBuilderSetItsValues) {
    struct Configured : Component {
        int value = 0;
        // Starting at -1 tells an awake that never ran (-1) from one that ran before the value was
        // set (0).
        int seenInAwake = -1;
        void awake() override { seenInAwake = value; }
    };
    App app;
    Configured* made = nullptr;
    // Outside build, addComponent on an active object runs awake before it returns, so the
    // assignment of 7 would come too late. Inside, awake waits until the lambda has finished.
    app.build([&] {
        made = &app.createObject("c").addComponent<Configured>();
        made->value = 7;
    });
    EXPECT_EQ(made->seenInAwake, 7);
}

TEST(core, DestroyIsDeferredToTheEndOfTheFrameAndClearsWeakReferences) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    GameObject& parent = app.createObject("parent");
    GameObject& child = app.createObject("child", &parent.transform());
    Recorder& recorder = child.addComponent<Recorder>(journal, "child");
    Ref<GameObject> parentRef(parent);
    Ref<Recorder> recorderRef(recorder);
    Ref<engine::Transform> childTransform(child.transform());

    // Destroy only marks the object here, so the plain references stay usable until the step.
    // After it, parent, child and recorder must not be touched, and the checks go through the Refs
    // and the app.
    app.destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the frame ends";
    EXPECT_TRUE(parent.isDestroying());
    app.step();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(recorderRef) << "children and their components go with the parent";
    EXPECT_FALSE(childTransform);
    EXPECT_EQ(app.objectCount(), 0u);
    EXPECT_EQ(app.find("child"), nullptr);
}

TEST(core, DelayedDestroyWaitsForScaledTime) {
    App app;
    GameObject& object = app.createObject("later");
    Ref<GameObject> ref(object);
    // The delay counts scaled time: 0.4 s leaves the object alive, 1.0 s at scale 0 adds nothing,
    // and 0.2 s more makes 0.6 s, past the 0.5 s limit. Counting unscaled time would remove it
    // during the pause.
    app.destroy(object, 0.5);
    app.runFor(0.4);
    EXPECT_TRUE(ref);
    app.setTimeScale(0);
    app.runFor(1.0);
    EXPECT_TRUE(ref) << "paused time does not count";
    app.setTimeScale(1);
    app.runFor(0.2);
    EXPECT_FALSE(ref);
}

TEST(core, DestroyingOneComponentKeepsTheObject) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    GameObject& object = app.createObject("o");
    Recorder& a = object.addComponent<Recorder>(journal, "a");
    object.addComponent<Recorder>(journal, "b");
    app.destroy(a);
    app.step();
    EXPECT_EQ(object.getComponents<Recorder>().size(), 1u);
    // With a's onDestroy as the last entry, nothing was torn down after it, so b did not follow a
    // out.
    EXPECT_EQ(journal.back(), "a.onDestroy");
}

TEST(core, FindsByNameTagAndTypeAmongActiveObjectsOnly) {
    Journal journal;
    App app;
    GameObject& root = app.createObject("root");
    GameObject& a = app.createObject("a", &root.transform());
    GameObject& b = app.createObject("b", &a.transform());
    b.setTag("Ball");
    b.addComponent<Recorder>(journal, "b");
    EXPECT_EQ(app.find("b"), &b);
    EXPECT_EQ(app.findWithTag("Ball"), &b);
    EXPECT_EQ(app.findComponent<Recorder>()->gameObject().name(), "b");
    // The path is relative to the transform it is called on, so it starts with the child "a" and
    // leaves out "root".
    EXPECT_EQ(root.transform().find("a/b"), &b.transform());
    // The upward search begins at the object itself; neither a nor root has a Recorder.
    EXPECT_EQ(b.getComponentInParent<Recorder>(), b.getComponent<Recorder>());
    // Only a is switched off, but b is below it and disappears from the app's searches too.
    // Passing true to getComponentInChildren includes inactive objects, so that call still finds
    // the recorder.
    a.setActive(false);
    EXPECT_EQ(app.find("b"), nullptr);
    EXPECT_EQ(app.findComponent<Recorder>(), nullptr);
    EXPECT_NE(root.getComponentInChildren<Recorder>(true), nullptr);
}

TEST(core, TransformComposesParentPoseAndKeepsWorldPoseOnReparent) {
    App app;
    GameObject& parent = app.createObject("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& child = app.createObject("child", &parent.transform());
    child.transform().setLocalPosition({0, 0, 1});
    // Yaw 90 turns forward (+z) into +x; scale 2 doubles the offset.
    const engine::Vec3 world = child.transform().position();
    // Scale is applied first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then
    // (2, 0, 0), and adding the parent's (10, 0, 0) gives x = 12.
    EXPECT_NEAR(world.x, 12, 1e-4);
    EXPECT_NEAR(world.z, 0, 1e-4);
    EXPECT_NEAR(child.transform().forward().x, 1, 1e-4);

    // Leaving the parent keeps the world pose by rewriting the local one, so the child takes on
    // the parent's scale of 2 and yaw of 90 as its own values.
    child.transform().setParent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 12, 1e-4);
    EXPECT_NEAR(child.transform().localScale().x, 2, 1e-4);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);
}

// A transform keeps the inverse of its world matrix until it or an ancestor changes: a child
// placed in world space after any of those changes still lands where it was placed.
TEST(core, WorldPlacementFollowsEveryChangeOfAnAncestor) {
    App app;
    GameObject& top = app.createObject("top");
    GameObject& parent = app.createObject("parent", &top.transform());
    engine::Transform& child = app.createObject("child", &parent.transform()).transform();
    const engine::Vec3 target{1, 2, 3};
    // Places the child in world space and reads the position back. The second check converts that
    // point through the parent's inverse and compares it with the stored local position, so an
    // inverse left over from before an ancestor changed would show up. Each call names the change
    // that came just before it.
    const auto expectPlaced = [&](const char* after) {
        child.setPosition(target);
        const engine::Vec3 at = child.position();
        EXPECT_NEAR(glm::distance(at, target), 0, 1e-4) << after;
        EXPECT_NEAR(
            glm::length(parent.transform().inverseTransformPoint(at) - child.localPosition()), 0,
            1e-4)
            << after;
    };
    expectPlaced("first placement");
    top.transform().setLocalPosition({5, 0, 0});
    expectPlaced("the grandparent moved");
    top.transform().setLocalEulerAngles({0, 90, 0});
    expectPlaced("the grandparent turned");
    // A scale of zero squashes the parent's space to a point, so its matrix has no inverse and no
    // local position could reach (9, 9, 9). The child then keeps its old local position, and
    // converting a world point yields zero rather than infinities or NaN.
    parent.transform().setLocalScale(engine::Vec3(0));
    const engine::Vec3 kept = child.localPosition();
    child.setPosition({9, 9, 9});
    EXPECT_EQ(child.localPosition(), kept);  // every world point is the parent's
    EXPECT_EQ(parent.transform().inverseTransformPoint(target), engine::Vec3(0));
    // Growing back from zero has to bring back a working inverse, so the result for the collapsed
    // parent must not linger.
    parent.transform().setLocalScale(engine::Vec3(2));
    expectPlaced("the parent grew back");
}

TEST(core, EulerAnglesRoundTripInDegrees) {
    const engine::Vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {300, 10, 90}};
    for (const engine::Vec3& angles : cases) {
        // Rotations are compared instead of angles, because different triples can mean the same
        // turn: {100, 0, 0} and {80, 180, 180} are one example.
        const engine::Vec3 back = engine::toEuler(engine::fromEuler(angles));
        const engine::Quat a = engine::fromEuler(angles);
        const engine::Quat b = engine::fromEuler(back);
        EXPECT_LT(engine::angleBetween(a, b), 0.01f) << angles.x << "," << angles.y;
    }
    // A negative yaw comes back as its positive equivalent: -90 + 360 = 270.
    EXPECT_NEAR(engine::toEuler(engine::fromEuler({0, -90, 0})).y, 270, 1e-3);
}

// Recorded matches replay through fromEuler: its short cuts must not move a single bit, signed
// zeros included, whichever angles are zero.
TEST(core, EulerRotationIsGlmsProductOfAxisTurnsToTheBit) {
    // The list mixes both zeros, a tiny normal value, a subnormal one (-1e-42), ordinary angles
    // and turns of 360 degrees and beyond. Three nested loops over ten values give 1000
    // combinations, covering zeros on one, two or three axes.
    const float angles[] = {0.f, -0.f, 1e-30f, -1e-42f, -35.f, 8.f, 179.9f, 360.f, -720.5f, 2e-3f};
    for (float x : angles)
        for (float y : angles)
            for (float z : angles) {
                // The rightmost factor acts first, so a vector is rolled about z, then pitched
                // about x, then turned about y. Changing the order changes the rotation.
                const engine::Quat expected = glm::angleAxis(glm::radians(y), engine::kUp) *
                                              glm::angleAxis(glm::radians(x), engine::kRight) *
                                              glm::angleAxis(glm::radians(z), engine::kForward);
                const engine::Quat got = engine::fromEuler({x, y, z});
                // Comparing bytes tells 0.f from -0.f, which == treats as equal, so a flipped sign
                // of zero fails here.
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0)
                    << x << "," << y << "," << z;
            }
}

TEST(core, SiblingOrderCanBeChanged) {
    App app;
    GameObject& parent = app.createObject("p");
    GameObject& a = app.createObject("a", &parent.transform());
    GameObject& b = app.createObject("b", &parent.transform());
    GameObject& c = app.createObject("c", &parent.transform());
    // From a, b, c this gives c, a, b; moving a to the end gives c, b, a, so a has index 2.
    // Putting b at index 0 later gives b, c, a.
    c.transform().setAsFirstSibling();
    a.transform().setAsLastSibling();
    EXPECT_EQ(parent.transform().child(0).gameObject().name(), "c");
    EXPECT_EQ(parent.transform().child(1).gameObject().name(), "b");
    EXPECT_EQ(a.transform().siblingIndex(), 2);
    b.transform().setSiblingIndex(0);
    EXPECT_EQ(parent.transform().child(0).gameObject().name(), "b");
}

TEST(core, ReparentingUnderOwnDescendantIsRefused) {
    App app;
    GameObject& a = app.createObject("a");
    GameObject& b = app.createObject("b", &a.transform());
    // This would make a its own ancestor, and walks up or down the tree would not end. The call
    // changes nothing and leaves a message in the log instead of throwing.
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_TRUE(app.log().contains("own descendant"));
}

TEST(core, SendMessageReachesTheRegisteredMethodOrLogs) {
    struct Launcher : Component {
        std::string got;
        // Awake runs inside addComponent here, so the method is registered before the first
        // sendMessage and no step is needed.
        void awake() override {
            registerMessage("launchCricket", [this](const std::string& arg) { got = arg; });
        }
    };
    App app;
    GameObject& object = app.createObject("LAUNCHMANAGER");
    auto& launcher = object.addComponent<Launcher>();
    EXPECT_TRUE(app.sendMessage("LAUNCHMANAGER", "launchCricket", "hi"));
    EXPECT_EQ(launcher.got, "hi");
    EXPECT_FALSE(app.sendMessage("LAUNCHMANAGER", "launchNothing", "x"));
    EXPECT_FALSE(app.sendMessage("NOBODY", "launchCricket", "x"));
    EXPECT_TRUE(app.log().contains("no method launchNothing"));
    EXPECT_TRUE(app.log().contains("no active object \"NOBODY\""));
    // The object keeps its registered method but is no longer found by name once inactive. The
    // call returns false, and got still holds "hi" from the first message.
    object.setActive(false);
    EXPECT_FALSE(app.sendMessage("LAUNCHMANAGER", "launchCricket", "en"));
    EXPECT_EQ(launcher.got, "hi");
}

TEST(core, AnExceptionEndsOnlyTheCallThatThrew) {
    struct Thrower : Component {
        int updates = 0;
        void update() override {
            // Counting before the throw records the call itself. Three calls in three frames show
            // that a component that throws is neither disabled nor removed, and each throw leaves
            // its own log entry.
            ++updates;
            throw std::runtime_error("host said no");
        }
    };
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    auto& thrower = app.createObject("t").addComponent<Thrower>();
    auto& other = app.createObject("o").addComponent<Recorder>(journal, "o");
    app.runFrames(3);
    EXPECT_EQ(thrower.updates, 3);
    EXPECT_EQ(other.updates, 3);
    EXPECT_EQ(app.log().count("host said no"), 3u);
}

namespace {
// Inst is one static object shared by the apps, but what it yields depends on the current app.
// Assigning in awake records the component for the app that owns it: both managers below awake
// after both apps exist, and each app still finds its own.
struct Manager : Component {
    static inline const engine::Instance<Manager> Inst{};
    int id = 0;
    void awake() override { Inst = this; }
};
}  // namespace

TEST(core, InstancesResolveThroughTheCurrentAppAndClearOnDestroy) {
    App first;
    App second;
    first.createObject("m").addComponent<Manager>().id = 1;
    second.createObject("m").addComponent<Manager>().id = 2;
    first.makeCurrent();
    ASSERT_TRUE(Manager::Inst);
    EXPECT_EQ(Manager::Inst->id, 1);
    second.makeCurrent();
    EXPECT_EQ(Manager::Inst->id, 2);
    // Destroying the second app's manager empties Inst only while that app is current; switching
    // back to the first finds its manager untouched.
    second.destroy(*Manager::Inst.get());
    second.step();
    EXPECT_FALSE(Manager::Inst);
    first.makeCurrent();
    EXPECT_TRUE(Manager::Inst);
}

TEST(core, TwoAppsStepSideBySideWithoutSharingState) {
    Journal journalA, journalB;
    engine::AppConfig fast;
    fast.seed = 7;
    fast.frameSeconds = 0.1;
    App a(fast);
    engine::AppConfig slow;
    slow.seed = 7;
    App b(slow);
    auto& ra = a.createObject("x").addComponent<Recorder>(journalA, "a");
    auto& rb = b.createObject("x").addComponent<Recorder>(journalB, "b");
    // At half speed, ten frames of 0.1 s make 0.5 s of game time, which is 25 fixed steps of 0.02
    // s. The other app runs 10/60 s, about 0.167 s, which holds 8 whole steps with a remainder
    // left over.
    a.setTimeScale(0.5);
    for (int i = 0; i < 10; ++i) {
        a.step();
        b.step();
    }
    EXPECT_NEAR(a.time().time(), 0.5, 1e-9);
    EXPECT_NEAR(b.time().time(), 10.0 / 60, 1e-9);
    EXPECT_EQ(ra.fixedUpdates, 25);
    EXPECT_EQ(rb.fixedUpdates, 8);
    // The seeds match, so the draws match although the two apps have run different numbers of
    // fixed steps.
    EXPECT_EQ(a.random().range(0, 1000), b.random().range(0, 1000)) << "same seed, same draws";
    a.destroy(*a.find("x"));
    a.step();
    EXPECT_EQ(a.find("x"), nullptr);
    EXPECT_EQ(b.find("x"), &rb.gameObject());
    a.log().info("only in a");
    EXPECT_FALSE(b.log().contains("only in a"));
}

TEST(core, RandomRangesHonourTheirBounds) {
    engine::Random random(3);
    // The flags catch a generator that stays within bounds but misses an end. The integer range
    // excludes its upper bound, so 3 is the highest draw from (1, 4), while the float range may
    // return its upper bound.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int draw = random.range(1, 4);
        ASSERT_GE(draw, 1);
        ASSERT_LT(draw, 4);
        sawLow |= draw == 1;
        sawHigh |= draw == 3;
        const float real = random.range(0.5f, 1.0f);
        ASSERT_GE(real, 0.5f);
        ASSERT_LE(real, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty or reversed integer range returns the lower argument instead of failing.
    EXPECT_EQ(random.range(5, 5), 5);
    EXPECT_EQ(random.range(5, 2), 5);
}

namespace {
// Counts constructions and destructions over the apps together. The counts are static and not
// reset, so the exact totals checked below hold only while a single test run creates Counters.
struct Counter {
    explicit Counter(App&) { ++made; }
    ~Counter() { ++gone; }
    static inline int made = 0;
    static inline int gone = 0;
};

// Removes itself from a world extension in onDestroy, as a physics body does.
struct World {
    explicit World(App&) {}
    int bodies = 0;
};
struct Body : Component {
    void awake() override { ++app().extension<World>().bodies; }
    // This also runs while the App is being destroyed, so the World has to live until the last
    // component's onDestroy has returned.
    void onDestroy() override { --app().extension<World>().bodies; }
};
}  // namespace

TEST(core, ExtensionsAreMadeOncePerAppAndOutliveEveryOnDestroy) {
    {
        App app;
        // Looking up an extension with findExtension does not create it; only extension does, on
        // its first call for that app.
        EXPECT_EQ(app.findExtension<Counter>(), nullptr);
        Counter& first = app.extension<Counter>();
        EXPECT_EQ(&first, &app.extension<Counter>());
        EXPECT_EQ(app.findExtension<Counter>(), &first);
        App other;
        other.extension<Counter>();
        // Three calls to extension made two Counters, one for each app.
        EXPECT_EQ(Counter::made, 2);
        // The body is not destroyed by hand: the end of the scope destroys the app, and that
        // teardown runs Body::onDestroy against the World.
        app.createObject("body").addComponent<Body>();
        EXPECT_EQ(app.extension<World>().bodies, 1);
    }
    EXPECT_EQ(Counter::gone, 2);
}

TEST(core, ContactDeliveryToleratesDestroyAndAddInsideCallbacks) {
    struct Toucher : Component {
        int hits = 0;
        void onTriggerEnter(GameObject&) override {
            ++hits;
            app().destroy(*this);
            // Adds a component to the very object whose components are being visited. The newcomer
            // has to wait for the next delivery; if it were visited in the same one, it would add
            // another in turn, without end.
            gameObject().addComponent<Toucher>();
        }
    };
    App app;
    GameObject& ball = app.createObject("ball");
    GameObject& stumps = app.createObject("stumps");
    auto& first = ball.addComponent<Toucher>();
    auto& second = ball.addComponent<Toucher>();
    second.setEnabled(false);
    app.forEachEnabledComponent(ball, [&](Component& c) { c.onTriggerEnter(stumps); });
    EXPECT_EQ(first.hits, 1);
    EXPECT_EQ(second.hits, 0) << "disabled components get no callbacks";
    // The first is now marked for destruction and is skipped, while the one it added gets its hit,
    // marks itself and adds a fourth.
    app.forEachEnabledComponent(ball, [&](Component& c) { c.onTriggerEnter(stumps); });
    EXPECT_EQ(first.hits, 1) << "a component being destroyed gets no more callbacks";
    app.step();
    // The first and the one added by the first call went; the disabled one and the newest stay.
    EXPECT_EQ(ball.getComponents<Toucher>().size(), 2u);
}

TEST(core, TemplatesBuildSubtreesByPathAndUnknownPathsLog) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    // The builder runs at instantiate, not at registration, and returns the root of what it made.
    // Awake is held back meanwhile as in build, so the journal is still empty even though the
    // recorder has been added.
    app.registerTemplate("Prefabs/Coin", [&](App& a) -> GameObject& {
        GameObject& coin = a.createObject("Coin");
        a.createObject("Shine", &coin.transform()).addComponent<Recorder>(journal, "shine");
        EXPECT_TRUE(journal.empty()) << "awake waits for the template to be built";
        return coin;
    });
    GameObject& holder = app.createObject("holder");
    GameObject* coin = app.instantiate("Prefabs/Coin", &holder.transform());
    // An unknown path gives null, so the test stops here before following the pointer.
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->transform().parent(), &holder.transform());
    EXPECT_THAT(journal, ElementsAre("shine.awake", "shine.onEnable"));
    EXPECT_EQ(app.instantiate("Prefabs/Nothing"), nullptr);
    EXPECT_TRUE(app.log().contains("no template \"Prefabs/Nothing\""));
}

TEST(core, EventsReachListenersOnlyWhileEnabled) {
    struct Listener : Component {
        engine::Event<int>* event = nullptr;
        int last = 0;
        void onEnable() override {
            subscribeWhileEnabled(*event, [this](int n) { last = n; });
        }
    };
    App app;
    engine::Event<int> onNumberUpdate;
    GameObject& object = app.createObject("l");
    // onEnable follows the event pointer, so the object stays inactive until that pointer is set;
    // adding the component to an active object would run onEnable with it still null.
    object.setActive(false);
    auto& listener = object.addComponent<Listener>();
    listener.event = &onNumberUpdate;
    object.setActive(true);
    onNumberUpdate.emit(5);
    EXPECT_EQ(listener.last, 5);
    listener.setEnabled(false);
    onNumberUpdate.emit(6);
    EXPECT_EQ(listener.last, 5);
    // A count of zero shows that disabling removed the subscription, rather than leaving a
    // listener that ignores the event.
    EXPECT_EQ(onNumberUpdate.listenerCount(), 0u);
}

TEST(core, RunUntilStopsAtTheConditionOrTheTimeout) {
    App app;
    EXPECT_TRUE(app.runUntil([&] { return app.time().frameCount() == 30; }, 10));
    EXPECT_EQ(app.time().frameCount(), 30u);
    EXPECT_FALSE(app.runUntil([] { return false; }, 1.0));
    // Thirty frames of 1/60 s make 0.5 s and the timeout adds 1.0 s. The tolerance of 0.02 s
    // leaves room for one frame, about 0.017 s, at the boundary.
    EXPECT_NEAR(app.time().unscaledTime(), 1.5, 0.02);
}
