// A swipe played in the match scene: the batter swings by the swipe's side and force, and the
// swipe names its side's shot, so the ball's place at the lift times the hit.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/support/cricket/fixture.h"

namespace crickettest {
namespace {

using cricket::cricket_ballController;
using cricket::cricket_gameUIController;
using engine::Vec2;

// What one delivery showed of a swipe lifted while the ball came.
struct Played {
    std::string swing;  // the batter's clip just after the lift
    cricket::shotUtility shot;
    float hitSpeed = 0;  // m/s just after the hit
};

// One delivery of the match scene, pitched on a good length straight at the stumps, swiped
// from low in the middle of the screen by `by` (fractions of the screen height) and lifted as
// the ball passes `liftZ`.
Played play(Vec2 by, float liftZ) {
    FieldOptions options;
    options.field.pitchingBoxes = {scenes::pitchingBox("test", {0, 0, 9}, {0, 0, 9})};
    FieldApp field(options);
    field.load("swipecricketGame");
    engine::App& app = field.app();
    engine::App::Scope scope(app);
    const float height = static_cast<float>(app.screenHeight());
    const Vec2 from{static_cast<float>(app.screenWidth()) / 2, 0.2f * height};
    const Vec2 to = from + by * height;
    engine::Input& input = engine::input(app);
    enum { Waiting, Down, Moved, Lifted } stage = Waiting;
    Played played;
    field.runUntil(
        [&] {
            const cricket_ballController* ball = cricket_ballController::Inst;
            if (!ball || !ball->isBallThrown) return false;
            const float z = ball->transform().position().z;
            if (stage == Waiting && z >= liftZ - 3) {
                input.touchBegin(0, from);
                stage = Down;
            } else if (stage == Down) {
                input.touchMove(0, to);
                stage = Moved;
            } else if (stage == Moved && z >= liftZ) {
                input.touchEnd(0, to);
                stage = Lifted;
            } else if (stage == Lifted) {
                const cricket_gameUIController& game = *cricket_gameUIController::Inst;
                if (played.swing.empty()) played.swing = game.batsmanAnimator->currentClip();
                played.shot = game.shot_details;
                if (ball->isBallHit || ball->isMiss) {
                    played.hitSpeed = engine::length(ball->rb->velocity());
                    return true;
                }
            }
            return false;
        },
        20);
    return played;
}

TEST(PlayedSwipe, TheBatterSwingsToTheSwipesSideLoftedWhenItIsHard) {
    struct Case {
        Vec2 by;
        const char* swing;
    } cases[] = {{{0.2f, 0.6f}, "offside_1"},
                 {{-0.2f, 0.6f}, "legside_1"},
                 {{0.05f, 0.2f}, "offside_2"},
                 {{-0.05f, 0.2f}, "legside_2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.by, 13).swing, c.swing) << c.by.x << " " << c.by.y;
    }
}

// The ball passes the hit line at 15.6 m; a lift before 12 m falls in the table's last row.
TEST(PlayedSwipe, ALiftAtTheBestMomentHitsHarderThanALateOne) {
    const Vec2 straightUp{0, 0.45f};
    const Played best = play(straightUp, 15);
    const Played late = play(straightUp, 10);
    EXPECT_EQ(best.shot._chooseShot, "legside");  // straight up is not to the right
    EXPECT_EQ(best.shot.shotTiming, cricket::cricket_GS::BEST) << best.shot.chooseHitPoint.z;
    EXPECT_EQ(late.shot.shotTiming, cricket::cricket_GS::LATE) << late.shot.chooseHitPoint.z;
    EXPECT_GT(late.hitSpeed, 10);
    // The same swipe and the same draws: only the timing differs.
    EXPECT_NEAR(best.hitSpeed / late.hitSpeed,
                cricket::cricket_GS::BEST / cricket::cricket_GS::LATE, 0.02);
    EXPECT_EQ(play({0.2f, 0.4f}, 13.8f).shot._chooseShot, "offside");
}

}  // namespace
}  // namespace crickettest
