/*
 * Checks how an App replaces its scene. A scene is registered as a name with a builder function;
 * loadScene only records the request, and the end of the next step destroys the objects not marked
 * to survive, runs the builder and then wakes the new components. Their start calls follow one
 * frame later, so the tests step once to load and once more to see start. Recorder journals make
 * the order visible.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "recorder.h"

using engine::App;
using engine::GameObject;
using engine::Ref;
using enginetest::Journal;
using enginetest::Recorder;
using testing::ElementsAre;

TEST(scene, LoadIsDeferredAndKeepsOnlySurvivingObjects) {
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    app.registerScene("swipecricketMenu", [&](App& a) {
        a.createObject("menu").addComponent<Recorder>(journal, "menu");
    });
    app.registerScene("swipecricketGame", [&](App& a) {
        a.createObject("game").addComponent<Recorder>(journal, "game");
    });
    std::vector<std::string> loaded;
    auto subscription =
        app.sceneLoaded().subscribe([&](const std::string& name) { loaded.push_back(name); });

    GameObject& manager = app.createObject("LAUNCHMANAGER");
    manager.addComponent<Recorder>(journal, "manager");
    manager.dontDestroyOnLoad();
    GameObject& child = app.createObject("child", &manager.transform());
    child.dontDestroyOnLoad();  // marks the root: the whole tree survives

    EXPECT_TRUE(app.loadScene("swipecricketMenu"));
    EXPECT_EQ(app.find("menu"), nullptr) << "nothing happens before the frame ends";
    app.step();
    EXPECT_EQ(app.activeSceneName(), "swipecricketMenu");
    ASSERT_NE(app.find("menu"), nullptr);
    Ref<GameObject> menu(app.find("menu"));

    journal.clear();
    app.loadScene("swipecricketGame");
    app.step();
    // The Ref reads as empty once its object is destroyed, so it can be tested here where a plain
    // pointer would dangle.
    EXPECT_FALSE(menu);
    EXPECT_NE(app.find("LAUNCHMANAGER"), nullptr);
    EXPECT_NE(app.find("child"), nullptr);
    // The menu was built at the end of the previous frame, so its start comes first in this one;
    // teardown follows, and only then is the game built. The surviving manager adds nothing,
    // having started before the journal was cleared.
    EXPECT_THAT(journal, ElementsAre("menu.start", "menu.onDisable", "menu.onDestroy", "game.awake",
                                     "game.onEnable"));
    app.step();
    EXPECT_EQ(journal.back(), "game.start");
    EXPECT_THAT(loaded, ElementsAre("swipecricketMenu", "swipecricketGame"));
}

TEST(scene, EveryAwakeOfASceneRunsBeforeAnyStartAndAfterTheBuilderSetValues) {
    struct Settings : engine::Component {
        int betAmount = 0;
        std::vector<std::string>* journal = nullptr;
        void awake() override { journal->push_back("awake bet " + std::to_string(betAmount)); }
        void start() override { journal->push_back("start"); }
    };
    Journal journal;  // outlives the app: components write to it until teardown
    App app;
    app.registerScene("menu", [&](App& a) {
        // The fields are set after addComponent returns. If awake ran inside that call it would
        // dereference a null journal and see a bet of 0 instead of 10 and 20.
        for (int i = 0; i < 2; ++i) {
            auto& settings = a.createObject("GS").addComponent<Settings>();
            settings.journal = &journal;
            settings.betAmount = 10 * (i + 1);
        }
    });
    app.loadScene("menu");
    app.runFrames(2);
    EXPECT_THAT(journal, ElementsAre("awake bet 10", "awake bet 20", "start", "start"));
}

TEST(scene, UnknownSceneIsALoggedErrorAndChangesNothing) {
    App app;
    app.createObject("stays");
    // "stays" is not marked to survive a load, so finding it after the step shows that no teardown
    // took place.
    EXPECT_FALSE(app.loadScene("nowhere"));
    app.step();
    EXPECT_NE(app.find("stays"), nullptr);
    EXPECT_TRUE(app.log().contains("no scene \"nowhere\""));
}

TEST(scene, ALoadRequestedDuringALoadRunsAtTheNextFrameEnd) {
    App app;
    // The builder itself asks for another scene. That request waits for the following frame's end,
    // so launchScreen is active for one frame first.
    app.registerScene("launchScreen", [](App& a) { a.loadScene("quizMenu"); });
    app.registerScene("quizMenu", [](App& a) { a.createObject("quiz"); });
    app.loadScene("launchScreen");
    app.step();
    EXPECT_EQ(app.activeSceneName(), "launchScreen");
    app.step();
    EXPECT_EQ(app.activeSceneName(), "quizMenu");
    EXPECT_NE(app.find("quiz"), nullptr);
}
