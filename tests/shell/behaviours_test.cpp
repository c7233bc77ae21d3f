/*
 * Runs the shell's behaviours inside an engine::App and checks what they leave in transforms,
 * shader globals, played clips and scenes. Time moves in frames that the test asks for through
 * step, runFrames or runFor, so each test builds its objects, lets frames pass and then reads the
 * result. The Sounds and Splash fixtures hold the longer setups: an audioManager with named clips,
 * and the templates and scenes that SplashUI loads by name.
 */
#include "shell/behaviours/behaviours.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "tests/shell/fixture.h"

namespace shell {
namespace {

// The tolerance applies to each axis separately, not to the distance between the points.
void expectNear(engine::Vec3 a, engine::Vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MinMax, RangeEndsAreInsideAndDrawsStayInside) {
    const MinMax range(1, 10);
    EXPECT_TRUE(range.IsInRange(1));
    EXPECT_TRUE(range.IsInRange(10));
    EXPECT_FALSE(range.IsInRange(10.01f));
    EXPECT_FALSE(range.IsInRange(0.99f));
    EXPECT_EQ(range.ToString(), "Min : 1, Max : 10");
    // Bounds print in short form, 0.1 and not 0.100000.
    EXPECT_EQ(MinMax(0.1f, 0.5f).ToString(), "Min : 0.1, Max : 0.5");

    engine::App app;
    // GetRandomValue is not handed an app, so one is made current before the draws.
    engine::App::Scope scope(app);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(range.IsInRange(range.GetRandomValue()));
}

TEST(OERotate, TurnsAboutEveryEnabledAxisOfItsOwn) {
    engine::App app;  // virtual clock: 1/60 s a frame
    auto& spinner = app.createObject("spinner").addComponent<OERotate>();
    // Only the x axis is switched on here, yet a turn about y is expected as well: that axis is on
    // by default.
    spinner.isXAxis = true;
    // At 60 frames a second one degree a frame is 60 degrees a second, so a speed of 1 means 100
    // degrees a second.
    spinner.speed = 0.6f;  // one degree a frame
    app.step();
    // Turns about two axes do not commute, so the order of the factors matters: the x turn is on
    // the left.
    const engine::Quat expected =
        engine::angleAxis(1, engine::kRight) * engine::angleAxis(1, engine::kUp);
    EXPECT_LT(engine::angleBetween(spinner.transform().rotation(), expected), 1e-2f);
}

TEST(SmoothFollow, LooksAtTheTargetWithoutMoving) {
    engine::App app;
    auto& target = app.createObject("ball");
    target.transform().setPosition({0, 10, 10});
    auto& camera = app.createObject("camera").addComponent<SmoothFollow>();
    camera.target = target.transform();
    // Without smoothing the camera faces the target at once, so a tenth of a second is enough. The
    // smoothed turn below gets two seconds to settle.
    camera.smoothRotation = false;
    camera.transform().setPosition({0, 0, 0});
    app.runFor(0.1);
    expectNear(camera.transform().forward(), engine::normalize(engine::Vec3{0, 1, 1}));
    expectNear(camera.transform().position(), {0, 0, 0});

    camera.smoothRotation = true;
    target.transform().setPosition({10, 0, 0});
    app.runFor(2);
    expectNear(camera.transform().forward(), {1, 0, 0});
    expectNear(camera.transform().position(), {0, 0, 0});
}

TEST(SmoothFollow_1, SettlesBehindAndAboveTheTarget) {
    engine::App app;
    auto& target = app.createObject("car");
    target.transform().setPosition({5, 1, 5});
    target.transform().setEulerAngles({0, 90, 0});  // facing +x
    auto& camera = app.createObject("camera").addComponent<SmoothFollow_1>();
    camera.target = target.transform();
    app.runFor(10);
    // The offsets are the defaults, ten behind and five above. Behind a car facing +x means
    // smaller x, so the camera settles at (-5, 6, 5), and from there the car at (5, 1, 5) lies
    // along (10, -5, 0).
    expectNear(camera.transform().position(), {5 - 10, 1 + 5, 5}, 1e-2f);
    const engine::Vec3 toTarget = engine::normalize(engine::Vec3{10, -5, 0});
    expectNear(camera.transform().forward(), toTarget, 1e-2f);

    app.destroy(target);
    app.runFor(0.1);  // a lost target leaves the camera where it is
    expectNear(camera.transform().position(), {5 - 10, 1 + 5, 5}, 1e-2f);
}

TEST(MonoBase, LooksUpOnceAndAgainAfterTheComponentIsGone) {
    engine::App app;
    auto& object = app.createObject("ball");
    auto& base = object.addComponent<MonoBase>();
    // Asked before a body exists on purpose: the miss must not be remembered, or the body added
    // next would never be found.
    EXPECT_EQ(base.rigidBody(), nullptr);
    auto& body = object.addComponent<engine::RigidBody>();
    auto& sphere = object.addComponent<engine::SphereCollider>();
    EXPECT_EQ(base.rigidBody(), &body);
    EXPECT_EQ(base.collider(), &sphere);
    EXPECT_EQ(&base.cachedTransform(), &object.transform());
    EXPECT_EQ(&base.cachedGameObject(), &object);
    app.destroy(body);
    // The step lets the destruction take effect. After it the remembered body must be dropped, not
    // returned as a stale pointer.
    app.step();
    EXPECT_EQ(base.rigidBody(), nullptr);
    auto& replacement = object.addComponent<engine::RigidBody>();
    EXPECT_EQ(base.rigidBody(), &replacement);
}

TEST(WorldCurver, SetsTheGlobalCurvatureEveryFrame) {
    engine::App app;
    auto& curver = app.createObject("world").addComponent<WorldCurver>();
    app.step();
    EXPECT_FLOAT_EQ(shaderGlobals(app).getGlobalFloat("_CurveStrength"), 0.01f);
    // Changing the field after the first frame shows that the value is written again later and not
    // just once at the start.
    curver.curveStrength = 0.05f;
    app.step();
    EXPECT_FLOAT_EQ(shaderGlobals(app).getGlobalFloat("_CurveStrength"), 0.05f);
    EXPECT_EQ(curver.m_CurveStrengthID, shaderGlobals(app).propertyToID("_CurveStrength"));
}

TEST(PingPongCheer, BobsWithItsBannerOnlyWhileTheCrowdCheers) {
    engine::App app;
    auto& crowd = app.createObject("crowd").addComponent<CheeringCrowd>();
    auto& figure = app.createObject("fan");
    auto& banner = app.createObject("banner");
    banner.transform().setParent(&figure.transform());
    pingPongCHeer* made = nullptr;
    // Both sprite renderers are added before the cheer in a single build, because the cheer picks
    // its banner from them: the figure's own comes first, the banner's second.
    app.build([&] {
        figure.addComponent<engine::SpriteRenderer>();
        banner.addComponent<engine::SpriteRenderer>();
        made = &figure.addComponent<pingPongCHeer>();
    });
    pingPongCHeer& cheer = *made;
    EXPECT_EQ(cheer.playerBanner.get(), &banner) << "the second sprite renderer is the banner";
    bool cheering = false;
    // The crowd asks through this callback, so flipping the local variable is all it takes to
    // start the cheering.
    crowd.isCheering = [&] { return cheering; };
    crowd.fans = {cheer};
    app.runFor(3);
    EXPECT_FALSE(banner.activeSelf());
    EXPECT_FLOAT_EQ(figure.transform().position().y, 0) << "still while nobody cheers";

    cheering = true;
    float highest = 0;
    // 120 frames are two seconds. The peak must pass 0.3 to prove that the figure moves, while no
    // single frame may rise above kBobHeight beyond rounding.
    for (int frame = 0; frame < 120; ++frame) {
        app.step();
        highest = std::max(highest, figure.transform().position().y);
        EXPECT_LE(figure.transform().position().y, pingPongCHeer::kBobHeight + 1e-4f);
    }
    EXPECT_TRUE(banner.activeSelf());
    EXPECT_GT(highest, 0.3f);
}

// Gives each test an audioManager with one source per kind of sound and clips named by kind and
// index, so a clip's name tells which index was drawn. The scope is declared after the app and so
// ends before it.
class Sounds : public testing::Test {
protected:
    engine::App app;
    engine::App::Scope scope{app};
    audioManager* sounds = nullptr;

