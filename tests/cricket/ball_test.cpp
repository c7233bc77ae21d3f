// A hit ball's flight: scoring zones, sixes and fours, catches and the end-of-delivery timer;
// and a missed ball against the stumps.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/cricket/fixture.h"

namespace crickettest {
namespace {

using engine::GameObject;
using engine::Vec3;

// A strip of field along +z from a batter at the origin: RUN1_2 from 10 to 25 m, RUN_4 beyond,
// and a bare match controller that records each result.
class Flight : public ::testing::Test {
protected:
    Flight() : scope_(field_.app()) {
        engine::App& app = field_.app();
        app.build([&] {
            flatGround(app);
            zone("RUN1_2", 10, 25);
            zone("RUN_4", 25, 80);
            game_ =
                &app.createObject("controller").addComponent<cricket::cricket_gameUIController>();
            ball_ = &looseBall<cricket::cricket_ballController>(app, 0.3f);
        });
        app.step();
    }

    void zone(const char* tag, float from, float to) {
        GameObject& box = field_.app().createObject(tag);
        box.setTag(tag);
        box.transform().setPosition({0, 20, (from + to) / 2});
        auto& trigger = box.addComponent<engine::BoxCollider>();
        trigger.isTrigger = true;
        trigger.size = {60, 40, to - from};
    }

    // A fielder whose reach is a sphere of `radius` at `at`, with its speech bubble beside it.
    GameObject& fielder(Vec3 at, float radius) {
        engine::App& app = field_.app();
        GameObject& root = app.createObject("fielder");
        GameObject& reach = app.createObject("catch", &root.transform());
        reach.setTag("Fielder");
        reach.transform().setPosition(at);
        auto& sphere = reach.addComponent<engine::SphereCollider>();
        sphere.isTrigger = true;
        sphere.radius = radius;
        GameObject& bubble = app.createObject("caoughtOutBuble", &root.transform());
        bubble.transform().setLocalScale(Vec3(0));
        return bubble;
    }

    // Hits the ball from the batter at `degrees` of lift and `speed` m/s, waiting `wait` s
    // before the runs count; returns the result and the seconds it took.
    std::pair<cricket::BallResult, double> hit(float degrees, float speed, float wait = 3.5f) {
        ball_->isBallThrown = true;
        ball_->runWaitTime = wait;
        const float a = degrees * 3.14159265f / 180;
        const double start = field_.app().time().unscaledTime();
        const std::size_t before = field_.results().size();
        ball_->HitTheBall(-Vec3(0, std::sin(a), std::cos(a)), speed);
        EXPECT_TRUE(field_.runUntil([&] { return field_.results().size() > before; }, 10));
        return {field_.results().back(), field_.app().time().unscaledTime() - start};
    }

    // The next ball, back at the batter.
    void again() {
        ball_->ResetBall();
        field_.app().step();
    }

