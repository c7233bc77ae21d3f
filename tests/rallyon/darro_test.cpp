/*
 * Plays Darro's balls through simulated touches and direct releases, and checks their speed,
 * position and the list of free spots. SetUp leaves a running game without its AI and with at
 * least one ball, which the cases then fetch with balls().front(). Touch calls only feed the
 * input; the game reacts when a frame runs, so frames() comes between a touch and the check on it.
 * The controller's _pitchPoints holds the spots without a ball, and it shrinks and grows as balls
 * appear and vanish.
 */
#include "rallyon/darro/darro.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::Darro_BallController;
using rallyon::Darro_BallMovement;
using rallyontest::Battle;

class Darro : public Battle {
protected:
    void SetUp() override {
        play("Rallyon_Darro");
        // The AI would throw the balls these cases hold still.
        app.destroy(*app.findComponent<rallyon::Darro_AiScript>());
        // The first ball takes a while to appear. The cases call balls().front() without a check,
        // which on an empty vector is undefined.
        ASSERT_TRUE(app.runUntil([&] { return !balls().empty(); }, 2));
    }
    Darro_BallController& controller() { return *Darro_BallController::Inst; }
    std::vector<Darro_BallMovement*> balls() { return app.findComponents<Darro_BallMovement>(); }
};

TEST_F(Darro, ADraggedBallStaysInsideItsBounds) {
    Darro_BallMovement& ball = *balls().front();
    engine::Input& input = engine::input(app);
    input.touchBegin(1, screenOf(ball.position()));
    frames(1);
    for (int i = 1; i <= 40; ++i) {
        // The finger is placed anew from the ball's current position, so it stays 3 units ahead to
        // the right and below and keeps pulling after the ball has met its bounds.
        input.touchMove(1, screenOf(ball.position() + engine::Vec2(3, -3)));
        frames(1);
    }
    ASSERT_TRUE(ball.LockedFingerID.has_value());
    EXPECT_TRUE(ball.bounds.contains(ball.position()));
    EXPECT_NEAR(ball.position().x, ball.bounds.Right, 0.05f);
}

TEST_F(Darro, AThrownBallThatLeavesItsBoundsIsDestroyedAndFreesItsSpot) {
    Darro_BallMovement& ball = *balls().front();
    const std::size_t free = controller()._pitchPoints.size();
    const engine::Vec3 spot = ball.startPosition;
    ball.releaseBall(ball.position() + engine::Vec2(-1, 0));
    EXPECT_NEAR(glm::length(ball.body->velocity()), Darro_BallMovement::kThrowSpeed, 1e-3f);
    // The raw reference dangles once the ball is destroyed; the Ref turns false instead, which is
    // what the wait looks for.
    engine::Ref<Darro_BallMovement> watched(ball);
    ASSERT_TRUE(app.runUntil([&] { return !watched; }, 2));
    // A new ball may take a spot during the wait, so the count may be back at its old value and
    // not one higher.
    EXPECT_GE(controller()._pitchPoints.size(), free);
    EXPECT_EQ(controller()._pitchPoints.spots().back(), spot);
}

// A tap is no throw: a release within a few pixels of the landing (the conversion to world
// units and back alone moves it a little) leaves the ball standing.
TEST_F(Darro, ATapOnABallLeavesItStanding) {
    for (const engine::Vec2 slip : {engine::Vec2(0), engine::Vec2(3, 0), engine::Vec2(-2, 4)}) {
        Darro_BallMovement& ball = *balls().front();
        const engine::Vec2 at = screenOf(ball.position());
        engine::Input& input = engine::input(app);
        input.touchBegin(1, at);
        // Landing and lift both arrive before a frame runs, so the game gets a whole tap at once.
        input.touchEnd(1, at + slip);
        frames(3);
        EXPECT_FALSE(ball.LockedFingerID.has_value());
        EXPECT_EQ(ball.body->velocity(), engine::Vec2(0)) << "slip " << slip.x << "," << slip.y;
    }
}

// A flick of about 60 ms: the finger lands on the ball and is well on its way by the first
// frame that sees it, and lifts four frames later.
TEST_F(Darro, AQuickFlickThrows) {
    Darro_BallMovement& ball = *balls().front();
    const engine::Vec2 at = screenOf(ball.position());
    engine::Input& input = engine::input(app);
    input.touchBegin(1, at);
    input.touchMove(1, at + engine::Vec2(0, 40));
    frames(1);
    ASSERT_EQ(ball.LockedFingerID, 1);
    for (int i = 2; i <= 4; ++i) {
        input.touchMove(1, at + engine::Vec2(0, 40.0f * i));
        frames(1);
    }
    input.touchEnd(1, at + engine::Vec2(0, 200));
    frames(1);
    EXPECT_NEAR(glm::length(ball.body->velocity()), Darro_BallMovement::kThrowSpeed, 1e-3f);
    EXPECT_GT(ball.body->velocity().y, 9.5f) << "up the pitch, the way of the flick";
}

TEST_F(Darro, AFingerSlidingOntoABallPicksItUp) {
    Darro_BallMovement& ball = *balls().front();
    const engine::Vec2 at = ball.position();
    engine::Input& input = engine::input(app);
    input.touchBegin(1, screenOf(at + engine::Vec2(1.5f, 0)));
    frames(1);
    EXPECT_FALSE(ball.LockedFingerID.has_value());
    input.touchMove(1, screenOf(at));
    // The finger landed 1.5 units beside the ball and took nothing; moving onto the ball is enough
    // to lock it, without a new landing.
    frames(1);
    EXPECT_EQ(ball.LockedFingerID, 1);
    input.touchMove(1, screenOf(at + engine::Vec2(0, 1)));
    frames(4);
    EXPECT_GT(ball.position().y, at.y + 0.5f);
}

TEST_F(Darro, NoNewBallWhileEverySpotIsTaken) {
    seconds(12);
    const std::size_t spots = balls().size();
    EXPECT_EQ(spots, 9u);
    EXPECT_EQ(controller()._pitchPoints.size(), 0u);
    seconds(3);
    EXPECT_EQ(balls().size(), spots);
    balls().front()->releaseBall(balls().front()->position() + engine::Vec2(1, 0));
    // Long enough for the released ball to leave and for a new one to fill the gap, which brings
    // the count back to nine.
    seconds(2.1);
    EXPECT_EQ(balls().size(), spots) << "the freed spot took the next ball";
}

}  // namespace
