/*
 * Checks the easing curves as plain functions, then runs tweens on objects of a fresh App and
 * looks at the values they leave behind. A tween is started through engine::tweens(app), shaped by
 * chained setters, and moves on only while the app runs. The tests therefore alternate runFor or
 * runFrames with expectations at chosen times. Values in mid-flight are compared with a tolerance,
 * while finished tweens mostly have to sit exactly on their target.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/tween/tween.h"

using engine::App;
using engine::Ease;
using engine::GameObject;
using engine::Vec3;

TEST(tween, EveryEasingCurveMatchesItsFormula) {
    struct Case {
        Ease curve;
        float at[3];  // t = 0.25, 0.5, 0.75
    };
    // For example InQuad at 0.25 is 0.25 squared, 0.0625, and OutQuad is 1 - 0.75 squared, 0.4375.
    // The Back and Elastic rows leave the range 0 to 1, so a curve's result must not be clamped.
    const Case cases[] = {
        {Ease::Linear, {0.250000, 0.500000, 0.750000}},
        {Ease::InSine, {0.076120, 0.292893, 0.617317}},
        {Ease::OutSine, {0.382683, 0.707107, 0.923880}},
        {Ease::InOutSine, {0.146447, 0.500000, 0.853553}},
        {Ease::InQuad, {0.062500, 0.250000, 0.562500}},
        {Ease::OutQuad, {0.437500, 0.750000, 0.937500}},
        {Ease::InOutQuad, {0.125000, 0.500000, 0.875000}},
        {Ease::InCubic, {0.015625, 0.125000, 0.421875}},
        {Ease::OutCubic, {0.578125, 0.875000, 0.984375}},
        {Ease::InOutCubic, {0.062500, 0.500000, 0.937500}},
        {Ease::InQuart, {0.003906, 0.062500, 0.316406}},
        {Ease::OutQuart, {0.683594, 0.937500, 0.996094}},
        {Ease::InOutQuart, {0.031250, 0.500000, 0.968750}},
        {Ease::InQuint, {0.000977, 0.031250, 0.237305}},
        {Ease::OutQuint, {0.762695, 0.968750, 0.999023}},
        {Ease::InOutQuint, {0.015625, 0.500000, 0.984375}},
        {Ease::InExpo, {0.005524, 0.031250, 0.176777}},
        {Ease::OutExpo, {0.823223, 0.968750, 0.994476}},
        {Ease::InOutExpo, {0.015625, 0.500000, 0.984375}},
        {Ease::InCirc, {0.031754, 0.133975, 0.338562}},
        {Ease::OutCirc, {0.661438, 0.866025, 0.968246}},
        {Ease::InOutCirc, {0.066987, 0.500000, 0.933013}},
        {Ease::InBack, {-0.064137, -0.087698, 0.182590}},
        {Ease::OutBack, {0.817410, 1.087697, 1.064137}},
        {Ease::InOutBack, {-0.099682, 0.500000, 1.099682}},
        {Ease::InElastic, {-0.005524, -0.015625, 0.088388}},
        {Ease::OutElastic, {0.911612, 1.015625, 1.005524}},
        {Ease::InOutElastic, {0.011969, 0.500000, 0.988031}},
        {Ease::InBounce, {0.027344, 0.234375, 0.527344}},
        {Ease::OutBounce, {0.472656, 0.765625, 0.972656}},
        {Ease::InOutBounce, {0.117188, 0.500000, 0.882812}},
    };
    // Collects the curves that have a row. A set ignores duplicates, so the size check at the end
    // fails when a curve listed by allEases() has no row here, even if another row is repeated.
    std::set<Ease> covered;
    for (const Case& c : cases) {
        covered.insert(c.curve);
        // Whatever a curve does in between, it has to start at 0 and end at 1, or a tween would
        // jump at its ends.
        EXPECT_NEAR(engine::ease(c.curve, 0), 0, 1e-6) << engine::easeName(c.curve);
        EXPECT_NEAR(engine::ease(c.curve, 1), 1, 1e-6) << engine::easeName(c.curve);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(engine::ease(c.curve, 0.25f * (i + 1)), c.at[i], 1e-4)
                << engine::easeName(c.curve) << " at " << 0.25 * (i + 1);
        }
    }
    EXPECT_EQ(covered.size(), engine::allEases().size());
}

TEST(tween, ScaleWithDelayEaseAndCompletion) {
    App app;
    GameObject& panel = app.createObject("panel");
    panel.transform().setLocalScale(Vec3(0));
    int completed = 0;
    engine::tweens(app)
        .scale(panel, Vec3(1), 0.3)
        .setEase(Ease::Linear)
        .setDelay(0.1)
        .setOnComplete([&] { ++completed; });
    // This uses up the delay alone, so the scale is still at its start. The next 0.15 s is half of
    // the 0.3 s tween and gives 0.5; the last 0.2 s passes the end at 0.4 s.
    app.runFor(0.1);
    EXPECT_NEAR(panel.transform().localScale().x, 0, 0.02);
    app.runFor(0.15);
    EXPECT_NEAR(panel.transform().localScale().x, 0.5, 0.06);
    app.runFor(0.2);
    EXPECT_EQ(panel.transform().localScale(), Vec3(1));
    EXPECT_EQ(completed, 1);
    // A finished tween is removed, not just stopped, so the count falls back to zero.
    EXPECT_EQ(engine::tweens(app).count(), 0u);
}

TEST(tween, RealTimeTweensRunWhileTheTimeScaleIsZero) {
    App app;
    GameObject& hint = app.createObject("hint");
    GameObject& ball = app.createObject("ball");
    engine::tweens(app).moveLocal(hint, Vec3(10, 0, 0), 0.5).setIgnoreTimeScale();
    engine::tweens(app).moveLocal(ball, Vec3(10, 0, 0), 0.5);
    // Set after both tweens were started but before a frame has run. The hint gets its full second
    // of real time and arrives, while the ball does not move at all.
    app.setTimeScale(0);
    app.runFor(1);
    EXPECT_EQ(hint.transform().localPosition().x, 10);
    EXPECT_EQ(ball.transform().localPosition().x, 0);
}

TEST(tween, PingPongGoesThereAndBackForItsCycles) {
    App app;
    GameObject& fan = app.createObject("fan");
    // Lies outside the tweened range 0 to 1, so it can't be mistaken for a value handed over by
    // the callback.
    float last = -1;
    bool done = false;
    engine::tweens(app)
        .value(&fan, 0.f, 1.f, 0.5, [&](float v) { last = v; })
        .setEase(Ease::Linear)
        .setLoopPingPong(2)
        .setOnComplete([&] { done = true; });
    // A leg takes 0.5 s and a cycle is two legs, so two cycles last 2 s. The checks fall at 0.5 s
    // (far end), 0.75 s (halfway back), 1.25 s (second cycle under way) and 2.25 s (over, back at
    // 0). If the 2 counted legs, the tween would already be done at 1.25 s.
    app.runFor(0.5);
    EXPECT_NEAR(last, 1, 1e-6);
    app.runFor(0.25);
    EXPECT_NEAR(last, 0.5, 0.05);
    app.runFor(0.5);
    EXPECT_FALSE(done) << "one cycle of two";
    app.runFor(1.0);
    EXPECT_TRUE(done);
    EXPECT_NEAR(last, 0, 1e-6);
}

TEST(tween, CancelByObjectOrIdAndSilentEndWhenTheObjectDies) {
    App app;
    GameObject& a = app.createObject("a");
    GameObject& b = app.createObject("b");
    GameObject& c = app.createObject("c");
    bool completed = false;
    auto& tweener = engine::tweens(app);
    tweener.scale(a, Vec3(2), 1).setOnComplete([&] { completed = true; });
    const int id = tweener.moveLocal(b, Vec3(5), 1).setOnComplete([&] { completed = true; }).id();
    tweener.rotateLocal(c, Vec3(0, 80, 0), 1).setOnComplete([&] { completed = true; });
    // All three tweens are under way here, with 0.8 s left. They then end in different ways, by
    // object, by id and by the death of the object, and none of these may call the completion
    // handler. The following 2 s would be enough for a surviving tween to finish and set the flag.
    app.runFor(0.2);
    tweener.cancel(a);
    tweener.cancel(id);
    app.destroy(c);
    app.runFor(2);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tweener.isTweening(a));
    EXPECT_LT(a.transform().localScale().x, 2);
    EXPECT_EQ(tweener.count(), 0u);
}

TEST(tween, MovesAlongAPathAtEvenSpeed) {
    App app;
    GameObject& coin = app.createObject("coin");
    // The starting position is not in the list but is the first point of the path. Both legs are
    // 10 long, so at even speed half the time ends at the corner (10, 0, 0).
    engine::tweens(app)
        .moveAlongPath(coin, {Vec3(10, 0, 0), Vec3(10, 10, 0)}, 1.0)
        .setEase(Ease::Linear);
    app.runFor(0.5);
    EXPECT_NEAR(coin.transform().position().x, 10, 0.4);
    EXPECT_NEAR(coin.transform().position().y, 0, 0.4);
    app.runFor(0.6);
    EXPECT_EQ(coin.transform().position(), Vec3(10, 10, 0));
}

TEST(tween, RotateAroundAndChainedCompletion) {
    App app;
    GameObject& coin = app.createObject("coin");
    auto& tweener = engine::tweens(app);
    float atTurn = 0;
    tweener.rotateLocal(coin, Vec3(0, 80, 0), 0.4).setEase(Ease::InExpo).setOnComplete([&] {
        // Reading 80 degrees here shows that the final rotation is applied before the handler is
        // called. The handler also starts a new tween on the same object, so the tweener must
        // allow additions while it is completing one.
        atTurn = coin.transform().localEulerAngles().y;
        tweener.rotateLocal(coin, Vec3(0), 0.8);
    });
    app.runFor(0.45);
    EXPECT_NEAR(atTurn, 80, 0.01);
    app.runFor(1);
    // Compares whole rotations, because the same orientation can be written with different Euler
    // angles.
    EXPECT_NEAR(engine::angleBetween(coin.transform().localRotation(), engine::identityRotation()),
                0, 0.01);
    tweener.rotateAround(coin, engine::kUp, 90, 0.2);
    app.runFor(0.3);
    EXPECT_NEAR(coin.transform().localEulerAngles().y, 90, 0.01);
}

TEST(tween, TweensAreFoundByIdAfterEarlierOnesEnded) {
    App app;
    GameObject& object = app.createObject("crowd");
    auto& tweener = engine::tweens(app);
    std::vector<int> ids;
    for (int i = 0; i < 9; ++i) {
        // Every third one ends after a frame, leaving gaps before the ones that stay.
        const double seconds = i % 3 == 0 ? 0.01 : 10;
        ids.push_back(tweener.value(&object, 0.0f, 1.0f, seconds, [](float) {}).id());
    }
    app.runFrames(2);
    // Tweens 0, 3 and 6 are over, which leaves 9 - 3 = 6.
    ASSERT_EQ(tweener.count(), 6u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tweener.isTweening(ids[i]), i % 3 != 0) << i;
    // Ids next to the handed out range must not be taken for a neighbouring tween.
    EXPECT_FALSE(tweener.isTweening(ids.back() + 1));
    EXPECT_FALSE(tweener.isTweening(ids.front() - 1));
    tweener.pause(ids[4]);
    const int later = tweener.value(&object, 0.0f, 1.0f, 10, [](float) {}).id();
    EXPECT_TRUE(tweener.isTweening(later));
    // The paused tween can still be found and cancelled, and its neighbour with the next id is
    // left alone.
    tweener.cancel(ids[4]);
    EXPECT_FALSE(tweener.isTweening(ids[4]));
    EXPECT_TRUE(tweener.isTweening(ids[5]));
}
