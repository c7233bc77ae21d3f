/*
 * Checks Kolbo's kick formula, its scoring, the pushes that keep the ball going, and how fingers
 * move the rods. The scene is opened in SetUp, and the cases reach the game and the ball through
 * their Inst pointers and the figures by side ("p1" for the user, "p2" for the opponent) and rod
 * name. Drags start on a rod's strip on the screen and are read back as the velocity of the
 * figures' bodies, one frame or more after the touch. Cases that need a quiet table switch isAI
 * off first.
 */
#include "rallyon/kolbo/kolbo.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::Kolbo_BallController;
using rallyon::Kolbo_PlayerController;
using rallyon::Kolbo_UI;
using rallyontest::Battle;

class Kolbo : public Battle {
protected:
    void SetUp() override { play("Rallyon_Kolbo"); }
    Kolbo_UI* game() { return Kolbo_UI::Inst; }
    Kolbo_BallController& ball() { return *Kolbo_BallController::Inst; }
    // Leaving out the rod gives the figures of all rods of that side. The order is that of
    // findComponents, and the pointers are good only while the scene is open.
    std::vector<Kolbo_PlayerController*> figures(std::string_view tag, std::string_view rod = {}) {
        std::vector<Kolbo_PlayerController*> found;
        for (Kolbo_PlayerController* figure : app.findComponents<Kolbo_PlayerController>())
            if (figure->player == tag && (rod.empty() || figure->parentName == rod))
                found.push_back(figure);
        return found;
    }
    // The strip is a widget of its own, named after the rod with "Strip" added, and the result is
    // in screen pixels, ready for a touch.
    engine::Vec2 stripCentre(const char* rod) {
        return app.find(std::string(rod) + "Strip")
            ->getComponent<engine::RectTransform>()
            ->screenRect()
            .center();
    }
};

TEST_F(Kolbo, AKickSendsTheBallToTheOtherSideAtEightAndAHalfOrMore) {
    const engine::Vec2 up = Kolbo_PlayerController::kick({3, -1}, 0, true);
    // Expected are 3 / 1.7 = 1.76 sideways and the minimum of 8.5 upward; the sum used for the
    // second kick would give only 1 / 1.5 + 3.5 = 4.17 here.
    EXPECT_NEAR(up.x, 3 / 1.7f, 1e-4f);
    EXPECT_NEAR(up.y, 8.5f, 1e-4f);
    const engine::Vec2 down = Kolbo_PlayerController::kick({0, 12}, 5, false);
    EXPECT_NEAR(down.x, 5 / 1.1f, 1e-4f);
    // 12 / 1.5 + 3.5 + 5 / 1.85 = 8 + 3.5 + 2.70 = 14.20, above the minimum, and negative because
    // this kick goes down.
    EXPECT_NEAR(down.y, -(12 / 1.5f + 3.5f + 5 / 1.85f), 1e-4f);
}

TEST_F(Kolbo, AGoalWhileTheStumpsAreDownScoresNothing) {
    game()->updateScore("Goal_Opp");
    EXPECT_TRUE(game()->oppStumpOut->activeSelf());
    seconds(0.3);
    game()->updateScore("Goal_Opp");
    // Neither side can score while one side's stumps are down, so both calls must leave the scores
    // at 1 and 0.
    game()->updateScore("Goal_Local");
    EXPECT_EQ(game()->userScore, 1);
    EXPECT_EQ(game()->oppScore, 0);
    // Together with the first wait this makes 0.6 s, just past the 0.5 s after which the stumps
    // stand again and goals count.
    seconds(0.3);
    EXPECT_FALSE(game()->oppStumpOut->activeSelf()) << "stood up again after 0.5 s";
    game()->updateScore("Goal_Local");
    EXPECT_EQ(game()->oppScore, 1);
}

TEST_F(Kolbo, AnUntouchedBallIsPushedEveryTwoSecondsAndADeadStillOneAtOnce) {
    game()->isAI = false;
    // Between the middle rods, running sideways: it touches no figure.
    ball().transform().setPosition({0, 0, 0});
    ball().body->setVelocity({3, 0});
    // Starts the two-second count afresh; time already counted since the scene opened would bring
    // the push too early.
    ball().timer = 0;
    seconds(1.9);
    EXPECT_EQ(ball().body->velocity().y, 0);
    seconds(0.2);
    const engine::Vec2 pushed = ball().body->velocity();
    // The push replaces the velocity instead of adding to it: the sideways 3 is gone and only 2, 3
    // or 4 up or down remains.
    EXPECT_EQ(pushed.x, 0);
    EXPECT_TRUE(std::abs(pushed.y) == 2 || std::abs(pushed.y) == 3 || std::abs(pushed.y) == 4)
        << pushed.y;
    ball().body->setVelocity({0, 0});
    // Two steps of 0.02 s are far below the two-second wait, so a push seen here can come only
    // from the ball standing still.
    app.step(0.02);
    app.step(0.02);
    EXPECT_NE(ball().body->velocity(), engine::Vec2(0));
}

