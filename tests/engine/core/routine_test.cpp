/*
 * Exercises routines and delayed calls by stepping an App by hand and checking flags, counters and
 * journals after each stretch of frames. A routine is a coroutine passed to a component's
 * startRoutine, which runs it to its first suspension; later frames resume it once what it awaits
 * is over. The returned handle is used to stop it, query it or await it from another routine. The
 * helpers write through pointers to locals of the test, so those must stay alive while the routine
 * can still run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/app.h"

using engine::App;
using engine::Component;
using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;

namespace {

// A component that runs whatever routine the test hands it.
struct Host : Component {};

Host& makeHost(App& app, const char* name = "host") {
    return app.createObject(name).addComponent<Host>();
}

// Stands in for an HTTP request handle: done when the test says so, and counts its
// cancellation when the awaiting routine's frame is destroyed first.
struct FakeRequest {
    // Both pointers refer to variables of the test, so the outcome can still be read after the
    // routine's frame, with this object in it, is gone.
    bool* done;
    int* cancelled;
    FakeRequest(bool* d, int* c) : done(d), cancelled(c) {}
    // A copy would run a destructor of its own and count the same cancellation twice.
    FakeRequest(const FakeRequest&) = delete;
    ~FakeRequest() {
        if (!*done) ++*cancelled;
    }
    bool isDone() const { return *done; }
};

Routine waitThenMark(double seconds, bool realtime, bool* marked) {
    if (realtime) {
        co_await engine::waitRealtime(seconds);
    } else {
        co_await engine::waitSeconds(seconds);
    }
    *marked = true;
}

// Counts before it suspends, so the start itself gives 1 and each later resume adds one. The loop
// has no exit: the routine ends only when it is stopped from outside.
Routine countFrames(int* frames) {
    while (true) {
        ++*frames;
        co_await engine::nextFrame();
    }
}

}  // namespace

TEST(routine, ScaledWaitsStopAtTimeScaleZeroWhileRealtimeWaitsRun) {
    App app;
    Host& host = makeHost(app);
    bool scaled = false, real = false;
    host.startRoutine(waitThenMark(1.0, false, &scaled));
    host.startRoutine(waitThenMark(1.0, true, &real));
    app.setTimeScale(0);
    // Two seconds pass in real time but none in scaled time, so only the realtime wait gets beyond
    // its 1.0.
    app.runFor(2.0);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
    app.setTimeScale(1);
    // The scaled wait still needs its full second: 0.9 leaves it short, and 0.2 more brings it to
    // 1.1.
    app.runFor(0.9);
    EXPECT_FALSE(scaled);
    app.runFor(0.2);
    EXPECT_TRUE(scaled);
}

TEST(routine, WaitsResumeAtTheFirstFrameTheirTimeHasPassed) {
    App app;  // 60 frames per second
    Host& host = makeHost(app);
    bool marked = false;
    host.startRoutine(waitThenMark(0.5, false, &marked));
    // Half a second is 30 frames of 1/60; after 29 only about 0.483 has passed.
    app.runFrames(29);
    EXPECT_FALSE(marked);
    app.step();
    EXPECT_TRUE(marked);
}

TEST(routine, StartRunsAtOnceToTheFirstSuspensionAndNextFrameResumesEachFrame) {
    App app;
    Host& host = makeHost(app);
    int frames = 0;
    const RoutineHandle handle = host.startRoutine(countFrames(&frames));
    EXPECT_EQ(frames, 1);
    app.runFrames(3);
    EXPECT_EQ(frames, 4);
    host.stopRoutine(handle);
    EXPECT_FALSE(host.isRunning(handle));
    app.runFrames(3);
    EXPECT_EQ(frames, 4);
}

TEST(routine, DeactivatingOrDestroyingTheObjectKillsItsRoutinesAndTheirAwaitedHandles) {
    App app;
    bool done = false;
    int cancelled = 0;
    // The coroutine body reaches its captures through the closure object, so the closure is a
    // named local that outlives the routines, not a temporary.
    auto awaitRequest = [&]() -> Routine {
        FakeRequest request(&done, &cancelled);
        co_await request;
    };
    Host& a = makeHost(app, "a");
    Host& b = makeHost(app, "b");
    const RoutineHandle ra = a.startRoutine(awaitRequest());
    const RoutineHandle rb = b.startRoutine(awaitRequest());
    a.gameObject().setActive(false);
    EXPECT_FALSE(app.isRunning(ra));
    EXPECT_EQ(cancelled, 1) << "the frame goes at once, cancelling what it awaited";
    a.gameObject().setActive(true);
    app.step();
    EXPECT_FALSE(app.isRunning(ra)) << "reactivation does not revive a routine";

    b.setEnabled(false);
    app.step();
    EXPECT_TRUE(app.isRunning(rb)) << "disabling the component alone keeps its routines";
    // The object goes during the next step, so the handle is checked after it. The request is
    // still not done, so losing this second frame raises the count to 2.
    app.destroy(b.gameObject());
    app.step();
    EXPECT_FALSE(app.isRunning(rb));
    EXPECT_EQ(cancelled, 2);
}

TEST(routine, AwaitedHandlesAreCheckedOncePerFrameAfterUpdate) {
    struct Poller : Component {
        bool* done = nullptr;
        bool resumedBeforeUpdate = false;
        bool resumed = false;
        void update() override { resumedBeforeUpdate = resumed; }
    };
    App app;
    bool done = false;
    int cancelled = 0;
    Poller& poller = app.createObject("p").addComponent<Poller>();
    auto routine = [&]() -> Routine {
        FakeRequest request(&done, &cancelled);
        co_await request;
        poller.resumed = true;
    };
    poller.startRoutine(routine());
    app.step();
    EXPECT_FALSE(poller.resumed);
    done = true;
    // Update runs first and sees resumed still false; the routine is then resumed in the same
    // frame. One more step would set resumedBeforeUpdate to true, so the checks follow exactly
    // one. The request is destroyed with done already true and counts no cancellation.
    app.step();
    EXPECT_TRUE(poller.resumed);
    EXPECT_FALSE(poller.resumedBeforeUpdate);
    EXPECT_EQ(cancelled, 0);
}

TEST(routine, UntilFixedStepEndOfFrameAndNestedRoutines) {
    App app;
    Host& host = makeHost(app);
    std::vector<std::string> journal;
    bool gate = false;
    auto child = [&]() -> Routine {
        co_await engine::waitSeconds(0.1);
        journal.push_back("child done");
    };
    auto parent = [&]() -> Routine {
        co_await engine::until([&] { return gate; });
        journal.push_back("gate");
        co_await engine::fixedStep();
        journal.push_back("fixed");
        co_await engine::endOfFrame();
        journal.push_back("end of frame");
        co_await child();
        journal.push_back("after child");
    };
    host.startRoutine(parent());
    app.runFrames(5);
    EXPECT_TRUE(journal.empty());
    gate = true;
    // Half a second leaves room for the fixed step, the end of the frame and the child's 0.1
    // seconds. The parent goes on only after the child has finished, which fixes the order of the
    // last two entries.
    app.runFor(0.5);
    EXPECT_THAT(journal,
                testing::ElementsAre("gate", "fixed", "end of frame", "child done", "after child"));
}

TEST(routine, AwaitingAStoppedRoutineResumes) {
    App app;
    Host& host = makeHost(app);
    int frames = 0;
    const RoutineHandle endless = host.startRoutine(countFrames(&frames));
    bool resumed = false;
    auto waiter = [&]() -> Routine {
        // The awaited routine never finishes by itself, so only the stop can release this wait: a
        // stopped routine counts as over for whoever awaits it.
        co_await endless;
        resumed = true;
    };
    host.startRoutine(waiter());
    app.runFrames(3);
    EXPECT_FALSE(resumed);
    host.stopRoutine(endless);
    app.step();
    EXPECT_TRUE(resumed);
}

TEST(routine, ARoutineMayStopItselfOrItsObjectSafely) {
    App app;
    Host& host = makeHost(app);
    int after = 0;
    auto selfStopping = [&]() -> Routine {
        co_await engine::nextFrame();
        host.gameObject().setActive(false);
        ++after;  // runs on until the next suspension, then the frame goes
        co_await engine::nextFrame();
        ++after;
    };
    const RoutineHandle handle = host.startRoutine(selfStopping());
    app.runFrames(3);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(app.isRunning(handle));
}

TEST(routine, AnExceptionInARoutineEndsItWithALogLine) {
    App app;
    Host& host = makeHost(app);
    auto thrower = []() -> Routine {
        co_await engine::nextFrame();
        throw std::runtime_error("host call failed");
    };
    const RoutineHandle handle = host.startRoutine(thrower());
    app.runFrames(2);
    EXPECT_FALSE(app.isRunning(handle));
    EXPECT_TRUE(app.log().contains("routine: exception: host call failed"));
}

TEST(routine, StartingOnAnInactiveObjectIsRefused) {
    App app;
    Host& host = makeHost(app);
    host.gameObject().setActive(false);
    int frames = 0;
    // The refusal comes before the body runs at all: the handle is invalid and countFrames does
    // not even reach its first increment.
    EXPECT_FALSE(host.startRoutine(countFrames(&frames)).valid());
    EXPECT_EQ(frames, 0);
}

TEST(routine, InvokeRunsOnScaledTimeAndCanBeCancelled) {
    App app;
    Host& host = makeHost(app);
    std::vector<std::string> calls;
    host.invoke("DisablePreloader", 0.5, [&] { calls.push_back("disable"); });
    host.invoke("other", 0.2, [&] { calls.push_back("other"); });
    EXPECT_TRUE(host.isInvoking("DisablePreloader"));
    // At 0.3 the 0.2 call has run and the 0.5 one has about 0.2 left, which the pause holds until
    // the cancel removes it.
    app.runFor(0.3);
    EXPECT_THAT(calls, testing::ElementsAre("other"));
    app.setTimeScale(0);
    app.runFor(1.0);
    EXPECT_THAT(calls, testing::ElementsAre("other")) << "paused time holds delayed calls";
    app.setTimeScale(1);
    host.cancelInvoke("DisablePreloader");
    EXPECT_FALSE(host.isInvoking("DisablePreloader"));
    app.runFor(1.0);
    EXPECT_THAT(calls, testing::ElementsAre("other"));
}

TEST(routine, InvokeRepeatingRepeatsUntilCancelledAndDiesWithItsComponent) {
    App app;
    Host& host = makeHost(app);
    int ticks = 0;
    host.invokeRepeating("tick", 0.1, 0.25, [&] { ++ticks; });
    app.runFor(0.62);  // at 0.1, 0.35, 0.6
    EXPECT_EQ(ticks, 3);
    host.invoke("a", 1, [] {});
    // Without a name this drops both pending calls, "tick" and "a".
    host.cancelInvoke();
    EXPECT_FALSE(host.isInvoking());
    // With no initial delay the first tick falls in the very next frame, taking ticks from 3 to 4
    // before the object is destroyed.
    host.invokeRepeating("tick", 0, 0.1, [&] { ++ticks; });
    app.destroy(host.gameObject());
    app.step();
    EXPECT_EQ(ticks, 4) << "the destroy happens at the end of the frame, after delayed calls";
    app.runFor(1.0);
    EXPECT_EQ(ticks, 4);
}

TEST(routine, InvokeRepeatingRejectsANonPositiveRate) {
    App app;
    Host& host = makeHost(app);
    host.invokeRepeating("bad", 0, 0, [] {});
    EXPECT_FALSE(host.isInvoking("bad"));
    EXPECT_TRUE(app.log().contains("rate must be positive"));
}
