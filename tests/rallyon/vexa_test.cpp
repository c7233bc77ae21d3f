/*
 * Runs the "Rallyon_Vexa" scene in simulated time and checks its scoring, its multiplayer clock,
 * the AI's striker and the second person's keys. Each test starts with play(), since the Inst
 * pointers the helpers go through are set only by a running game. Rallies are not played out:
 * putBall() places the ball with a chosen velocity, and the app then steps until a condition holds
 * or a time limit ends the wait.
 */
#include "rallyon/vexa/vexa.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::GameMode;
using rallyon::Vexa_AiScript;
using rallyon::Vexa_BallController;
using rallyon::Vexa_UI;
using rallyontest::Battle;

class Vexa : public Battle {
protected:
    Vexa_UI* game() { return Vexa_UI::Inst; }
    engine::GameObject& ball() { return Vexa_BallController::Inst->gameObject(); }
    void putBall(engine::Vec2 at, engine::Vec2 velocity) {
        ball().transform().setPosition({at.x, at.y, 0});
        Vexa_BallController::Inst->body->setVelocity(velocity);
    }
};

TEST_F(Vexa, AGoalScoresFourOncePerRallyAndTheNextRallyFollows) {
    play("Rallyon_Vexa");
    ASSERT_TRUE(app.runUntil([] { return Vexa_BallController::Inst.get() != nullptr; }, 2));
    putBall({0, 6.6f}, {0, 8});
    ASSERT_TRUE(app.runUntil([&] { return game()->isScoreUpdate; }, 1));
    EXPECT_EQ(game()->userScore, 4);
    game()->updateScore("Goal_Opp");  // a second touch of the goal in the same rally
    game()->updateScore("Goal_Local");
    EXPECT_EQ(game()->userScore, 4);
    EXPECT_EQ(game()->oppScore, 0);
    seconds(1.2);
    EXPECT_FALSE(game()->isScoreUpdate) << "a new rally";
    // putBall() goes through this pointer, so the ball must exist again before the second goal.
    ASSERT_NE(Vexa_BallController::Inst.get(), nullptr);
    putBall({0, -6.6f}, {0, -8});
    ASSERT_TRUE(app.runUntil([&] { return game()->isScoreUpdate; }, 1));
    EXPECT_EQ(game()->oppScore, 4);
}

TEST_F(Vexa, MultiPlayerMakesOnlyTheBallAndTheClockEndsIt) {
    play("Rallyon_Vexa", GameMode::MultiPlayer);
    ASSERT_EQ(game()->__players.size(), 1u);
    EXPECT_EQ(game()->__players[0]->name(), "Ball");
    EXPECT_EQ(app.find("User"), nullptr);
    const double start = app.time().time();
    // The limit of 40 lies well past the expected 30, so a clock that runs somewhat late still
    // reaches the menu and fails on its measured time.
    ASSERT_TRUE(app.runUntil([&] { return battle.inMenu(); }, 40));
    EXPECT_NEAR(app.time().time() - start, 30, 1.1);
}

TEST_F(Vexa, WhileTheBallIsAwayTheAiKeepsItsLineWithinOneOfTheBall) {
    play("Rallyon_Vexa");
    Vexa_AiScript* ai = Vexa_AiScript::Inst;
    ASSERT_NE(ai, nullptr);
    const float line = ai->startingPosition.y;
    for (float x : {-3.0f, 2.5f, 0.5f}) {
        for (int step = 0; step < 150; ++step) {  // 3 s: the slowest AI crosses the table
            // Putting the ball back at rest before each step holds it at y -4, so the AI has a
            // fixed x to settle on.
            putBall({x, -4}, {0, 0});
            app.step(0.02);
        }
        const engine::Vec3 at = ai->transform().position();
        EXPECT_NEAR(at.y, line, 0.02f);
        EXPECT_LE(std::abs(at.x - x), 1.0f + 0.02f) << x;
        EXPECT_LE(std::abs(ai->offsetXFromTarget), 1.0f);
    }
}

TEST_F(Vexa, TheSecondPersonsStrikerFollowsTheArrowKeys) {
    play("Rallyon_Vexa", GameMode::LocalPlayer);
    engine::GameObject* upper = app.find("Opp");
    ASSERT_NE(upper, nullptr);
    const float x = upper->transform().position().x;
    engine::input(app).keyDown(engine::Key::Right);
    seconds(0.3);
    engine::input(app).keyUp(engine::Key::Right);
    frames(2);
    EXPECT_GT(upper->transform().position().x, x + 1);
}

}  // namespace
