/*
 * Runs the start-up scene on the shipped assets, so a missing text, avatar, scene or help page
 * fails here. Each test calls start(), which registers the scenes, loads the launch screen and
 * hands back the launch manager. The tests then switch languages, send launch messages or open the
 * help page, and read the result from the manager, the log, the recorded web views or the
 * temporary data folder.
 */
#include <gtest/gtest.h>

#include "scenes/launch/launch_screen.h"
#include "scenes/menus/menus.h"
#include "scenes/rallyon/rallyon_scenes.h"
#include "scenes/tambola/tambola_scene.h"
#include "shell/webpage/webpage.h"
#include "tests/shell/fixture.h"

namespace shell {
namespace {

// The start-up scene on the real assets, as the desktop app runs it.
class LaunchScene : public testing::Test {
protected:
    // Declared before app because the app's initialiser reads this path, and so that the folder is
    // destroyed after the app.
    shelltest::TempFolder data;
    engine::App app{[this] {
        engine::AppConfig config;
        config.assetsFolder = ARCADE_ASSETS;
        config.persistentDataFolder = data.path().string();
        return config;
    }()};
    engine::App::Scope scope{app};

    // Registers every scene before loading the first, since the launches switch to the others by
    // name. Inst is dereferenced unchecked, so the manager has to exist after the two steps.
    game_utility& start(scenes::LaunchSceneValues values = {}) {
        scenes::registerLaunchScene(app, std::move(values));
        scenes::registerRallyonScenes(app);
        scenes::registerMenuScenes(app);
        scenes::registerTambolaScenes(app);
        app.loadScene("launchScreen");
        app.step();
        app.step();
        return *game_utility::Inst.get();
    }
};

TEST_F(LaunchScene, StartsTheManagerWithTheShippedTextsAndAvatars) {
    game_utility& manager = start();
    EXPECT_EQ(manager.gameObject().name(), "LAUNCHMANAGER");
    EXPECT_EQ(manager.BaseURL, "http://127.0.0.1:8080/quiz/");
    EXPECT_EQ(manager.robo_pic.size(), 12u);
    for (const auto& avatar : manager.robo_pic) EXPECT_NE(avatar.name, "fallback");
    ASSERT_TRUE(manager._deaultSprite.texture);
    EXPECT_EQ(manager.getRoboSprite("no such avatar"), manager._deaultSprite.texture);

    // The checks after the loop rely on hi coming last: only then is langHi found and langEn not.
    for (const char* language : {"en", "hi"}) {
        manager.onLanguageChange(language);
        for (const auto& field : LocalizationData::fields())
            EXPECT_FALSE((manager._localData.*field.text).empty()) << language << " " << field.key;
    }
    EXPECT_FALSE(app.find("langEn"));
    EXPECT_TRUE(app.find("langHi"));
}

TEST_F(LaunchScene, EveryLaunchOpensARegisteredScene) {
    start();
    const char* launches[] = {"launchQuiz",           "launchCricket",      "launchSuperover",
                              "launchPogwick",        "launchRallyon_Vexa", "launchRallyon_Mupo",
                              "launchRallyon_Tindle", "launchTambola"};
    for (const char* launch : launches) {
        // The method is named by text, so renaming one on the manager would not fail to compile,
        // only fail here.
        app.sendMessage("LAUNCHMANAGER", launch, "");
        app.step();
        EXPECT_NE(app.activeSceneName(), "launchScreen") << launch;
        EXPECT_FALSE(app.log().contains("loadScene: no scene")) << launch;
        // Going back gives the next launch the same start. Otherwise the scene opened by the
        // previous launch would already satisfy the check for having left launchScreen.
        app.loadScene("launchScreen");
        app.step();
    }
}

TEST_F(LaunchScene, TheDefaultTambolaRecordIsComplete) {
    game_utility& manager = start();
    manager.launchTambola("");
    EXPECT_EQ(manager._tambolaData.user_code, "guest");
    EXPECT_EQ(manager._tambolaData.lang, "en");
    for (const char* language : {"en", "hi"}) {
        manager._tambolaData.lang = language;
        // A new page for each language, so the last recorded view belongs to the language being
        // tested.
        auto& page = app.createObject("web").addComponent<tambola_webviewUI>();
        page.LoadUrl(manager._tambolaData.getHowToPlayUrl(""));
        app.step();  // local assets are copied at once
        const auto& views = engine::platform(app).recordingWebViews()->views();
        // Has to stop the test when the list is empty, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(views.empty());
        EXPECT_EQ(views.back()->loaded.size(), 1u) << language;
        // The page brings a picture and a script of the same base name, for example
        // how_to_play_en.jpg beside how_to_play_en.html.
        for (const char* extension : {".jpg", ".js", ".html"}) {
            const auto copied =
                data.path() / "defaults" / (std::string("how_to_play_") + language + extension);
            EXPECT_TRUE(std::filesystem::exists(copied)) << copied;
        }
    }
    EXPECT_FALSE(app.log().contains("cannot read"));
}

}  // namespace
}  // namespace shell
