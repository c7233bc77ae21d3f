/*
 * Checks Mupo's points: pushing a wrestler out of the band scores 5, removes both wrestlers and
 * brings a new pair a second later. The cases move wrestlers straight to a height with place() or
 * shove them with a button or key, then run frames so that the game notices. Wrestlers are looked
 * up by name in the game's players, which is empty between points, so upper() and lower() must be
 * asked again for each point. The end of a game is read from the shared state, once the menu has
 * replaced the scene.
 */
#include "rallyon/mupo/mupo.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::GameMode;
using rallyon::Mupo_UI;
using rallyontest::Battle;

class Mupo : public Battle {
protected:
    Mupo_UI* game() { return Mupo_UI::Inst; }
    engine::GameObject* upper() {
        // Entries are references that can be empty, so each is tested before its name is read.
        // Null comes back when no such wrestler is there.
        for (auto& wrestler : game()->players)
            if (wrestler && wrestler->name() == "Opp") return wrestler.get();
        return nullptr;
    }
    engine::GameObject* lower() {
        for (auto& wrestler : game()->players)
            if (wrestler && wrestler->name() == "User") return wrestler.get();
        return nullptr;
    }
    static void place(engine::GameObject& object, float y) {
        const engine::Vec3 at = object.transform().position();
        object.transform().setPosition({at.x, y, at.z});
    }
};

TEST_F(Mupo, FivePushOutsEndTheGameAtTwentyFiveBeforeTheClock) {
    play("Rallyon_Mupo");
    for (int point = 1; point <= 5; ++point) {
        // After a point the flag must clear and a new pair must appear, otherwise upper() is null
        // or the push counts for nothing.
        ASSERT_TRUE(app.runUntil([&] { return !game()->isScoreUpdate && upper(); }, 3)) << point;
        place(*upper(), 2.6f);
        frames(3);
        // The fifth point ends the game and the menu takes over, so game() can no longer be asked;
        // the final 5 * 5 = 25 is read from resultScore instead.
        if (point < 5) {
            EXPECT_EQ(game()->userScore, 5 * point);
        }
    }
    frames(2);
    ASSERT_TRUE(battle.inMenu());
    EXPECT_EQ(state().resultScore, "25 - 0");
    EXPECT_EQ(state().gameResult, rallyon::RallyonResult::win);
}

TEST_F(Mupo, AWrestlerOutsideTheBandForSeveralStepsScoresOnce) {
    play("Rallyon_Mupo");
    engine::GameObject* wrestler = lower();
    ASSERT_NE(wrestler, nullptr);
    // Ten steps of 0.02 s make 0.2 s, less than the 0.3 s after which a beaten wrestler is
    // removed, so the pointer stays good throughout.
    for (int step = 0; step < 10; ++step) {
        place(*wrestler, -3.2f);
        app.step(0.02);
    }
    EXPECT_EQ(game()->oppScore, 5);
    EXPECT_EQ(game()->userScore, 0);
}

TEST_F(Mupo, ATapBetweenTwoPointsMovesNothingAndATapInAPointShoves) {
    play("Rallyon_Mupo");
    const engine::Vec2 button = game()
                                    ->hitBtns[0]
                                    ->gameObject()
                                    .getComponent<engine::RectTransform>()
                                    ->screenRect()
                                    .center();
    const float before = lower()->transform().position().y;
    engine::input(app).touchBegin(1, button);
    engine::input(app).touchEnd(1, button);
    frames(2);
    EXPECT_GT(lower()->transform().position().y, before + 0.1f) << "a tap shoves upward";
    place(*upper(), 2.7f);
    frames(2);
    seconds(0.7);  // removed at 0.3 s, the next point comes 1 s after the score
    ASSERT_TRUE(game()->players.empty());
    engine::input(app).touchBegin(1, button);
    engine::input(app).touchEnd(1, button);
    frames(2);
    EXPECT_TRUE(game()->players.empty());
    // With no wrestler in play the button is bound to nothing, so a tap has nobody to shove.
    EXPECT_FALSE(game()->hitBtns[0]->binding);
    // About 1.2 s after the score, past the one second that the next pair waits.
    seconds(0.5);
    EXPECT_EQ(game()->players.size(), 2u) << "the next point";
    EXPECT_EQ(game()->userScore, 5);
}

TEST_F(Mupo, TheSecondPersonTapsTheUpperButtonOrSpace) {
    play("Rallyon_Mupo", GameMode::LocalPlayer);
    ASSERT_NE(upper(), nullptr);
    EXPECT_TRUE(game()->hitBtns[1]->gameObject().activeInHierarchy());
    const float before = upper()->transform().position().y;
    // Down and up come before the frame, so a press shorter than a frame must still shove.
    engine::input(app).keyDown(engine::Key::Space);
    engine::input(app).keyUp(engine::Key::Space);
    frames(2);
    EXPECT_LT(upper()->transform().position().y, before - 0.1f) << "the upper wrestler shoves down";
}

TEST_F(Mupo, MultiPlayerSpawnsNobodyAndEndsNilNilByTheClock) {
    play("Rallyon_Mupo", GameMode::MultiPlayer);
    EXPECT_TRUE(game()->players.empty());
    // The limit only has to exceed the game's own clock, since nobody can score and end it sooner.
    ASSERT_TRUE(app.runUntil([&] { return battle.inMenu(); }, 40));
    EXPECT_EQ(state().resultScore, "0 - 0");
    EXPECT_EQ(state().gameResult, rallyon::RallyonResult::tie);
}

}  // namespace