    void SetUp() override {
        auto& object = app.createObject("audio");
        sounds = &object.addComponent<audioManager>();
        sounds->bounceAudioSource = object.addComponent<engine::AudioSource>();
        sounds->applauseAudioSource = object.addComponent<engine::AudioSource>();
        sounds->wicketAudioSource = object.addComponent<engine::AudioSource>();
        // The lists differ in length, four, three and two, and the tests rely on these counts for
        // their edge cases.
        sounds->bounceClips = clips("bounce", 4);
        sounds->applauseClips = clips("applause", 3);
        sounds->wicketClips = clips("wicket", 2);
    }
    static std::vector<std::shared_ptr<const engine::AudioClip>> clips(const std::string& kind,
                                                                       int n) {
        std::vector<std::shared_ptr<const engine::AudioClip>> made;
        for (int i = 0; i < n; ++i) {
            auto clip = std::make_shared<engine::AudioClip>();
            clip->name = kind + std::to_string(i);
            made.push_back(clip);
        }
        return made;
    }
    // Returns the distinct clip names heard while play runs the given number of times. The
    // recording is cleared first, so earlier calls in the same test do not count. With two equally
    // likely clips, 200 draws practically never miss one. The set is sorted, which lets
    // ElementsAre list the names in order.
    std::set<std::string> played(const std::function<void()>& play, int times = 200) {
        engine::audio(app).recording()->clear();
        for (int i = 0; i < times; ++i) play();
        auto list = engine::audio(app).recording()->playedClips();
        return {list.begin(), list.end()};
    }
};

TEST_F(Sounds, BounceDrawsNeitherTheFirstNorTheLastClip) {
    using testing::ElementsAre;
    EXPECT_THAT(played([&] { sounds->PlayRandomBounceAudio(-1); }),
                ElementsAre("bounce1", "bounce2"));
    // Asking for 3 gives bounce0, even though a clip with index 3 exists.
    EXPECT_THAT(played([&] { sounds->PlayRandomBounceAudio(3); }, 1), ElementsAre("bounce0"));
    // With two clips nothing lies between the first and the last, and the draw falls back to
    // bounce0.
    sounds->bounceClips.resize(2);
    EXPECT_THAT(played([&] { sounds->PlayRandomBounceAudio(-1); }, 5), ElementsAre("bounce0"));
}

TEST_F(Sounds, FoursDrawTheFirstTwoApplausesAndSixesTheThird) {
    using testing::ElementsAre;
    EXPECT_THAT(played([&] { sounds->PlayFourApplauseAudio(); }),
                ElementsAre("applause0", "applause1"));
    EXPECT_THAT(played([&] { sounds->PlaySixApplauseAudio(); }, 20), ElementsAre("applause2"));
    EXPECT_THAT(played([&] { sounds->PlayWicketAudio(1); }, 1), ElementsAre("wicket1"));
    // An index past the two wicket clips plays nothing at all.
    EXPECT_TRUE(played([&] { sounds->PlayWicketAudio(7); }, 1).empty());
    EXPECT_EQ(audioManager::Inst.get(), sounds);
}

class Splash : public testing::Test {
protected:
    shelltest::ShellApp shell;
    engine::App& app = *shell.app;
    engine::App::Scope scope{app};

