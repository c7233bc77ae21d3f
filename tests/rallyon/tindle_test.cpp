/*
 * Tests a game in which figures grab tokens: which tokens appear as the clock runs down, how
 * figures follow fingers and arrow keys, and what a wicket does to the score. Touches are sent in
 * screen coordinates while positions are checked in world units, so the tests convert with
 * screenOf and worldOf. The token tests use MultiPlayer mode, because a figure grabbing tokens on
 * its own would disturb the counts.
 */
#include "rallyon/tindle/tindle.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::GameMode;
using rallyon::Tindle_GrabberCell;
using rallyon::Tindle_UI;
using rallyontest::Battle;

class Tindle : public Battle {
protected:
    Tindle_UI* game() { return Tindle_UI::Inst; }
    // Dereferences the lookup, so a figure of that name must already be in the scene.
    engine::GameObject& figure(const char* name) { return *app.find(name); }
    // Fingers on the glass: begin, a few moves toward `to`, staying down.
    void drag(int finger, engine::Vec2 fromWorld, engine::Vec2 toWorld) {
        engine::Input& input = engine::input(app);
        input.touchBegin(finger, screenOf(fromWorld));
        frames(1);
        // Moves in quarters with a frame after each, and the fourth lands exactly on the target.
        for (int i = 1; i <= 4; ++i) {
            input.touchMove(finger, screenOf(fromWorld + (toWorld - fromWorld) * (i / 4.0f)));
            frames(1);
        }
    }
};

TEST_F(Tindle, NoWicketTokenWhileTenSecondsOrMoreRemain) {
    play("Rallyon_Tindle", GameMode::MultiPlayer);
    auto wickets = [&](float secondsLeft) {
        int found = 0;
        for (int i = 0; i < 300; ++i) {
            // Set again on each round, because the clock goes on running during the frame at the
            // end of the loop.
            game()->totalSecond = secondsLeft;
            game()->InitilizeGrab();
            for (Tindle_GrabberCell* cell : game()->tokens()) {
                found += cell->run == Tindle_GrabberCell::kWicket;
                // Hands the spot back before the token goes; otherwise 300 rounds would use up the
                // free places.
                game()->_grabPoints.give(cell->spot);
                app.destroy(cell->gameObject());
            }
            frames(1);
        }
        return found;
    };
    // Ten seconds exactly is still too early for a wicket; the rule starts below ten.
    EXPECT_EQ(wickets(10), 0);
    const int late = wickets(9);
    // 300 * 4 / 10 / 6 is 20 expected wickets; half and double of that allow 11 to 39, wide enough
    // for chance.
    EXPECT_GT(late, 300 * 4 / 10 / 6 / 2) << "about 4 in 10 times one in six";
    EXPECT_LT(late, 300 * 4 / 10 / 6 * 2);
}

TEST_F(Tindle, AFigureFollowsItsFingerOnlyInsideItsBoundsAndOnlyWhenTouched) {
    play("Rallyon_Tindle");
    engine::GameObject& user = figure("User");
    const engine::Vec2 start = worldOf(user);
    drag(1, start + engine::Vec2(1.5f, 0), {3, 3});
    EXPECT_EQ(worldOf(user), start) << "a drag that begins off the figure moves nothing";
    engine::input(app).touchEnd(1, screenOf({3, 3}));
    frames(1);
    drag(2, start, {40, -40});
    const engine::Vec2 at = worldOf(user);
    // The target lies far outside, so the figure stops at its right and lower limits instead of
    // following the finger.
    EXPECT_NEAR(at.x, 4.6f, 1e-3f);
    EXPECT_NEAR(at.y, -6.4f, 1e-3f);
}

TEST_F(Tindle, TwoFingersDragTwoFiguresAtOnce) {
    play("Rallyon_Tindle", GameMode::LocalPlayer);
    engine::GameObject& user = figure("User");
    engine::GameObject& opp = figure("Opp");
    engine::Input& input = engine::input(app);
    const engine::Vec2 a = worldOf(user), b = worldOf(opp);
    input.touchBegin(1, screenOf(a));
    input.touchBegin(2, screenOf(b));
    frames(1);
    // The fingers move in opposite directions, so a mix-up of touch ids would send a figure the
    // wrong way.
    input.touchMove(1, screenOf(a + engine::Vec2(-2, 1)));
    input.touchMove(2, screenOf(b + engine::Vec2(2, -1)));
    frames(2);
    EXPECT_NEAR(worldOf(user).x, a.x - 2, 0.05f);
    EXPECT_NEAR(worldOf(opp).x, b.x + 2, 0.05f);
}

TEST_F(Tindle, AWicketGrabbedAtTwentyRunsLeavesMinusThirtyAndTheTokenCountStays) {
    play("Rallyon_Tindle", GameMode::MultiPlayer);
    const std::size_t count = game()->tokens().size();
    EXPECT_TRUE(count == 6 || count == 7);
    game()->userScore = 20;
    Tindle_GrabberCell* wicket = game()->tokens().front();
    // Turns an existing token into a wicket instead of waiting for a random one.
    wicket->initGrab(Tindle_GrabberCell::kWicket);
    // A figure dropped onto it, as a finger would drag one there.
    engine::GameObject* user = app.instantiate(game()->figureTemplates[0]);
    user->setName("User");
    user->transform().setPosition(wicket->transform().position());
    frames(3);
    // A wicket costs 50 runs and the score may go below zero: 20 - 50 = -30.
    EXPECT_EQ(game()->userScore, -30);
    EXPECT_EQ(game()->_Scores[0]->text, "-30");
    // The grabbed token is replaced, so the number on the field does not shrink.
    EXPECT_EQ(game()->tokens().size(), count);
}

}  // namespace

namespace {

using rallyontest::Battle;

TEST_F(Battle, InTwoPlayerModeTheArrowKeysMoveTheUpperFigure) {
    play("Rallyon_Tindle", rallyon::GameMode::LocalPlayer);
    engine::GameObject& upper = *app.find("Opp");
    const float x = worldOf(upper).x;
    engine::input(app).keyDown(engine::Key::Left);
    seconds(0.25);
    engine::input(app).keyUp(engine::Key::Left);
    frames(1);
    // More than 1 unit in 0.25 s, which means a speed above 4 units a second.
    EXPECT_LT(worldOf(upper).x, x - 1);
}

}  // namespace