    FieldApp field_;
    engine::App::Scope scope_;
    cricket::cricket_gameUIController* game_ = nullptr;
    cricket::cricket_ballController* ball_ = nullptr;
};

TEST_F(Flight, ReachingTheBoundaryZoneOnTheFullIsSixAndAfterABounceFour) {
    EXPECT_EQ(hit(40, 22).first.code, 6);
    EXPECT_EQ(ball_->pitchCount, 0);  // it landed inside the zone: that bounce does not count
    again();
    EXPECT_EQ(hit(6, 24).first.code, 4);
    EXPECT_GT(ball_->pitchCount, 0);
}

TEST_F(Flight, ABallThatStopsInNoZoneScoresZeroThroughTheRunDisplay) {
    const cricket::BallResult result = hit(0, 2, 2.5f).first;
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.text, "0");
    EXPECT_TRUE(result.hit);
    EXPECT_TRUE(ball_->boundaryTrigger.empty());
}

TEST_F(Flight, AFielderReachedOnTheFullCatchesItOneSecondSooner) {
    const double uncaught = hit(15, 22).second;
    again();
    GameObject& bubble = fielder({0, 2, 20}, 1.5f);
    field_.app().step();
    const auto [caught, seconds] = hit(15, 22);
    EXPECT_EQ(caught.code, cricket::kWicket);
    EXPECT_EQ(caught.text, "OUT");  // no umpire in this field to call it "CAUGHT"
    EXPECT_TRUE(ball_->isBallHitDirectFielder);
    EXPECT_TRUE(ball_->rb->isKinematic);
    EXPECT_EQ(ball_->transform().localScale(), Vec3(0));
    EXPECT_GT(bubble.transform().localScale().x, 0);
    // The timer hands over 1 s sooner; a miss routine then waits 0.5 s, a run display 0.2 s.
    EXPECT_NEAR((uncaught - 0.2) - (seconds - 0.5), 1.0, 0.05);
}

TEST_F(Flight, WithAnUmpireACatchIsCalledCaught) {
    game_->_umpireAnimator = &field_.app().createObject("umpire").addComponent<engine::Animator>();
    fielder({0, 2, 20}, 1.5f);
    field_.app().step();
    EXPECT_EQ(hit(15, 22).first.text, "CAUGHT");
    EXPECT_TRUE(game_->_umpireAnimator->isTriggerSet("out"));
}

TEST_F(Flight, AFielderReachedAfterABounceOnlyStopsTheBall) {
    fielder({0, 0.5f, 15}, 1.5f);
    field_.app().step();
    const cricket::BallResult result = hit(2, 18).first;
    EXPECT_TRUE(result.code == 1 || result.code == 2) << result.code;
    EXPECT_EQ(ball_->boundaryTrigger, "RUN1_2");
    EXPECT_FALSE(ball_->isBallHitDirectFielder);
    EXPECT_LT(ball_->transform().position().z, 17);
}

TEST_F(Flight, ANamedShotTimesTheNextHitByWhereTheBallWas) {
    ball_->transform().setPosition({0, 1, 15.5f});
    field_.app().step();
    game_->onHitTheBallClick("legside pull");
    EXPECT_EQ(game_->shot_details.shotTiming, cricket::cricket_GS::BEST);
    EXPECT_LT(game_->shot_details.hitAngle, 0);
    EXPECT_EQ(game_->shot_details.chooseHitPoint.z, 15.5f);
    ball_->isBallThrown = true;
    ball_->HitTheBall({0, 0, -1}, 10);
    field_.app().step();
    EXPECT_NEAR(engine::length(ball_->rb->velocity()), 10 * cricket::cricket_GS::BEST, 0.5f);
    game_->onHitTheBallClick("offside drive");
    EXPECT_GT(game_->shot_details.hitAngle, 0);
}

// A whole delivery in the match scene that nobody plays, pitching exactly at `pitch`.
cricket::BallResult unplayed(Vec3 pitch) {
    FieldOptions options;
    options.field.pitchingBoxes = {scenes::pitchingBox("test", pitch, pitch)};
    FieldApp field(options);
    field.load("swipecricketGame");
    EXPECT_TRUE(field.runUntil([&] { return !field.results().empty(); }, 20));
    return field.results().empty() ? cricket::BallResult{} : field.results().front();
}

TEST(Delivery, AMissedBallThatHitsTheStumpsIsOutAndOneThatMissesThemIsADot) {
    const cricket::BallResult bowled = unplayed({0.07f, 0, 14.0f});
    EXPECT_EQ(bowled.code, cricket::kWicket);
    EXPECT_EQ(bowled.text, "OUT");
    EXPECT_FALSE(bowled.hit);
    const cricket::BallResult dot = unplayed({0.8f, 0, 14.0f});
    EXPECT_EQ(dot.code, 0);
    EXPECT_EQ(dot.text, "0");
}

}  // namespace
}  // namespace crickettest