    void SetUp() override {
        shelltest::buildLaunchManager(app);
        // The template names must match the rallyonPrefab and loaderPrefab strings set in the
        // splash scene below. Both objects are kept across scene loads, which is how a second
        // entry can meet the shell made by the first.
        app.registerTemplate("Rallyon/RallyonUtility", [](engine::App& a) -> engine::GameObject& {
            auto& object = a.createObject("RallyonUtility");
            object.addComponent<shelltest::TestTeamBattle>();
            object.dontDestroyOnLoad();
            return object;
        });
        app.registerTemplate("Rallyon/PreLoader", [](engine::App& a) -> engine::GameObject& {
            auto& object = a.createObject("PreLoader");
            object.dontDestroyOnLoad();
            return object;
        });
        app.registerScene("Rallyon_Splash", [](engine::App& a) {
            auto& canvas = engine::createCanvas(a);
            auto& back = engine::createWidget(a, "back", &canvas.transform());
            auto& bottom =
                engine::createWidget(a, "bottom", &canvas.transform()).addComponent<engine::Text>();
            auto& splash = canvas.addComponent<SplashUI>();
            splash.backBtn = back;
            splash.bottomMsgTxt = bottom;
            splash.rallyonPrefab = "Rallyon/RallyonUtility";
            splash.loaderPrefab = "Rallyon/PreLoader";
        });
        // An empty scene is enough: the test only checks that it becomes the active one.
        app.registerScene("Rallyon_Menu", [](engine::App&) {});
        app.step();
    }
    // Frames pass after the load so that SplashUI has run before anything is checked.
    void enter() {
        app.loadScene("Rallyon_Splash");
        app.step();
        app.step();
    }
    // Counts over the whole life of the fixture, so a repeated call on a later entry would raise
    // it to 2.
    int backEnables() {
        int n = 0;
        for (const auto& method : shell.host().methods()) n += method == "orbo_Backenable";
        return n;
    }
};

TEST_F(Splash, FirstEntryMakesTheShellAndEnablesBackOnce) {
    // Set before entering, since the splash copies this message into its bottom text.
    game_utility::Inst->_localData.RallyonMsg = "Team battle!";
    enter();
    auto* battle = dynamic_cast<shelltest::TestTeamBattle*>(TeamBattleShell::Inst.get());
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->yourTeamSelections, 1);
    EXPECT_NE(app.find("PreLoader"), nullptr);
    // The scene creates this widget, but after entry a search by name no longer finds it.
    EXPECT_FALSE(app.find("back"));
    EXPECT_EQ(app.find("bottom")->getComponent<engine::Text>()->text, "Team battle!");
    EXPECT_EQ(backEnables(), 1);

