// The swipe gesture, the shot record and Zandor's swipe-to-shot and named-shot tables.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "games/cricket/zandor/zandor.h"

namespace crickettest {
namespace {

using cricket::Flick;
using engine::Vec2;
using engine::Vec3;

// A camera, the sampler and an active gesture object on a 1080 x 1920 screen.
class Gesture : public ::testing::Test {
protected:
    Gesture() : scope_(app_) {
        engine::GameObject& eye = app_.createObject("camera");
        auto& camera = eye.addComponent<engine::Camera>();
        app_.createObject("input").addComponent<cricket::InputManager>().mainCam = camera;
        flick_ = &app_.createObject("flick").addComponent<cricket::HitShot>();
        // One frame runs before the first touch, so the components have started by the time a test
        // begins to swipe.
        app_.step();
    }

    engine::Input& input() { return engine::input(app_); }
    void useTouch() { engine::platform(app_).recordingDevice()->mobile = true; }
    float height() const { return static_cast<float>(app_.screenHeight()); }

    // Finger 0 down at `from`, moved to `to` over `frames` frames, lifted unless `hold`.
    void swipe(Vec2 from, Vec2 to, int frames = 6, bool hold = false) {
        input().touchBegin(0, from);
        app_.step();
        // With `frames` 0 no move is sent at all, which is how the tap test gets a finger that is
        // just put down and lifted.
        for (int i = 1; i <= frames; ++i) {
            // The cast keeps i / frames from being an integer division: with 6 frames the finger
            // covers 1/6, 2/6 and so on, and the last move lands on `to`.
            input().touchMove(0, from + (to - from) * (static_cast<float>(i) / frames));
            app_.step();
        }
        // A held swipe leaves finger 0 down, so a test that swipes again has to send touchEnd and
        // step first.
        if (hold) return;
        input().touchEnd(0, to);
        app_.step();
        app_.step();
    }

