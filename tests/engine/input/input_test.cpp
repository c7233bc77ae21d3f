/*
 * Injects mouse, touch and key events between frames and checks what the input object reports
 * after each step. Injected events take effect only when the app steps, and the "down" and "up"
 * answers hold for a single frame, so each test alternates injections, steps and checks.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"

using engine::App;
using engine::Key;
using engine::TouchPhase;
using engine::Vec2;

TEST(input, ATapInjectedAtOnceIsSeenAsPressThenRelease) {
    App app;
    auto& in = engine::input(app);
    in.mouseDown({10, 20});
    in.mouseUp({10, 20});
    // Press and release are both queued by now, yet this step delivers only the press; the release
    // waits for the next, so a fast tap is not lost.
    app.step();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.mousePosition(), Vec2(10, 20));
    app.step();
    EXPECT_FALSE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_FALSE(in.getMouseButton(0));
    app.step();
    EXPECT_FALSE(in.getMouseButtonUp(0));
}

TEST(input, TouchesGoThroughTheirPhasesAndDriveTheMouse) {
    App app;
    auto& in = engine::input(app);
    in.touchBegin(3, {100, 100});
    app.step();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.getTouch(0).fingerId, 3);
    EXPECT_TRUE(in.getMouseButtonDown(0)) << "the first finger stands in for the mouse";
    app.step();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    in.touchMove(3, {130, 90});
    app.step();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus the last one: 130 - 100 = 30 and 90 - 100 = -10.
    EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(30, -10));
    EXPECT_EQ(in.mousePosition(), Vec2(130, 90));
    in.touchEnd(3, {130, 90});
    app.step();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(in.getMouseButtonUp(0));
    app.step();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(input, MultiTouchOffReportsOnlyTheFirstFinger) {
    App app;
    auto& in = engine::input(app);
    in.touchBegin(0, {1, 1});
    in.touchBegin(1, {2, 2});
    app.step();
    EXPECT_EQ(in.touchCount(), 2);
    in.touchCancel(0);
    in.touchCancel(1);
    // An ended touch is still listed for one frame, so two frames pass before the next count,
    // which must cover only the new touches.
    app.runFrames(2);
    in.setMultiTouchEnabled(false);
    in.touchBegin(0, {1, 1});
    in.touchBegin(1, {2, 2});
    app.step();
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).fingerId, 0);
}

TEST(input, EscapeIsTheBackButtonAndTextIsTypedPerFrame) {
    App app;
    auto& in = engine::input(app);
    in.typeText("12");
    in.pressBack();
    app.step();
    EXPECT_TRUE(in.getKeyDown(Key::Escape));
    EXPECT_EQ(in.inputString(), "12");
    app.step();
    // One pressBack gives both the press and, a frame later, the release, with no second call.
    EXPECT_TRUE(in.getKeyUp(Key::Escape));
    EXPECT_FALSE(in.getKey(Key::Escape));
    EXPECT_EQ(in.inputString(), "");
}
