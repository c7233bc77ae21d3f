// A hit ball on a strip of field: pads, the boundary, catches, the end-of-delivery timer and the
// labels that a ball can show only while it can still score.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/cricket/pogwick_field.h"

namespace pogwicktest {
namespace {

using cricket::pogwick_animateLbl;
using cricket::pogwick_ballController;
using engine::GameObject;
using engine::Vec3;

// From a batter at the origin along +z: a 2 pad at 10 m, a 4 pad at 20 m, the boundary at 40 m,
// and a bare match controller with the result label.
class Flight : public ::testing::Test {
protected:
    Flight() : scope_(field_.app()) {
        engine::App& app = field_.app();
        app.build([&] {
            crickettest::flatGround(app);
            box("BOUNCERUN2", {0, 0.05f, 10}, {6, 0.1f, 4}, false);
            box("BOUNCERUN4", {0, 0.05f, 20}, {6, 0.1f, 4}, false);
            box("GroundBoundary", {0, 20, 40}, {80, 40, 2}, true);
            game_ =
                &app.createObject("controller").addComponent<cricket::pogwick_gameUIController>();
            game_->animatePrefab = "pogwick_animateLbl";
            game_->animateScoreParent = app.createObject("labels").transform();
            ball_ = &crickettest::looseBall<pogwick_ballController>(app);
        });
        app.step();
    }

    void box(const char* tag, Vec3 at, Vec3 size, bool trigger) {
        GameObject& made = field_.app().createObject(tag);
        made.setTag(tag);
        made.transform().setPosition(at);
        auto& collider = made.addComponent<engine::BoxCollider>();
        collider.isTrigger = trigger;
        collider.size = size;
    }

    // A fielder's reach around `at`, with its speech bubble.
    void fielder(Vec3 at) {
        engine::App& app = field_.app();
        GameObject& root = app.createObject("fielder");
        GameObject& reach = app.createObject("catch", &root.transform());
        reach.setTag("Fielder");
        reach.transform().setPosition(at);
        auto& sphere = reach.addComponent<engine::SphereCollider>();
        sphere.isTrigger = true;
        sphere.radius = 1;
        app.createObject("caoughtOutBuble", &root.transform()).transform().setLocalScale(Vec3(0));
        app.step();
    }

    // Hit the ball gently up the strip; where it goes next is set by `dropOn`.
    void hit() {
        ball_->ThrowBall();
        ball_->HitTheBall({0, -0.2f, -1}, 1);
        labels_.clear();
    }

    // The ball falls onto the ground at `at` from just above it, and the test watches for
    // `seconds`, noting every label made.
    void dropOn(Vec3 at, double seconds = 0.3) {
        ball_->transform().setPosition(at + Vec3(0, 0.4f, 0));
        ball_->rb->setVelocity({0, -6, 0.01f});
        watch(seconds);
    }

    void watch(double seconds) {
        field_.runUntil(
            [&] {
                pogwick_animateLbl* label = pogwick_animateLbl::Inst;
                // A gone label's memory may be reused by the next: the Ref knows.
                if (label && (!lastLabel_ || lastLabel_.get() != label)) {
                    lastLabel_ = label;
                    for (std::size_t i = 0; i < label->lblObjs.size(); ++i) {
                        if (label->lblObjs[i]->activeSelf()) labels_.push_back(i);
                    }
                }
                return false;
            },
            seconds);
    }

    cricket::BallResult result() {
        const std::size_t before = field_.results().size();
        EXPECT_TRUE(field_.runUntil([&] { return field_.results().size() > before; }, 10));
        return field_.results().empty() ? cricket::BallResult{} : field_.results().back();
    }

    PogwickApp field_;
    engine::App::Scope scope_;
    cricket::pogwick_gameUIController* game_ = nullptr;
    pogwick_ballController* ball_ = nullptr;
    std::vector<std::size_t> labels_;  // label objects shown, by index in the label table
    engine::Ref<pogwick_animateLbl> lastLabel_;
};

TEST_F(Flight, PadsTwoThenFourAndTheBoundaryAddUpToTwelve) {
    hit();
    dropOn({0, 0.1f, 10});
    EXPECT_EQ(ball_->ballRun, 2);
    dropOn({0, 0.1f, 20});
    EXPECT_EQ(ball_->ballRun, 6);
    dropOn({0, 0.1f, 40});
    EXPECT_EQ(ball_->ballRun, 12);
    EXPECT_EQ(ball_->transform().localScale(), Vec3(0));  // gone over the rope
    EXPECT_FALSE(ball_->canScore());
    EXPECT_EQ(labels_, (std::vector<std::size_t>{2, 4, 5}));  // "2", "4", "6"
    const cricket::BallResult counted = result();
    EXPECT_EQ(counted.code, 12);
    EXPECT_TRUE(counted.hit);
}

TEST_F(Flight, ASecondPadTouchedWhileTheFirstLabelLivesAddsNothing) {
    hit();
    dropOn({0, 0.1f, 10}, 0.06);
    dropOn({0, 0.1f, 20}, 0.06);
    EXPECT_EQ(ball_->ballRun, 2);
    EXPECT_EQ(labels_, (std::vector<std::size_t>{2}));
    EXPECT_EQ(result().code, 2);
}

TEST_F(Flight, OnlyABallThatTouchedNeitherGroundNorAScoringPadIsCaught) {
    struct Case {
        const char* before;  // what the ball touched after the hit
        Vec3 at;
        bool caught;
    } cases[] = {{"nothing", {0, 0, 0}, true},
                 {"the ground", {0, 0.1f, 5}, false},
                 {"a pad", {0, 0.1f, 10}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ball_->ResetBall();
        field_.app().step();
        hit();
        if (c.at.z != 0) dropOn(c.at);
        fielder({0, 3, 30});
        ball_->transform().setPosition({0, 3, 30});
        ball_->rb->setVelocity({0, 0, 1});
        watch(0.1);
        EXPECT_EQ(ball_->isBallHitDirectFielder, c.caught);
        const cricket::BallResult counted = result();
        EXPECT_EQ(counted.code, c.caught ? -1 : ball_->ballRun);
        EXPECT_EQ(counted.text, c.caught ? "CAUGHT" : std::to_string(ball_->ballRun));
    }
}

TEST_F(Flight, AHitThatTouchesNothingScoringCountsZeroAfterItsFlightAndShowsNoLabel) {
    const double start = field_.app().time().unscaledTime();
    hit();
    dropOn({0, 0.1f, 5}, 0.1);  // the ground only
    const cricket::BallResult counted = result();
    EXPECT_EQ(counted.code, 0);
    EXPECT_TRUE(counted.hit);
    // 0.2 s of real time, 2.5 s of flight, then the run routine's 0.2 s.
    EXPECT_GT(field_.app().time().unscaledTime() - start, 2.85);
    watch(0.5);
    EXPECT_TRUE(labels_.empty());
    EXPECT_FALSE(ball_->canScore());  // the run routine closed the ball for this delivery
}

}  // namespace
}  // namespace pogwicktest