    enter();
    EXPECT_EQ(backEnables(), 1) << "a second entry in the run does not call it again";
    // Unlike the back call, the team selection happens on every entry.
    EXPECT_EQ(battle->yourTeamSelections, 2);
    EXPECT_EQ(TeamBattleShell::Inst.get(), battle) << "the shell is made once";
    EXPECT_EQ(app.findComponents<shelltest::TestTeamBattle>().size(), 1u);
}

TEST_F(Splash, BackKeyOpensOneExitAlertAndPlayOpensTheMenu) {
    auto& texts = game_utility::Inst->_localData;
    texts.AlertText = "Alert";
    texts.ExitMsg2 = "Leave?";
    enter();
    auto* battle = dynamic_cast<shelltest::TestTeamBattle*>(TeamBattleShell::Inst.get());
    engine::input(app).pressBack();
    app.runFrames(3);
    // The second press comes while the first alert is still up, and must not add another entry to
    // the list.
    engine::input(app).pressBack();
    app.runFrames(3);
    EXPECT_THAT(battle->alerts, testing::ElementsAre("exitalert|Alert|Leave?"));

    app.findComponent<SplashUI>()->onPlayClick();
    app.step();
    EXPECT_EQ(app.activeSceneName(), "Rallyon_Menu");
}

}  // namespace
}  // namespace shell
