#include "shell/behaviours/behaviours.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

void expectNear(engine::Vec3 a, engine::Vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MinMax, RangeEndsAreInsideAndDrawsStayInside) {
    const MinMax range(1, 10);
    EXPECT_TRUE(range.IsInRange(1));
    EXPECT_TRUE(range.IsInRange(10));
    EXPECT_FALSE(range.IsInRange(10.01f));
    EXPECT_FALSE(range.IsInRange(0.99f));
    EXPECT_EQ(range.ToString(), "Min : 1, Max : 10");
    EXPECT_EQ(MinMax(0.1f, 0.5f).ToString(), "Min : 0.1, Max : 0.5");

    engine::App app;
    engine::App::Scope scope(app);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(range.IsInRange(range.GetRandomValue()));
}

TEST(OERotate, TurnsAboutEveryEnabledAxisOfItsOwn) {
    engine::App app;  // virtual clock: 1/60 s a frame
    auto& spinner = app.createObject("spinner").addComponent<OERotate>();
    spinner.isXAxis = true;
    spinner.speed = 0.6f;  // one degree a frame
    app.step();
    const engine::Quat expected =
        engine::angleAxis(1, engine::kRight) * engine::angleAxis(1, engine::kUp);
    EXPECT_LT(engine::angleBetween(spinner.transform().rotation(), expected), 1e-2f);
}

TEST(SmoothFollow, LooksAtTheTargetWithoutMoving) {
    engine::App app;
    auto& target = app.createObject("ball");
    target.transform().setPosition({0, 10, 10});
    auto& camera = app.createObject("camera").addComponent<SmoothFollow>();
    camera.target = target.transform();
    camera.smoothRotation = false;
    camera.transform().setPosition({0, 0, 0});
    app.runFor(0.1);
    expectNear(camera.transform().forward(), engine::normalize(engine::Vec3{0, 1, 1}));
    expectNear(camera.transform().position(), {0, 0, 0});

    camera.smoothRotation = true;
    target.transform().setPosition({10, 0, 0});
    app.runFor(2);
    expectNear(camera.transform().forward(), {1, 0, 0});
    expectNear(camera.transform().position(), {0, 0, 0});
}

TEST(SmoothFollow_1, SettlesBehindAndAboveTheTarget) {
    engine::App app;
    auto& target = app.createObject("car");
    target.transform().setPosition({5, 1, 5});
    target.transform().setEulerAngles({0, 90, 0});  // facing +x
    auto& camera = app.createObject("camera").addComponent<SmoothFollow_1>();
    camera.target = target.transform();
    app.runFor(10);
    expectNear(camera.transform().position(), {5 - 10, 1 + 5, 5}, 1e-2f);
    const engine::Vec3 toTarget = engine::normalize(engine::Vec3{10, -5, 0});
    expectNear(camera.transform().forward(), toTarget, 1e-2f);

    app.destroy(target);
    app.runFor(0.1);  // a lost target leaves the camera where it is
    expectNear(camera.transform().position(), {5 - 10, 1 + 5, 5}, 1e-2f);
}

}  // namespace
}  // namespace shell
