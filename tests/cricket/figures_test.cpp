// The people on the field: a posed figure leaves a joint alone while its angles hold, so what
// it shows must never depend on what it did before.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "scenes/figures/figures.h"

namespace crickettest {
namespace {

using scenes::Motion;

// The animator is borrowed: the App the figure was built in owns it, so a Posed must not be used
// once that App is gone.
struct Posed {
    scenes::Figure figure;
    engine::Animator* animator;
};

Posed posedFigure(engine::App& app, const std::string& name, Motion act, Motion rest,
                  std::function<bool()> cheering = {}) {
    engine::GameObject& root = app.createObject(name);
    auto& animator = root.addComponent<engine::Animator>();
    animator.addClip({"idle", 1, true, {}, ""});
    animator.addClip({"act", 1.5, false, {}, "idle"});
    // The trigger and the clip share a name, so setTrigger("act") in a test leads to currentClip()
    // being "act".
    animator.addTransition("act", "act");
    const scenes::Figure figure =
        scenes::buildFigure(app, "figure", &root.transform(), {0, 0, 0}, {}, scenes::Gear::Bat);
    // The 1.5 repeats the length given to the act clip above, so change the two together. The
    // cheering callback is set on the object posed() returns, and stays empty for tests that pass
    // none.
    scenes::posed(figure, &animator, {{"act", act, 1.5, 1.0}}, rest).cheering = std::move(cheering);
    return {figure, &animator};
}

// Bit for bit, as the renderer reads them.
void expectSamePose(const scenes::Figure& a, const scenes::Figure& b) {
    const engine::Transform* joints[][2] = {{a.body, b.body},       {a.head, b.head},
                                            {a.leftArm, b.leftArm}, {a.rightArm, b.rightArm},
                                            {a.leftLeg, b.leftLeg}, {a.rightLeg, b.rightLeg}};
    for (const auto& [one, other] : joints) {
        // The values are copied into locals because memcmp needs addresses. Comparing bytes is
        // stricter than ==: 0.0f and -0.0f count as different, so a joint that only comes back
        // nearly or numerically equal still fails.
        const engine::Quat x = one->localRotation(), y = other->localRotation();
        const engine::Vec3 p = one->localPosition(), q = other->localPosition();
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << one->gameObject().name();
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << one->gameObject().name();
    }
}

TEST(Figures, AFigureBackAtRestShowsThePoseOfOneThatNeverMoved) {
    const std::pair<Motion, Motion> cases[] = {
        {Motion::RunUpAndBowl, Motion::Stand},
        {Motion::SwingOffLoft, Motion::BattingStance},
        {Motion::SwingLegLow, Motion::BattingStance},
        {Motion::SignalOut, Motion::Stand},
        {Motion::SignalFour, Motion::Stand},
        {Motion::Crouch, Motion::Ready},
        {Motion::Cheer, Motion::Crouch},
    };
    // A fresh App for each pair keeps one case's poses from reaching the next. Both figures live
    // in the same App, so they are compared at the same moment of the same clock.
    for (const auto& [act, rest] : cases) {
        SCOPED_TRACE(static_cast<int>(act));
        engine::App app;
        engine::App::Scope scope(app);
        const Posed still = posedFigure(app, "still", act, rest);
        const Posed moved = posedFigure(app, "moved", act, rest);
        app.runFor(0.5);
        moved.animator->setTrigger("act");
        app.runFor(0.7);
        // Without this check the test could pass with a trigger that did nothing, since two
        // figures that never moved also match.
        ASSERT_EQ(moved.animator->currentClip(), "act");
        // Act runs 1.5 seconds from the trigger and 0.7 + 1.5 = 2.2 have now passed, so the figure
        // has been back in idle for about 0.7 seconds when the poses are compared.
        app.runFor(1.5);
        ASSERT_EQ(moved.animator->currentClip(), "idle");
        expectSamePose(still.figure, moved.figure);
    }
}

// A figure leaves its joints alone while nothing its motion reads has changed: one that
// breathes or jumps must still move from frame to frame.
TEST(Figures, AFigureThatBreathesOrJumpsKeepsMoving) {
    const std::pair<Motion, bool> cases[] = {
        {Motion::Stand, false},
        {Motion::Ready, false},
        {Motion::BattingStance, false},
        {Motion::Crouch, true},  // cheering
    };
    for (const auto& [rest, cheers] : cases) {
        SCOPED_TRACE(static_cast<int>(rest));
        engine::App app;
        engine::App::Scope scope(app);
        // The act motion is never triggered here, so whatever moves comes from the rest motion or
        // the cheering. The init capture makes a plain copy, because C++17 does not let a lambda
        // capture a structured binding directly.
        const Posed figure = posedFigure(app, "figure", Motion::SignalOut, rest,
                                         [cheers = cheers] { return cheers; });
        // One arm's rotation and the body's position are taken together, so a change in either is
        // enough to show that the figure is alive.
        const auto pose = [&figure] {
            return std::pair{figure.figure.rightArm->localRotation(),
                             figure.figure.body->localPosition()};
        };
        app.runFor(0.5);
        const auto before = pose();
        app.runFor(0.2);
        const auto after = pose();
        EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
    }
}

// Many figures share the rotations they work out: a fielder's two hands, alike but mirrored,
// must each get their own.
TEST(Figures, AWaitingFielderHoldsBothHandsAlike) {
    for (const Motion rest : {Motion::Ready, Motion::Crouch, Motion::SignalSix}) {
        SCOPED_TRACE(static_cast<int>(rest));
        engine::App app;
        engine::App::Scope scope(app);
        const Posed fielder = posedFigure(app, "fielder", Motion::Stand, rest);
        app.runFor(0.3);
        // The point lies 0.6 below the arm's joint in the arm's own space, so its world position
        // follows the joint's rotation. The figure is built at the origin, which lets mirrored
        // hands be checked as left.x against -right.x.
        const engine::Vec3 left = fielder.figure.leftArm->transformPoint({0, -0.6f, 0});
        const engine::Vec3 right = fielder.figure.rightArm->transformPoint({0, -0.6f, 0});
        EXPECT_NEAR(left.x, -right.x, 1e-4f);
        EXPECT_NEAR(left.y, right.y, 1e-4f);
        EXPECT_NEAR(left.z, right.z, 1e-4f);
        // Two hands both at x = 0 would pass the mirror check, so they must also be well apart,
        // with the right one on the positive side.
        EXPECT_GT(right.x - left.x, 0.5f);  // out to their sides
    }
}

TEST(Figures, AFigureThatStopsCheeringShowsItsRestPoseAgain) {
    engine::App app;
    engine::App::Scope scope(app);
    bool cheering = false;
    const Posed still = posedFigure(app, "still", Motion::SwingOffLoft, Motion::BattingStance);
    const Posed fan = posedFigure(app, "fan", Motion::SwingOffLoft, Motion::BattingStance,
                                  [&cheering] { return cheering; });
    app.runFor(0.5);
    cheering = true;
    app.runFor(1);
    const engine::Quat raised = fan.figure.rightArm->localRotation();
    const engine::Quat resting = still.figure.rightArm->localRotation();
    // This proves that the cheer did move the arm; otherwise the last comparison would hold for a
    // figure that had ignored the flag throughout.
    EXPECT_NE(std::memcmp(&raised, &resting, sizeof raised), 0);
    cheering = false;
    app.runFor(0.2);
    expectSamePose(still.figure, fan.figure);
}

}  // namespace
}  // namespace crickettest
