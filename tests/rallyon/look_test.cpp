#include "rallyon/shell/shell.h"
#include "scenes/rallyon/rallyon_scenes.h"
#include "shell/launch/launch.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyontest::Battle;

bool inside(const engine::ScreenRect& inner, const engine::ScreenRect& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

// A name, team or picture hanging out of its bar lies over the goal at that end, where the
// field's colours make it unreadable.
TEST_F(Battle, EverySideBarKeepsItsPictureNameTeamAndScoreInsideItself) {
    for (const rallyon::MiniGame& game : scenes::rallyonMiniGames()) {
        const std::string_view scene = game.scene;
        play(scene);
        for (std::string_view barName : {"oppBar", "userBar"}) {
            engine::GameObject* bar = live(barName);
            ASSERT_NE(bar, nullptr) << scene << " " << barName;
            const engine::ScreenRect area = bar->getComponent<engine::RectTransform>()->screenRect();
            for (engine::Transform* part : bar->transform().children()) {
                const auto* rect = part->gameObject().getComponent<engine::RectTransform>();
                ASSERT_NE(rect, nullptr);
                EXPECT_TRUE(inside(rect->screenRect(), area))
                    << scene << " " << barName << " " << part->gameObject().name();
            }
        }
    }
}

// The field fills the screen between the bars: a clock or button below a bar covers a goal
// or the field's edge, where the play is.
TEST_F(Battle, TheExitInfoAndClockSitInTheBars) {
    for (const rallyon::MiniGame& game : scenes::rallyonMiniGames()) {
        const std::string_view scene = game.scene;
        play(scene);
        for (std::string_view name : {"exit", "info", "clock"}) {
            engine::GameObject* part = live(name);
            if (!part && name == "clock") continue;  // a game without a clock
            ASSERT_NE(part, nullptr) << scene << " " << name;
            const std::string bar = part->transform().parent()->gameObject().name();
            EXPECT_TRUE(bar == "oppBar" || bar == "userBar") << scene << " " << name << " in " << bar;
        }
    }
}

// Captions with no key in the text table are still in the player's language.
TEST_F(Battle, TheLandingAndTheModeButtonsSpeakHindiInHindi) {
    shell::game_utility::Inst->onLanguageChange("hi");
    app.loadScene("rallyon");
    frames(2);
    engine::GameObject* subtitle = live("subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->getComponent<engine::Text>()->text, "टीम मुकाबला");
    state()._menuSelection = rallyon::menuSelection::GameSelect;
    app.loadScene("Rallyon_Menu");
    frames(2);
    auto* games = app.findComponent<rallyon::ChooseGameUI>();
    ASSERT_NE(games, nullptr);
    games->onGameSelect(0);
    const std::pair<std::string_view, std::string_view> captions[] = {
        {"ai", "\u0915\u0902\u092a\u094d\u092f\u0942\u091f\u0930 \u0938\u0947"},
        {"local", "2 \u0916\u093f\u0932\u093e\u0921\u093c\u0940"}};
    for (const auto& [button, hindi] : captions) {
        engine::GameObject* found = live(button);
        ASSERT_NE(found, nullptr) << button;
        const engine::Text* caption = found->getComponentInChildren<engine::Text>();
        ASSERT_NE(caption, nullptr) << button;
        EXPECT_EQ(caption->text, hindi) << button;
        EXPECT_EQ(caption->font, shell::game_utility::Inst->hindiKrutiFont) << button;
    }
}

}  // namespace
