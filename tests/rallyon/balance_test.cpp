// What keeps the mini-games good games: each difficulty step changes the AI, and no ball held
// still keeps Darro's AI from throwing.
#include <tuple>

#include "rallyon/darro/darro.h"
#include "rallyon/kolbo/kolbo.h"
#include "rallyon/mupo/mupo.h"
#include "rallyon/tindle/tindle.h"
#include "rallyon/vexa/vexa.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyontest::Battle;

class Balance : public Battle {
protected:
    // The AI of a game opened at a difficulty, as numbers that describe how it plays.
    std::vector<float> aiAt(std::string_view scene, int difficulty) {
        state().aiDifficulty = difficulty;
        play(scene);
        if (const auto* ai = app.findComponent<rallyon::Vexa_AiScript>())
            return {ai->MaxMovementSpeed};
        if (const auto* ai = app.findComponent<rallyon::Mupo_AiScript>()) return {ai->min, ai->max};
        if (const auto* ai = app.findComponent<rallyon::Tindle_AiScript>())
            return {ai->min, ai->max};
        if (const auto* ai = app.findComponent<rallyon::Kolbo_AiScript>())
            return {ai->speed, ai->thinkTime};
        if (const auto* ai = app.findComponent<rallyon::Darro_AiScript>())
            return {static_cast<float>(ai->difficulty)};
        return {};
    }
};

TEST_F(Balance, EveryDifficultyStepChangesTheAi) {
    for (const char* scene :
         {"Rallyon_Vexa", "Rallyon_Mupo", "Rallyon_Tindle", "Rallyon_Kolbo", "Rallyon_Darro"}) {
        std::vector<std::vector<float>> levels;
        for (int difficulty = 0; difficulty <= 2; ++difficulty)
            levels.push_back(aiAt(scene, difficulty));
        ASSERT_FALSE(levels[0].empty()) << scene;
        EXPECT_NE(levels[0], levels[1]) << scene;
        EXPECT_NE(levels[1], levels[2]) << scene;
    }
}

// Holding one ball still does not stall the game: from difficulty 1 the AI throws a resting
// ball that no finger holds.
TEST_F(Balance, DarrosAiThrowsABallNoFingerHolds) {
    state().aiDifficulty = 1;
    play("Rallyon_Darro");
    auto* ai = app.findComponent<rallyon::Darro_AiScript>();
    ASSERT_NE(ai, nullptr);
    app.destroy(*ai);  // its own turns would throw before the test does
    seconds(3.4);      // three balls, the newest grown to full size
    const std::vector<rallyon::Darro_BallMovement*> balls =
        app.findComponents<rallyon::Darro_BallMovement>();
    ASSERT_EQ(balls.size(), 3u);
    for (rallyon::Darro_BallMovement* ball : balls) {
        ball->body->setVelocity({0, 0});
        ball->transform().setPosition(ball->startPosition);
    }
    rallyon::Darro_BallMovement& held = *balls.front();
    engine::input(app).touchBegin(1, screenOf(held.position()));
    frames(1);
    ASSERT_EQ(held.LockedFingerID, 1);
    auto& thrower = app.createObject("thrower").addComponent<rallyon::Darro_AiScript>();
    thrower.difficulty = 1;
    thrower.targetStump = *app.find("Goal_Local");
    for (std::size_t turn = 1; turn < balls.size(); ++turn) {  // one for each other ball
        thrower.ThrowBall();
        EXPECT_LT(glm::length(held.body->velocity()), 14.9f) << "the held ball was thrown";
    }
    int thrown = 0;
    for (const rallyon::Darro_BallMovement* ball : balls)
        thrown += glm::length(ball->body->velocity()) > 14.9f;
    EXPECT_EQ(thrown, static_cast<int>(balls.size()) - 1);
}

}  // namespace