    engine::App app_;
    // Built from app_, so it has to be declared after it; it is also destroyed before the app.
    engine::App::Scope scope_;
    Flick* flick_ = nullptr;
};

// The force rises in a straight line from 1 at a tenth of the height to 10 at half of it and is
// clamped at both ends: 0.3 gives 1 + 9 * (0.3 - 0.1) / 0.4 = 5.5.
TEST_F(Gesture, ForceFollowsTheSwipeLengthBetweenTenAndFiftyPercentOfTheHeight) {
    struct Case {
        float fraction;
        float force;
    } cases[] = {{0, 1}, {0.05f, 1}, {0.1f, 1}, {0.3f, 5.5f}, {0.5f, 10}, {0.8f, 10}};
    for (const Case& c : cases) {
        swipe({540, 300}, {540, 300 + c.fraction * height()});
        EXPECT_NEAR(Flick::pFlickForce(), c.force, 1e-4) << c.fraction;
    }
}

// The swipe covers (200, 200) pixels. Halving x before normalizing gives (100, 200), so a diagonal
// swipe counts as a steeper one, about (0.45, 0.89).
TEST_F(Gesture, DirectionIsUnitWithItsSidewaysPartHalved) {
    swipe({500, 300}, {700, 500});
    const Vec3 expected = engine::normalize(Vec3(100, 200, 0));
    EXPECT_NEAR(Flick::pFlickVector().x, expected.x, 1e-4);
    EXPECT_NEAR(Flick::pFlickVector().y, expected.y, 1e-4);
    EXPECT_GT(flick_->pFlickTime(), 0);
    EXPECT_TRUE(flick_->mPositions.empty());  // the finished swipe lets go of its points
}

// A swipe without length has nothing to normalize, so its direction must be exactly zero.
// isSwipeHit turns such a swipe down even though the lift has set a flick time.
TEST_F(Gesture, ATapHasNoDirectionAndTheLowestForce) {
    swipe({540, 400}, {540, 400}, 0);
    EXPECT_EQ(Flick::pFlickVector(), Vec3(0));
    EXPECT_EQ(Flick::pFlickForce(), 1);
    EXPECT_GT(flick_->pFlickTime(), 0);
}

// Force and direction follow the finger while it moves, but the time stays 0 until the lift;
// isSwipeHit tells a held swipe from a finished one by that 0.
TEST_F(Gesture, AHeldSwipeHasForceAndDirectionButNoTime) {
    swipe({540, 300}, {540, 900}, 6, true);
    EXPECT_GT(Flick::pFlickForce(), 1);
    EXPECT_GT(Flick::pFlickVector().y, 0.99f);
    EXPECT_EQ(flick_->pFlickTime(), 0);
    EXPECT_TRUE(flick_->isMousePressed);
}

// The first swipe's flick time stays in place while the second is held, so the second passes
// isSwipeHit with a time that is not its own. The force reaches 10 because the length is taken
// before x is halved: (600, 900) is about 0.56 of the height, while (300, 900) would be about
// 0.49.
TEST_F(Gesture, AnEarlierLiftedSwipeLetsAHeldOneBePlayed) {
    swipe({540, 300}, {540, 400});
    const float lifted = flick_->pFlickTime();
    swipe({300, 300}, {900, 1200}, 6, true);
    EXPECT_EQ(flick_->pFlickTime(), lifted);
    EXPECT_EQ(Flick::pFlickForce(), 10);
    const Vec3 swipe = Flick::pFlickVector();
    // The halved (300, 900) normalizes to an x of about 0.316, just over this bound.
    EXPECT_GT(swipe.x, 0.3f);
    EXPECT_TRUE(cricket::isSwipeHit(true, cricket::localShotDirection(swipe, 20), swipe,
                                    flick_->pFlickTime()));
}

// After the reset the force is 0, below the 1 that even a tap gives, so 0 stands for no swipe. The
// points and the pressed flag keep describing the finger that is still down.
TEST_F(Gesture, ResetClearsTheSwipeButNotTheRecordedPoints) {
    swipe({540, 300}, {540, 900}, 6, true);
    flick_->ResetInputs();
    EXPECT_EQ(Flick::pFlickForce(), 0);
    EXPECT_EQ(Flick::pFlickVector(), Vec3(0));
    EXPECT_EQ(flick_->pFlickTime(), 0);
    EXPECT_EQ(flick_->mPositions.size(), 2u);
    EXPECT_TRUE(flick_->isMousePressed);
}

TEST_F(Gesture, AnInactiveGestureSeesNoSwipe) {
    flick_->gameObject().setActive(false);
    swipe({540, 300}, {540, 900});
    EXPECT_EQ(Flick::pFlickForce(), 0);
    EXPECT_EQ(flick_->pFlickTime(), 0);
}

// Positions come from finger 0, so the move of finger 1 leaves the last point at (540, 700). The
// release is not tied to that finger: lifting finger 1 finishes the swipe while finger 0 is still
// on the screen.
TEST_F(Gesture, OnAPhonePositionsFollowTheFirstFingerAndAnyReleaseEndsTheSwipe) {
    useTouch();
    input().touchBegin(0, {540, 300});
    app_.step();
    input().touchBegin(1, {100, 1500});
    input().touchMove(0, {540, 700});
    app_.step();
    input().touchMove(1, {900, 1700});
    app_.step();
    EXPECT_EQ(flick_->mPositions.back(), Vec3(540, 700, 0));
    input().touchEnd(1, {900, 1700});
    app_.step();
    EXPECT_FALSE(flick_->isMousePressed);
    EXPECT_GT(flick_->pFlickTime(), 0);
    EXPECT_GT(Flick::pFlickVector().y, 0.99f);
}

// Without points the answer is false. After that x decides: 400 to 800 is off side, 800 to 400 is
// not.
TEST_F(Gesture, OffSideMeansTheSwipeWentRight) {
    EXPECT_FALSE(flick_->isOffSide());  // no points
    swipe({400, 300}, {800, 900}, 6, true);
    EXPECT_TRUE(flick_->isOffSide());
    input().touchEnd(0, {800, 900});
    app_.step();
    swipe({800, 300}, {400, 900}, 6, true);
    EXPECT_FALSE(flick_->isOffSide());
}

// Each refused row breaks a condition that the first row meets. The sideways row has a y of 0,
// which does not count as upward, and a flick time of 0 means the finger is still down.
TEST(SwipeRules, OnlyALiftedUpwardSwipeAfterTheSwingStartLineIsAHit) {
    struct Case {
        const char* what;
        bool passedSwingStart;
        Vec3 swipe;
        float flickTime;
        bool hit;
    } cases[] = {
        {"upward, lifted", true, {0, 1, 0}, 0.2f, true},
        {"tap", true, {0, 0, 0}, 0.1f, false},
        {"downward", true, {0.3f, -0.95f, 0}, 0.2f, false},
        {"sideways", true, {1, 0, 0}, 0.2f, false},
        {"still held", true, {0, 1, 0}, 0, false},
        {"before the swing-start line", false, {0, 1, 0}, 0.2f, false},
    };
    for (const Case& c : cases) {
        const Vec3 local = cricket::localShotDirection(c.swipe, 30);
        EXPECT_EQ(cricket::isSwipeHit(c.passedSwingStart, local, c.swipe, c.flickTime), c.hit)
            << c.what;
    }
}

// Below a force of 8 both waits are the same number, so sawA and sawB rise together; from 8 on the
// wait tells which of two rows was drawn. The bat and angle limits span both rows of a force.
TEST(SwipeRules, TheForceChoosesTheSwingRow) {
    struct Row {
        float force;
        float waitA, waitB;  // k <= 4, k >= 5 (the same below a force of 8)
        float batMin, batMax, angleMin, angleMax;
    } rows[] = {
        {2, 2.5f, 2.5f, 2, 2, 1, 10},
        {6, 3, 3, 1, 8, 8, 15},
        {10, 2.3f, 3.5f, 4, 13, 15, 35},
        {15, 2.5f, 4, 9, 20, 15, 45},
    };
    // The fixed seed repeats the same draws on every run, so the check that both waits turned up
    // cannot fail by chance.
    engine::Random random(7);
    for (const Row& row : rows) {
        bool sawA = false, sawB = false;
        for (int i = 0; i < 200; ++i) {
            const cricket::SwingBand band = cricket::drawSwingBand(row.force, random);
            sawA |= band.runWaitTime == row.waitA;
            sawB |= band.runWaitTime == row.waitB;
            EXPECT_TRUE(band.runWaitTime == row.waitA || band.runWaitTime == row.waitB);
            EXPECT_GE(band.batSpeed, row.batMin);
            EXPECT_LE(band.batSpeed, row.batMax);
            EXPECT_GE(band.angleOfHit, row.angleMin);
            EXPECT_LE(band.angleOfHit, row.angleMax);
            if (row.force >= 8) {
                // The lower row lifts less than the upper row of the same force.
                const bool lower = band.runWaitTime == row.waitA;
                // At force 10 the two rows meet at 25 degrees. At force 15 the lower one ends by
                // 30 and the upper one starts at 35, so an angle between those belongs to neither.
                EXPECT_TRUE(lower ? band.angleOfHit <= (row.force < 14 ? 25 : 30)
                                  : band.angleOfHit >= (row.force < 14 ? 25 : 35));
            }
        }
        EXPECT_TRUE(sawA && sawB) << row.force;
    }
}

// BEST starts by 15.0, right after GOOD at 14.9, and LATE lies on both sides of the playable
// stretch: 12.0 and 16.0 both give it.
TEST(SwipeRules, NamedShotTimingGoesByTheBallsZ) {
    struct Case {
        float z;
        float timing;
    } cases[] = {{12.0f, cricket::cricket_GS::LATE}, {12.5f, cricket::cricket_GS::EARLY},
                 {13.5f, cricket::cricket_GS::GOOD}, {14.9f, cricket::cricket_GS::GOOD},
                 {15.0f, cricket::cricket_GS::BEST}, {16.0f, cricket::cricket_GS::LATE},
                 {-3.0f, cricket::cricket_GS::LATE}};
    engine::Random random(3);
    for (const Case& c : cases) {
        const cricket::NamedShot shot = cricket::chooseNamedShot(c.z, random);
        EXPECT_EQ(shot.shotTiming, c.timing) << c.z;
    }
    for (int i = 0; i < 100; ++i) {
        const cricket::NamedShot early = cricket::chooseNamedShot(13, random);
        EXPECT_GE(early.hitAngle, 40);
        EXPECT_LE(early.hitAngle, 59);
        EXPECT_GE(early.batAngle, 10);
        EXPECT_LE(early.batAngle, 14);
    }
}

// The point is drawn inside the box in x and z, but y is the lower corner's 0.05 whatever the
// upper corner's 9 allows.
TEST(ShotRecord, PitchingPointsComeFromTheBoxAndDynamicMarkersNameTheSide) {
    engine::App app;
    engine::App::Scope scope(app);
    cricket::shotUtility box;
    box._shotName = "full";
    box._minRange = {-1, 0.05f, 10};
    box._maxRange = {0.5f, 9, 12};
    for (int i = 0; i < 50; ++i) {
        const Vec3 point = box.getMarkerPoint(false);
        EXPECT_GE(point.x, -1);
        EXPECT_LE(point.x, 0.5f);
        EXPECT_GE(point.z, 10);
        EXPECT_LE(point.z, 12);
        EXPECT_EQ(point.y, 0.05f);
        EXPECT_EQ(box._shotName, "full");
    }
    for (int i = 0; i < 50; ++i) {
        const Vec3 point = box.getMarkerPoint(true);
        // A dynamic marker overwrites the name by x: 0.2 becomes legside, -0.8 becomes offside,
        // and exactly -0.5 still counts as offside.
        EXPECT_EQ(box._shotName, point.x > -0.5f ? "legside" : "offside");
    }
    box._chooseShot = "legside";
    box.chooseHitPoint = {0, 1, 13};
    box.shotTiming = 1.9f;
    EXPECT_TRUE(box.isShotValid());
    // The reset returns the timing to 1, not to 0, and empties the chosen shot, after which the
    // record no longer counts as valid.
    box.resetShotUtility();
    EXPECT_FALSE(box.isShotValid());
    EXPECT_EQ(box.shotTiming, 1);
    EXPECT_TRUE(box._chooseShot.empty());
}

}  // namespace
}  // namespace crickettest