TEST_F(Kolbo, OnlyDragsOnAStripMoveItsRodAndLiftingStopsItAtOnce) {
    game()->isAI = false;
    engine::Input& input = engine::input(app);
    // Off the strips: the area between two rods.
    input.touchBegin(1, {300, 960 + 50});
    for (int i = 1; i <= 6; ++i) {
        input.touchMove(1, {300.0f + 30 * i, 960 + 50});
        frames(1);
    }
    for (Kolbo_PlayerController* figure : figures("p1"))
        EXPECT_EQ(figure->playerRB->velocity().x, 0);
    input.touchEnd(1, {480, 1010});
    frames(2);
    const engine::Vec2 strip = stripCentre("userLine2");
    input.touchBegin(2, strip);
    for (int i = 1; i <= 4; ++i) {
        input.touchMove(2, strip + engine::Vec2(30.0f * i, 0));
        frames(1);
    }
    EXPECT_EQ(game()->dragPanel, "userLine2");
    for (Kolbo_PlayerController* figure : figures("p1", "userLine2"))
        EXPECT_GT(figure->playerRB->velocity().x, 0);
    // The neighbouring rod of the same side must not be carried along by the drag.
    for (Kolbo_PlayerController* figure : figures("p1", "userLine3"))
        EXPECT_EQ(figure->playerRB->velocity().x, 0);
    input.touchEnd(2, strip + engine::Vec2(120, 0));
    // A single frame after the lift: the rod may not glide on.
    frames(1);
    for (Kolbo_PlayerController* figure : figures("p1"))
        EXPECT_EQ(figure->playerRB->velocity().x, 0);
}

// Both hands: a thumb resting on one strip does not keep the other hand's drag from its rod.
TEST_F(Kolbo, ASecondFingerDragsItsOwnStripWhileTheFirstRests) {
    game()->isAI = false;
    engine::Input& input = engine::input(app);
    input.touchBegin(1, stripCentre("userLine1"));
    frames(1);
    const engine::Vec2 strip = stripCentre("userLine3");
    input.touchBegin(2, strip);
    for (int i = 1; i <= 4; ++i) {
        input.touchMove(2, strip - engine::Vec2(30.0f * i, 0));
        frames(1);
    }
    // The panel follows the finger that moves, not the one that landed first.
    EXPECT_EQ(game()->dragPanel, "userLine3");
    for (Kolbo_PlayerController* figure : figures("p1", "userLine3"))
        EXPECT_LT(figure->playerRB->velocity().x, 0);
    input.touchEnd(2, strip);
    input.touchEnd(1, stripCentre("userLine1"));
    frames(2);
}

TEST_F(Kolbo, WithoutTheAiTheOpponentsFiguresNeverMove) {
    game()->isAI = false;
    std::vector<float> before;
    for (Kolbo_PlayerController* figure : figures("p2"))
        before.push_back(figure->transform().position().x);
    seconds(4);
    std::size_t i = 0;
    // Figures are matched with the stored positions by index, which relies on both searches giving
    // the same order.
    for (Kolbo_PlayerController* figure : figures("p2"))
        EXPECT_EQ(figure->transform().position().x, before[i++]);
}

}  // namespace

namespace {

// A rod pulled far to one side stops with its end figure inside the table, as a real rod
// stops at the table's wall, however long the finger keeps pulling.
TEST_F(Kolbo, ARodPulledFarStopsInsideTheTable) {
    game()->isAI = false;
    engine::Input& input = engine::input(app);
    const engine::Vec2 strip = stripCentre("userLine3");
    input.touchBegin(3, strip);
    for (int i = 1; i <= 120; ++i) {
        // Two pixels a frame for 120 frames pull the finger 240 pixels to the left in all.
        input.touchMove(3, strip - engine::Vec2(2.0f * i, 0));
        frames(1);
    }
    const std::vector<Kolbo_PlayerController*> rod = figures("p1", "userLine3");
    ASSERT_EQ(rod.size(), 3u);
    // Starting from 0 finds the end figures only while the rod spans the middle of the table. With
    // the left end at -4.4 and 5.2 between the ends, the right one stands at 0.8, so it still
    // does.
    float leftmost = 0, rightmost = 0;
    for (Kolbo_PlayerController* figure : rod) {
        const float x = figure->transform().position().x;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
    }
    EXPECT_GE(leftmost, -4.4f) << "a figure went through the wall";
    EXPECT_NEAR(rightmost - leftmost, 5.2f, 0.01f) << "the figures keep their spacing";
    input.touchEnd(3, strip);
}

}  // namespace
