/*
 * Drives the launch manager inside an App that is stepped frame by frame, and checks what reaches
 * the recording host, the log, the stored settings and the active scene. The fixture owns the App
 * and registers empty scenes, and each test then builds its manager with buildLaunchManager, whose
 * optional callback sets fields before the manager is used. Commands arrive either as messages to
 * the object named LAUNCHMANAGER or as direct calls. Message effects on fields show at once, while
 * start-up calls, scene changes and object removal need an app.step() first. The internet check
 * runs across many frames, so ProbeLog samples it once per frame to rebuild its timing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/net/http.h"
#include "engine/storage/storage.h"
#include "tests/shell/fixture.h"
#include "tests/support/ports.h"

namespace shell {
namespace {

using shelltest::buildLaunchManager;
using shelltest::ShellApp;
using testing::ElementsAre;

// Besides the scenes opened by launch messages, the list holds launchScreen, which iOSQuit returns
// to. A new launch target has to be added here before a test can load it.
std::vector<std::string> sceneNames() {
    return {"launchScreen", "quizMenu",     "swipecricketMenu", "superoverMenu", "pogwickMenu",
            "Rallyon_Vexa", "Rallyon_Mupo", "Rallyon_Tindle",   "tambolaMenu"};
}

// Registers an empty scene under every name a launch opens.
void registerScenes(engine::App& app) {
    // The empty builder is enough for activeSceneName() to change, and it keeps the real scenes'
    // objects and host calls out of the checks.
    for (const auto& name : sceneNames()) app.registerScene(name, [](engine::App&) {});
}

// Member order matters: app refers into shell and scope needs app, so shell comes first.
// Destruction runs the other way, so the scope ends before the App goes. SetUp runs after all
// three exist, and therefore inside the scope.
class LaunchManager : public testing::Test {
protected:
    ShellApp shell;
    engine::App& app = *shell.app;
    engine::App::Scope scope{app};
    void SetUp() override { registerScenes(app); }
};

TEST_F(LaunchManager, CreationNamesKeepsAndConfiguresTheManager) {
    // The sprite goes in before the manager is built, because robo_pic is expected to hold exactly
    // this one picture before any frame has run.
    engine::resources(app).addSprite("Avatar/avatar_01",
                                     engine::Sprite{nullptr, {}, .5f, .5f, "avatar_01"});
    auto& manager =
        buildLaunchManager(app, [](game_utility& m) { m._serverType = ServerType::Dev; });
    EXPECT_EQ(game_utility::Inst.get(), &manager);
    EXPECT_TRUE(manager.isFirstTime);
    EXPECT_EQ(manager.gameObject().name(), "LAUNCHMANAGER");
    EXPECT_EQ(manager.BaseURL, "http://dev.invalid/");
    EXPECT_FALSE(engine::input(app).multiTouchEnabled());
    EXPECT_TRUE(engine::platform(app).screen.keepAwake);
    EXPECT_TRUE(engine::platform(app).screen.fullScreen);
    ASSERT_EQ(manager.robo_pic.size(), 1u);
    EXPECT_EQ(manager.BotNames.size(), 31u);

    // The start call is made in the first frame, not at creation. ElementsAre also proves that
    // building the manager made no host call of its own.
    app.step();
    EXPECT_THAT(shell.host().methods(), ElementsAre("onSceneLoaded"));
    EXPECT_EQ(manager._localData.AlertText, "Alert");

    // loadScene only asks for the change and the next step carries it out, so the survival check
    // has to come after that step.
    app.loadScene("quizMenu");
    app.step();
    EXPECT_EQ(game_utility::Inst.get(), &manager) << "the manager survives scene loads";
}

TEST_F(LaunchManager, StartCallsTheConfiguredInitLoadName) {
    // The name of the enum value becomes the host method: InitLoad::tambolaMenu calls
    // "tambolaMenu", where the unconfigured manager calls "onSceneLoaded".
    buildLaunchManager(app, [](game_utility& m) { m._initLoad = InitLoad::tambolaMenu; });
    app.step();
    EXPECT_THAT(shell.host().methods(), ElementsAre("tambolaMenu"));
}

TEST_F(LaunchManager, TheNewestManagerWinsWithAFreshPlayer) {
    auto& first = buildLaunchManager(app);
    first.playerData._playerCoins = 70;
    // A Ref turns false once its object is destroyed, so it can still be tested after the first
    // manager is gone. The plain reference `first` must not be used after that step.
    engine::Ref<engine::GameObject> firstObject = first.gameObject();
    auto& second = buildLaunchManager(app);
    // Inst and the name lookup switch to the second manager immediately, although the first object
    // is removed only in the following frame. The 70 coins stay with the first manager, so the
    // second starts at 0.
    EXPECT_EQ(game_utility::Inst.get(), &second);
    EXPECT_FALSE(second.isFirstTime);
    EXPECT_EQ(second.playerData._playerCoins, 0);
    EXPECT_EQ(app.find("LAUNCHMANAGER"), &second.gameObject()) << "messages reach the newcomer";
    app.step();
    EXPECT_FALSE(firstObject);
}

TEST_F(LaunchManager, LaunchMessagesTrackAndOpenTheirScene) {
    struct Case {
        const char* message;
        const char* tracking;
        const char* scene;
    };
    // Each row gives the message, the name reported to eventTracking and the scene that opens. The
    // tracking name is independent of the other two: launchCricket reports "Zandor" but opens
    // swipecricketMenu.
    const Case cases[] = {
        {"launchQuiz", "Mindvale", "quizMenu"},
        {"launchCricket", "Zandor", "swipecricketMenu"},
        {"launchSuperover", "Ovrin", "superoverMenu"},
        {"launchPogwick", "Pogwick", "pogwickMenu"},
        {"launchRallyon_Vexa", "Rallyon_Vexa", "Rallyon_Vexa"},
        {"launchRallyon_Mupo", "Rallyon_Mupo", "Rallyon_Mupo"},
        {"launchRallyon_Tindle", "Rallyon_Tindle", "Rallyon_Tindle"},
    };
    auto& manager = buildLaunchManager(app);
    auto& battle = app.createObject("battle").addComponent<shelltest::TestTeamBattle>();
    // Without this the battle object would go with the first scene change, and the gameName check
    // after the loop would read a destroyed component.
    battle.gameObject().dontDestroyOnLoad();
    app.step();
    for (const auto& [message, tracking, scene] : cases) {
        // Clearing per row makes the count of one apply to this launch alone. The first clear also
        // drops the start call.
        shell.host().calls.clear();
        ASSERT_TRUE(app.sendMessage("LAUNCHMANAGER", message, "hi"));
        app.step();
        ASSERT_EQ(shell.host().calls.size(), 1u) << message;
        EXPECT_EQ(shell.host().calls[0].method, "eventTracking");
        EXPECT_EQ(std::get<std::string>(shell.host().calls[0].args.at(0)), tracking);
        EXPECT_EQ(app.activeSceneName(), scene);
        EXPECT_EQ(manager.gameLanguage, "hi");
        EXPECT_EQ(manager._localData.AlertText, "सूचना");
    }
    // Every launch overwrites gameName, so it ends with the tracking name of the last row.
    // Reordering the table changes this value.
    EXPECT_EQ(battle.gameName, "Rallyon_Tindle");
}

TEST_F(LaunchManager, AnEmptyLanguageKeepsTheCurrentTable) {
    // Starting from "hi" gives the empty language something to preserve. The checks run straight
    // after each message without a step, so the text table is swapped inside the message handler.
    auto& manager = buildLaunchManager(app, [](game_utility& m) { m.gameLanguage = "hi"; });
    app.step();
    app.sendMessage("LAUNCHMANAGER", "launchCricket", "");
    EXPECT_EQ(manager.gameLanguage, "hi");
    EXPECT_EQ(manager._localData.AlertText, "सूचना");
    app.sendMessage("LAUNCHMANAGER", "launchCricket", "en");
    EXPECT_EQ(manager._localData.AlertText, "Alert");
}

TEST_F(LaunchManager, LanguageChangeSwitchesTablesAndMarkers) {
    auto& english = app.createObject("en marker");
    auto& hindi = app.createObject("hi marker");
    auto& manager = buildLaunchManager(app, [&](game_utility& m) {
        // Position decides the meaning: index 0 is the marker shown for English and index 1 the
        // one shown for Hindi.
        m.langOnObj = {english, hindi};
        m.hindiKrutiFont = "Lohit Devanagari";
    });
    engine::Text text;
    text.resizeTextMaxSize = 30;
    manager.onLanguageChange("hi");
    EXPECT_FALSE(english.activeSelf());
    EXPECT_TRUE(hindi.activeSelf());
    // From 30, the two calls with true give 40 and then 50. The later call with false leaves 50,
    // so the flag controls the growth, and repeating a call on one widget is not harmless.
    manager.localizeText(text, manager._localData.AlertText, true);
    manager.localizeText(text, manager._localData.AlertText, true);
    EXPECT_EQ(text.text, "सूचना");
    EXPECT_EQ(text.font, "Lohit Devanagari");
    EXPECT_EQ(text.resizeTextMaxSize, 50) << "each call grows the auto-fit limit by 10";
    manager.localizeText(text, manager._localData.AlertText, false);
    EXPECT_EQ(text.resizeTextMaxSize, 50);

    manager.onLanguageChange("en");
    EXPECT_TRUE(english.activeSelf());
    EXPECT_FALSE(hindi.activeSelf());
    EXPECT_EQ(manager._localData.AlertText, "Alert");
    // In English even a true flag changes only the text: the size stays at 50 and the font is not
    // reset.
    manager.localizeText(text, manager._localData.ExitMsg2, true);
    EXPECT_EQ(text.text, "Leave the game?");
    EXPECT_EQ(text.font, "Lohit Devanagari") << "a widget keeps its font until it is rebuilt";
    EXPECT_EQ(text.resizeTextMaxSize, 50);

    manager.onLanguageChange("");  // keeps the language
    EXPECT_EQ(manager.gameLanguage, "en");
    manager.onLanguageChange("fr");  // any language but English reads the second table
    // The markers compare the language exactly while the table choice only asks whether it is
    // English. So "fr" hides both markers and still shows the second table's text.
    EXPECT_FALSE(english.activeSelf());
    EXPECT_FALSE(hindi.activeSelf());
    EXPECT_EQ(manager._localData.AlertText, "सूचना");
}

TEST_F(LaunchManager, TambolaLaunchUsesTheDefaultRecordAndSendsNoTracking) {
    auto& manager = buildLaunchManager(app, [](game_utility& m) {
        // An empty message falls back to this record, whose lang then drives the language just as
        // a record sent by the host would.
        m.tambolaDefaultJson = R"({"user_code": "guest", "lang": "hi"})";
    });
    app.step();
    // The start call is dropped here so that an empty list after the launch proves the launch
    // itself called nothing.
    shell.host().calls.clear();
    app.sendMessage("LAUNCHMANAGER", "launchTambola", "");
    app.step();
    EXPECT_EQ(manager._tambolaData.user_code, "guest");
    EXPECT_EQ(manager._localData.AlertText, "सूचना");
    EXPECT_EQ(app.activeSceneName(), "tambolaMenu");
    EXPECT_TRUE(shell.host().calls.empty());

    app.sendMessage("LAUNCHMANAGER", "launchTambola", R"({"user_code": "U42", "lang": "en"})");
    EXPECT_EQ(manager._tambolaData.user_code, "U42");
    EXPECT_EQ(manager.gameLanguage, "en");

    // Moving to another scene first makes the refusal visible: had the broken record still opened
    // tambolaMenu, the active scene would no longer be quizMenu.
    app.loadScene("quizMenu");
    app.step();
    app.sendMessage("LAUNCHMANAGER", "launchTambola", "{not json");
    app.step();
    EXPECT_EQ(manager._tambolaData.user_code, "U42") << "a broken record is refused";
    EXPECT_EQ(app.activeSceneName(), "quizMenu");
    EXPECT_TRUE(app.log().contains("Tambola launch record refused"));
}

TEST_F(LaunchManager, SeparateGameNeverCallsTheHostAndStillQuits) {
    // The flag is set before the first frame, so the start call is suppressed as well. The list is
    // never cleared in this test and must be empty at the end.
    auto& manager = buildLaunchManager(app, [](game_utility& m) { m.isSeparateGame = true; });
    app.step();
    app.sendMessage("LAUNCHMANAGER", "launchQuiz", "en");
    manager.NativeUtilityStaticCall("orbo_Backenable");
    manager.NativeAdvertiseEvents("orbo_showBannerAd");
    manager.NativeTambolaInit();
    manager.playerData._playerCoins = 50;
    manager.deductCoin(10);
    // Coins still change locally, 50 - 10 = 40, even though no host is told.
    EXPECT_EQ(manager.playerData._playerCoins, 40);
    EXPECT_FALSE(app.quitRequested());
    manager.QuitApp();
    EXPECT_TRUE(app.quitRequested());
    EXPECT_TRUE(shell.host().calls.empty());
    // Not even a host handle may be acquired, which is stricter than making no calls.
    EXPECT_EQ(shell.host().acquired, 0);
    EXPECT_TRUE(app.log().contains("===APP QUIT==="));
    EXPECT_TRUE(app.log().contains("NativeAppQuitEvents : orbo_Appquit"));
}

TEST_F(LaunchManager, QuitAsksTheHostFirst) {
    auto& manager = buildLaunchManager(app);
    manager.QuitApp();
    // No frame has run before QuitApp, so the start call is absent and the quit call stands alone
    // in the list.
    EXPECT_THAT(shell.host().methods(), ElementsAre("orbo_Appquit"));
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(LaunchManager, CoinCallsCarryAmountAndBalanceAndAThrowingHostChangesNothing) {
    auto& manager = buildLaunchManager(app);
    // 100 - 30 = 70 and 70 + 60 = 130. The second argument of each call is the balance after the
    // change, not before it.
    manager.playerData._playerCoins = 100;
    manager.deductCoin(30);
    manager.creditCoin(60);
    ASSERT_EQ(shell.host().calls.size(), 2u);
    EXPECT_EQ(shell.host().calls[0].method, "orbo_deductCoin");
    EXPECT_EQ(shell.host().calls[0].args, (std::vector<engine::HostArg>{30, 70}));
    EXPECT_EQ(shell.host().calls[1].args, (std::vector<engine::HostArg>{60, 130}));
    EXPECT_EQ(manager.playerData._playerCoins, 130);

    // A completed deduction would have left 110. The balance stays at 130, so a coin change must
    // not be kept when its host call throws, and the equal handle counts show that the handle is
    // given back on that path too.
    shell.host().failNext("orbo_deductCoin", "activity gone");
    EXPECT_ANY_THROW(manager.deductCoin(20));
    EXPECT_EQ(manager.playerData._playerCoins, 130);
    EXPECT_EQ(shell.host().acquired, shell.host().released);
}

TEST_F(LaunchManager, StoredSwitchesOtherThanOneReadAsOffAndAreSavedOnPauseAndQuit) {
    // Only a stored 1 means on. A plain non-zero test would turn 2 and -1 on as well.
    const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& [stored, on] : cases) {
        // Values are stored before the build because the manager reads its switches when it is
        // created. That is why every case needs a new manager.
        engine::storedSettings(app).setInt("vibrate", stored);
        engine::storedSettings(app).setInt("sound", stored);
        auto& manager = buildLaunchManager(app);
        EXPECT_EQ(manager.isVibrate, on) << stored;
        EXPECT_EQ(manager.isSound, on) << stored;
    }
    // Each build in the loop replaced the manager before it, so the current one is fetched through
    // Inst.
    auto& manager = *game_utility::Inst.get();
    manager.isSound = true;
    manager.isVibrate = false;
    app.setApplicationPaused(true);
    EXPECT_EQ(engine::storedSettings(app).getInt("sound"), 1);
    EXPECT_EQ(engine::storedSettings(app).getInt("vibrate"), 0);
    // The pause has just stored 1 for sound, so a stored 0 can only come from a second save made
    // on quitting.
    manager.isSound = false;
    app.quit();
    EXPECT_EQ(engine::storedSettings(app).getInt("sound"), 0);
}

TEST_F(LaunchManager, IOSQuitDropsRunLongSettingsObjectsAndRestarts) {
    buildLaunchManager(app);
    auto& settings = app.createObject("GS");
    // Both objects are kept across scene loads, so their disappearance is the work of iOSQuit and
    // not a side effect of loading launchScreen.
    settings.dontDestroyOnLoad();
    auto& loader = app.createObject("PreLoader");
    loader.dontDestroyOnLoad();
    engine::Ref<engine::GameObject> gs = settings, preloader = loader;
    app.step();
    game_utility::Inst->iOSQuit();
    app.step();
    EXPECT_FALSE(gs);
    EXPECT_FALSE(preloader);
    EXPECT_EQ(app.activeSceneName(), "launchScreen");
}

TEST_F(LaunchManager, BotPicturesDifferFromThePlayersOwn) {
    auto& manager = buildLaunchManager(app);
    auto avatar = [](std::string name) {
        auto texture = std::make_shared<engine::Texture>();
        texture->name = name;
        return engine::Sprite{texture, {}, .5f, .5f, name};
    };
    manager.robo_pic = {avatar("avatar_01"), avatar("avatar_02")};
    manager._deaultSprite = avatar("fallback");
    manager.playerData._playerPP = "avatar_01";
    // With two pictures and avatar_01 taken by the player, avatar_02 is the only allowed answer.
    // Twenty draws make it unlikely that an unfiltered pick would pass.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(manager.getRandomBotPP(), "avatar_02");
    // Only the player's own avatar_01 is left now, and the exclusion gives way instead of leaving
    // the bot without a picture.
    manager.robo_pic.pop_back();
    EXPECT_EQ(manager.getRandomBotPP(), "avatar_01") << "a lone avatar is still a pick";
    EXPECT_EQ(manager.getRoboSprite("avatar_01")->name, "avatar_01");
    // A name without a matching picture gets _deaultSprite.
    EXPECT_EQ(manager.getRoboSprite("nobody")->name, "fallback");

    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) names.insert(manager.getRandomBotName());
    // The list has 31 entries but one name appears twice, so 30 distinct names is the most that
    // can come out.
    EXPECT_EQ(names.size(), 30u);
}

// Probes of the internet check as the frame loop sees them: when each began and ended, in
// unscaled virtual seconds, and the result it left.
struct ProbeLog {
    struct Probe {
        double start = 0;
        // A negative end marks a probe that is still running. Virtual time does not go below zero,
        // so it cannot clash with a real end.
        double end = -1;
        bool reachable = false;
    };
    std::vector<Probe> probes;
    int mostOpen = 0;

    // Must be called once per frame. A probe begins when the open call count rises above zero and
    // ends when it is back at zero, so times are exact only to a frame. The result is read in the
    // same sample that sees the end, before a later probe can overwrite it.
    void sample(engine::App& app, const game_utility& manager) {
        const int open = int(engine::net::httpClient(app).openCalls());
        mostOpen = std::max(mostOpen, open);
        const double now = app.time().unscaledTime();
        const bool running = !probes.empty() && probes.back().end < 0;
        if (open > 0 && !running) probes.push_back({now});
        if (open == 0 && running) {
            probes.back().end = now;
            probes.back().reachable = manager.isReachable;
        }
    }
    // Leaves out a last probe that is still open: three entries with the third running count as 2.
    int ended() const { return int(probes.size()) - (!probes.empty() && probes.back().end < 0); }
};

TEST_F(LaunchManager, InternetCheckRetriesEverySecondWhileCutAndEveryThreeSecondsWhenBack) {
    shelltest::LoopbackServer server;
    server.serve("/check", "ok", "text/plain");
    const std::string cut =
        "http://127.0.0.1:" + std::to_string(testsupport::unusedLoopbackPort()) + "/check";
    auto& manager = buildLaunchManager(app, [&](game_utility& m) { m._internetCheckUrl = cut; });
    ProbeLog log;
    // The count is a total since the start, as the log is shared: runProbes(4) after runProbes(1)
    // waits for three more.
    auto runProbes = [&](int count) {
        return shelltest::stepUntil(
            app,
            [&] {
                log.sample(app, manager);
                return log.ended() >= count;
            },
            60);
    };

    ASSERT_TRUE(runProbes(1));
    // internetAvail() is true although the probe has just failed, so it must not be read as the
    // result of the check.
    EXPECT_TRUE(manager.internetAvail());
    EXPECT_FALSE(manager.isReachable) << "false within one fetch";
    ASSERT_TRUE(runProbes(4));
    // The address changes between probes and the fifth one already succeeds, so the loop has to
    // read the field again for every fetch.
    manager._internetCheckUrl = server.url("/check");
    ASSERT_TRUE(runProbes(8));

    EXPECT_EQ(log.mostOpen, 1) << "never two fetches at once";
    const double frame = app.config().frameSeconds + 1e-9;
    for (int i = 1; i < 8; ++i) {
        const auto& before = log.probes[std::size_t(i - 1)];
        // The result of the finished probe sets the next pause. Probes 0 to 3 fail and are
        // followed by 1 second, probes 4 to 6 succeed and are followed by 3. A start is noticed
        // only on a frame, hence the allowance of one frame above the pause.
        const double pause = before.reachable ? 3 : 1;
        EXPECT_GE(log.probes[std::size_t(i)].start - before.end, pause - 1e-9) << i;
        EXPECT_LE(log.probes[std::size_t(i)].start - before.end, pause + frame) << i;
        EXPECT_EQ(before.reachable, i > 4) << i;
    }
    EXPECT_TRUE(manager.INTERNETAvail());
    EXPECT_GE(server.requests("/check"), 3);
}

TEST_F(LaunchManager, InternetCheckRunsOnWhilePlayIsPaused) {
    auto& manager = buildLaunchManager(app);
    // Scaled time stands still from here. Three finished probes include two pauses between them,
    // which can only pass if the check waits in unscaled time.
    app.setTimeScale(0);
    ProbeLog log;
    EXPECT_TRUE(shelltest::stepUntil(
        app,
        [&] {
            log.sample(app, manager);
            return log.ended() >= 3;
        },
        30));
}

TEST_F(LaunchManager, HexToColorWarnsAndGivesWhiteOnBadText) {
    auto& manager = buildLaunchManager(app);
    // Eight digits are accepted, and with ff as the last pair the result equals the plain
    // three-byte green.
    EXPECT_EQ(manager.HexToColor("00ff00ff"), engine::Color::fromBytes(0, 255, 0));
    EXPECT_EQ(manager.HexToColor("green"), engine::Color::white());
    EXPECT_TRUE(app.log().contains("Something Wrong with parse string to Hex !!"));
    manager.ShowToastMsg("Hello", 2);
    ASSERT_EQ(engine::platform(app).recordingToast()->shown.size(), 1u);
    EXPECT_EQ(engine::platform(app).recordingToast()->shown[0].text, "Hello");
}

}  // namespace
}  // namespace shell
