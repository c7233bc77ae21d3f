// The framework's screens drawn in a window on a headless X server, in English and Hindi, each
// checked for what it is about: a modal panel hides what is behind it, typed digits stand out
// from the field, the search animates, the result screen's parts keep apart. The pictures are
// kept beside the test's output (screens-*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/picture/picture.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "frontend/text.h"
#include "shell/launch/launch.h"
#include "tests/frontend/headless_x.h"
#include "tests/match/fixture.h"

namespace {

using Cricket = match::Cricket;
using engine::GameObject;
using engine::Texture;

// x1 and y1 are exclusive: the counting loops run from x0 up to, but not including, x1. A box may
// reach outside the picture, because those loops clamp it, and one whose inset turned it inside
// out simply counts zero pixels.
struct Box {
    int x0, y0, x1, y1;  // window pixels, y down
};

// Each test runs once per language code, which is the test parameter. The fixture's client `a` is
// the one whose app is drawn in the window; tests that need an opponent add a second client, which
// has no window of its own.
class Screens : public matchtest::MatchTest, public ::testing::WithParamInterface<const char*> {
protected:
    // One X server serves the whole suite, so both languages draw on the same display. Whether it
    // started is asserted in SetUp, where a failure stops the test before a window is opened.
    static void SetUpTestSuite() { server = new frontendtest::HeadlessX(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        // SDL reads both variables when its video starts, so they must be set before
        // Desktop::open. The final 1 replaces whatever the calling environment had.
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        a = &addClient("dev-a", 500);
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(a->app(), window, error);
        ASSERT_NE(desktop, nullptr) << error;
    }
    // The window was opened on a's app, so it is closed here, before the fixture's own members are
    // destroyed.
    void TearDown() override { desktop.reset(); }

    std::string language() const { return GetParam(); }

    // Game G's menu in the test's language, with its mode buttons grown.
    template <class G>
    void openMenu(sim::Client& client) {
        // Launching only starts the menu; the wait then needs the menu and lobby to exist, the
        // relay to be connected and the last mode button to be at full scale. A picture or a press
        // before that would meet a half-built or still moving menu. The Scope is entered inside
        // the condition so that `Inst` is looked up with this client's app current, which matters
        // once two clients share the process.
        client.host().launch(std::string(G::profile().launchMessage), language());
        ASSERT_TRUE(runUntil([&] {
            engine::App::Scope scope(client.app());
            auto* menu = match::menuUI<G>::Inst.get();
            auto* lobby = match::relayLobby<G>::Inst.get();
            return menu && lobby && lobby->isRelayConnecttoMaster && !menu->menuBtns.empty() &&
                   menu->menuBtns.back()->transform().localScale().x == 1;
        }));
        if constexpr (match::isQuiz<G>) matchtest::supplyQuestions(client.app());
    }

    // The next drawn frame, kept as screens-<name>-<language>.png.
    Texture shot(const std::string& name) {
        // The callback writes into this local, so the frame has to be run before returning. That
        // frame also moves the app on: two shots in a row are two different frames, never the same
        // one twice.
        Texture pixels;
        desktop->captureNextFrame([&](const Texture& frame) { pixels = frame; });
        frame();
        // The language is part of the file name because both runs write to the same directory; the
        // same name used twice in one language overwrites the first picture.
        engine::picture::savePng(pixels, std::filesystem::path(testing::TempDir()) /
                                             ("screens-" + name + "-" + language() + ".png"));
        return pixels;
    }

    // Screen coordinates grow upwards and window ones downwards, so the window's top left comes
    // from min.x with max.y and its bottom right from max.x with min.y. `inset` trims every side,
    // to leave out edges and corners: a box 300 pixels wide with an inset of 24 keeps 252.
    Box boxOf(const GameObject& object, int inset = 0) {
        const engine::ScreenRect rect = object.getComponent<engine::RectTransform>()->screenRect();
        const engine::Vec2 from = desktop->screenToWindow({rect.min.x, rect.max.y});
        const engine::Vec2 to = desktop->screenToWindow({rect.max.x, rect.min.y});
        return {static_cast<int>(from.x) + inset, static_cast<int>(from.y) + inset,
                static_cast<int>(to.x) - inset, static_cast<int>(to.y) - inset};
    }

    // A missing path is recorded as a failure and `root` is returned in its place, so the test
    // runs on to its other checks instead of dereferencing null.
    GameObject& find(GameObject& root, std::string_view path) {
        engine::Transform* found = root.transform().find(path);
        EXPECT_NE(found, nullptr) << path;
        return found ? found->gameObject() : root;
    }

    // Shows `panel`'s area with something else behind it (`behind` repainted, its children
    // moved away): the pixels inside must not change (apart from the rounded corners), while
    // the dimmed rest of the screen does.
    void expectOpaque(GameObject& panel, GameObject& behind, const std::string& name) {
        const Texture before = shot(name);
        // `behind` needs an Image of its own to be repainted; without one the check stops here,
        // before anything has been changed.
        engine::Image* paint = behind.getComponent<engine::Image>();
        ASSERT_NE(paint, nullptr);
        const engine::Sprite kept = paint->sprite;
        const engine::Color colour = paint->color;
        paint->sprite = {};
        paint->color = engine::Color::fromBytes(255, 0, 255);
        // Positions are kept in child order and put back by index, so no child of `behind` may be
        // added, removed or reordered during the one frame between. `panel` must not be one of
        // those children either: it would be moved away with them, and its box is measured after
        // the move.
        std::vector<engine::Vec3> places;
        for (engine::Transform* child : behind.transform().children()) {
            places.push_back(child->localPosition());
            child->setLocalPosition({5000, 0, 0});
        }
        const Texture after = shot(name + "-behind");
        const Box inside = boxOf(panel, 24);
        // The two counts belong together. Zero changed pixels inside the panel proves something
        // only if the repainting really showed elsewhere, which the second count over the whole
        // picture makes sure of.
        EXPECT_EQ(differing(before, after, inside), 0) << name << ": the panel lets through";
        EXPECT_GT(differing(before, after, {0, 0, before.width, before.height}), 2000)
            << name << ": nothing behind it changed";
        // The look of `behind` is restored because callers go on with the same screen, pressing
        // its buttons and taking further pictures.
        paint->sprite = kept;
        paint->color = colour;
        for (std::size_t i = 0; i < places.size(); ++i) {
            behind.transform().children()[i]->setLocalPosition(places[i]);
        }
    }

    // A pixel counts when its red, green and blue differences add up to more than 24, which
    // ignores slight shading; alpha is not compared. From (100,100,100) to (108,108,108) is 24 and
    // does not count, to (109,108,108) is 25 and does. Offsets and limits come from `one` alone,
    // so both pictures must have the same size.
    static int differing(const Texture& one, const Texture& other, Box box) {
        int count = 0;
        for (int y = std::max(0, box.y0); y < std::min(one.height, box.y1); ++y) {
            for (int x = std::max(0, box.x0); x < std::min(one.width, box.x1); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * one.width + x) * 4;
                count += std::abs(one.rgba[i] - other.rgba[i]) +
                             std::abs(one.rgba[i + 1] - other.rgba[i + 1]) +
                             std::abs(one.rgba[i + 2] - other.rgba[i + 2]) >
                         24;
            }
        }
        return count;
    }

    // Pixels of `box` whose mean channel is below `level`, or above it.
    static int darker(const Texture& shot, Box box, int level) {
        return counted(shot, box, level, true);
    }
    static int brighter(const Texture& shot, Box box, int level) {
        return counted(shot, box, level, false);
    }
    // The channel sum is compared with three times the level, which avoids the rounding of a
    // division. At level 90 the limit is 270: (60,90,119) sums to 269 and is darker, while
    // (90,90,90) is exactly on the limit and is neither darker nor brighter.
    static int counted(const Texture& shot, Box box, int level, bool below) {
        int count = 0;
        for (int y = std::max(0, box.y0); y < std::min(shot.height, box.y1); ++y) {
            for (int x = std::max(0, box.x0); x < std::min(shot.width, box.x1); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
                const int sum = shot.rgba[i] + shot.rgba[i + 1] + shot.rgba[i + 2];
                count += below ? sum < level * 3 : sum > level * 3;
            }
        }
        return count;
    }

    // Every text of the screen fits its box at a size it may take, and no two of the root's
    // parts overlap unless one holds the other.
    void expectTidy(GameObject& root) {
        frontend::TextRenderer renderer;
        for (engine::Text* text : root.getComponentsInChildren<engine::Text>()) {
            // Hidden and empty texts put nothing on the screen, so their boxes are not judged.
            if (!text->gameObject().activeInHierarchy() || text->text.empty()) continue;
            const engine::Vec2 size =
                text->gameObject().getComponent<engine::RectTransform>()->size();
            frontend::TextStyle style;
            style.bestFit = text->resizeTextForBestFit;
            style.fontSize = static_cast<float>(text->fontSize);
            style.minSize = static_cast<float>(text->resizeTextMinSize);
            style.maxSize = static_cast<float>(text->resizeTextMaxSize);
            style.bold = text->isBold();
            // The text is laid out again with the frontend's own renderer, using the component's
            // font settings and the size of its rectangle, so no picture is needed. The one unit
            // allowed below absorbs rounding.
            const frontend::TextImage laid = renderer.measure(text->text, style, size.x, size.y);
            EXPECT_LE(laid.width, size.x + 1) << text->gameObject().name() << ": " << text->text;
            EXPECT_LE(laid.height, size.y + 1) << text->gameObject().name() << ": " << text->text;
        }
        // Texts are checked at every depth, but only the direct children of `root` are compared
        // with each other. Overlaps further down need another call with the inner object as root.
        std::vector<GameObject*> parts;
        for (engine::Transform* child : root.transform().children()) {
            GameObject& part = child->gameObject();
            if (part.activeInHierarchy() && part.name() != "backdrop") parts.push_back(&part);
        }
        // Starting j after i tests each pair once and no part against itself: four parts make six
        // pairs.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(overlapping(*parts[i], *parts[j]))
                    << parts[i]->name() << " and " << parts[j]->name() << " in " << root.name();
            }
        }
    }

    // Rectangles that merely touch, or share up to half a unit, do not overlap. With one ending at
    // x = 100, a neighbour starting at 99.6 is clear of it (99.6 is not below 99.5), while one
    // starting at 99 meets it if their heights meet too. A part inside another, give or take half
    // a unit, is not an overlap, and neither are two equal rectangles.
    static bool overlapping(const GameObject& one, const GameObject& other) {
        const engine::ScreenRect a = one.getComponent<engine::RectTransform>()->screenRect();
        const engine::ScreenRect b = other.getComponent<engine::RectTransform>()->screenRect();
        const bool meet = a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f &&
                          a.min.y < b.max.y - 0.5f && b.min.y < a.max.y - 0.5f;
        auto holds = [](const engine::ScreenRect& outer, const engine::ScreenRect& inner) {
            return outer.min.x <= inner.min.x + 0.5f && outer.min.y <= inner.min.y + 0.5f &&
                   outer.max.x + 0.5f >= inner.max.x && outer.max.y + 0.5f >= inner.max.y;
        };
        return meet && !holds(a, b) && !holds(b, a);
    }

    // The result of the lookup is dereferenced unchecked, so a menu must have been opened for this
    // client first.
    GameObject& stageOf(sim::Client& client) { return *client.app().find("Stage"); }

    static frontendtest::HeadlessX* server;
    sim::Client* a = nullptr;
    std::unique_ptr<frontend::Desktop> desktop;
};
frontendtest::HeadlessX* Screens::server = nullptr;

// The last argument names each run after its language, so a failure reads as ending in /en or /hi
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Languages, Screens, ::testing::Values("en", "hi"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(Screens, TheMenuHasTitleArtAndThePublicPanelIsOpaqueWithTheStakeWritten) {
    openMenu<Cricket>(*a);
    engine::App::Scope scope(a->app());
    GameObject& stage = stageOf(*a);
    const Texture menu = shot("menu");
    // The title's letters on their ribbon, and the balance on the coin badge.
    EXPECT_GT(darker(menu, boxOf(find(stage, "title/ribbon"), 6), 110), 300);
    // The balance is the 500 coins that SetUp gave the client.
    EXPECT_EQ(find(stage, "coinPanel/coins").getComponent<engine::Text>()->text, "500");
    expectTidy(stage);

    // Held down, a mode button looks pressed; let go elsewhere, it is not clicked.
    GameObject& friends = find(stage, "private");
    // The centre is taken once, before the press, and its x is used again for the release. Screen
    // y grows upwards, so y = 40 is near the bottom edge, away from the button.
    const engine::Vec2 centre =
        friends.getComponent<engine::RectTransform>()->screenRect().center();
    engine::input(a->app()).mouseDown(centre);
    frames(2);
    const Texture held = shot("menu-pressed");
    EXPECT_GT(differing(menu, held, boxOf(friends)), 2000);
    engine::input(a->app()).mouseUp({centre.x, 40});
    frames(2);
    // Zero difference from the first picture shows that the pressed look is gone and that nothing
    // opened over the button.
    EXPECT_EQ(differing(menu, shot("menu-released"), boxOf(friends)), 0);

    ASSERT_TRUE(press(*a, &stage, "playwatch"));
    runFor(0.5);  // it grows in
    GameObject* panel = screenOf<match::cricket_globalUI>(*a);
    ASSERT_NE(panel, nullptr);
    GameObject& box = find(*panel, "panel");
    EXPECT_EQ(find(box, "stakeWell/value").getComponent<engine::Text>()->text, "10");
    expectTidy(box);
    // This comes last because it repaints the stage; the text and layout checks above see the
    // panel over its normal background.
    expectOpaque(box, stage, "public-panel");
}

TEST_P(Screens, ThePrivatePanelsShowOnlyTheTopOneAndTypedDigitsStandOut) {
    openMenu<Cricket>(*a);
    engine::App::Scope scope(a->app());
    GameObject& stage = stageOf(*a);
    ASSERT_TRUE(press(*a, &stage, "private"));
    GameObject* root = screenOf<match::privateUI<Cricket>>(*a);
    ASSERT_NE(root, nullptr);
    runFor(0.5);
    GameObject& first = find(*root, "firstPanel");
    expectTidy(first);
    // The stage is back to normal after this call, so the pictures of the next panels start from
    // an ordinary menu.
    expectOpaque(first, stage, "private-first");

    // The create panel over the first: what the first shows does not reach through it.
    ASSERT_TRUE(press(*a, root, "firstPanel/create"));
    runFor(0.5);
    GameObject& second = find(*root, "secondPanel");
    expectTidy(second);
    const Texture create = shot("private-create");
    // Here the first panel is what lies behind, and both its words and its colour are changed. The
    // colour is put back before the second panel is closed, since the first one is then on view
    // again; the title keeps its new words.
    engine::Text* title = find(first, "title").getComponent<engine::Text>();
    title->text = "Something else entirely";
    first.getComponent<engine::Image>()->color = engine::Color::fromBytes(255, 0, 255);
    const Texture changed = shot("private-create-behind");
    EXPECT_EQ(differing(create, changed, boxOf(second, 24)), 0);
    first.getComponent<engine::Image>()->color = engine::Color::white();
    ASSERT_TRUE(press(*a, root, "secondPanel/close"));
    runFor(0.5);

    ASSERT_TRUE(press(*a, root, "firstPanel/join"));
    runFor(0.5);
    GameObject& third = find(*root, "thirdPanel");
    expectTidy(third);
    GameObject& field = find(third, "codeField");
    // The inset keeps the field's border out of the counts, leaving the field's ground and its
    // text.
    const Box well = boxOf(field, 14);
    const Texture empty = shot("private-join");
    // The placeholder is grey on the light field: neither white nor as dark as typed text.
    EXPECT_EQ(darker(empty, well, 90), 0);
    EXPECT_GT(darker(empty, well, 200), 30);

    ASSERT_TRUE(session_->type(*a, root, "codeField", "123"));
    // The caret blinks twice a second on real time: a frame with it and one without.
    auto caretShown = [&] {
        // Doubling the seconds and cutting off the fraction numbers the half seconds, and the even
        // ones show the caret: 1.2 s gives 2, shown; 1.6 s gives 3, hidden. This has to keep step
        // with the way the frontend draws the caret.
        return static_cast<long>(a->app().time().unscaledTime() * 2) % 2 == 0;
    };
    ASSERT_TRUE(runUntil([&] { return caretShown(); }, 2));
    frames(1);
    const Texture typed = shot("private-join-typed");
    ASSERT_TRUE(runUntil([&] { return !caretShown(); }, 2));
    const Texture blinked = shot("private-join-blink");
    // Dark digits on the light field, and the caret that blinks beside them.
    EXPECT_GT(darker(typed, well, 90), 150);
    EXPECT_GT(differing(typed, blinked, well), 10);
    EXPECT_EQ(find(field, "text").getComponent<engine::Text>()->text, "123");
}

TEST_P(Screens, TheWaitingScreenSearchesWithVsAndTheStake) {
    openMenu<Cricket>(*a);
    engine::App::Scope scope(a->app());
    GameObject& stage = stageOf(*a);
    ASSERT_TRUE(press(*a, &stage, "playwatch"));
    ASSERT_TRUE(press(*a, screenOf<match::cricket_globalUI>(*a), "play"));
    // No second client is added, so the room holds no opponent from this test and the screen can
    // be caught while it still searches.
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }, 30));
    runFor(1);  // the screen slides in
    GameObject& waiting = find(stage, "waitingScreen");
    GameObject& searching = find(waiting, "searching");
    ASSERT_TRUE(searching.activeInHierarchy());
    // Two pictures 0.3 seconds apart, with no input between them, can differ in the searching part
    // only through its own animation.
    const Texture one = shot("waiting");
    runFor(0.3);
    const Texture later = shot("waiting-later");
    EXPECT_GT(differing(one, later, boxOf(searching)), 200) << "the search does not move";
    EXPECT_GT(darker(one, boxOf(find(waiting, "versusBadge"), 30), 120), 0);
    EXPECT_EQ(find(waiting, "stakeWell/value").getComponent<engine::Text>()->text, "10");
    expectTidy(waiting);
}

TEST_P(Screens, TheResultScreenKeepsApartFromTheScoreRowsAndSaysWhenTheOpponentLeft) {
    sim::Client& b = addClient("dev-b", 500);
    // Finishing is switched off in both scripts before either menu opens, so that the match is
    // ended by b leaving and not by being played out.
    matchtest::script(a->app()).finish = false;
    matchtest::script(b.app()).finish = false;
    openMenu<Cricket>(*a);
    openMenu<Cricket>(b);
    pressPublic<Cricket>(*a);
    // Client a enters its room before b presses play, which fixes who waits and who joins.
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    pressPublic<Cricket>(b);
    ASSERT_TRUE(runUntil([&] { return inScene(*a, "swipecricketGame"); }, 20));
    runFor(4);
    // The reference `b` must not be used after this. The wait that follows accepts either sign
    // that a has noticed: its room is gone, or it is the only player left in it.
    removeClient(b);
    ASSERT_TRUE(
        networkUntil([&] { return !a->link().room() || a->link().room()->playerCount() == 1; }));
    ASSERT_TRUE(runUntil([&] { return resultDeclared<Cricket>(*a); }, 30));
    runFor(3);
    engine::App::Scope scope(a->app());
    GameObject* result = screenOf<match::winUI<Cricket>>(*a);
    ASSERT_NE(result, nullptr);
    const Texture shown = shot("result-left");
    GameObject& reason = find(*result, "opponentLeft/reason");
    ASSERT_TRUE(reason.activeInHierarchy());
    // Its words, light on the dark sheet.
    EXPECT_GT(brighter(shown, boxOf(reason), 140), 60);
    // The expected words are read from the app's own localised data, so one check serves both
    // languages.
    EXPECT_EQ(inst<match::winUI<Cricket>>(*a)->winningTxt->text,
              a->app()
                  .find("LAUNCHMANAGER")
                  ->getComponent<shell::game_utility>()
                  ->_localData.CongratulationText);
    expectTidy(*result);
    // The sheet starts below the match screen's score rows.
    for (const char* row : {"localRow", "opponentRow"}) {
        EXPECT_FALSE(overlapping(find(stageOf(*a), row), find(*result, "sheet"))) << row;
    }
}

TEST_P(Screens, TheExitAndRematchAlertsAreOpaque) {
    sim::Client& b = addClient("dev-b", 500);
    openMenu<Cricket>(*a);
    openMenu<Cricket>(b);
    {
        // The block ends this Scope before the presses for b further down; the one for a is
        // entered again once both matches are over.
        engine::App::Scope scope(a->app());
        engine::input(a->app()).pressBack();
        runFor(0.5);
        GameObject* alert = screenOf<match::alertUI<Cricket>>(*a);
        ASSERT_NE(alert, nullptr);
        GameObject& box = find(*alert, "alertPanel");
        expectTidy(box);
        expectOpaque(box, stageOf(*a), "exit-alert");
        ASSERT_TRUE(press(*a, alert, "no"));
        runFor(0.5);
        // Answering no must take the alert away completely, because the later wait for the rematch
        // alert looks for the same screen type and would be met at once by one left standing.
        EXPECT_EQ(screenOf<match::alertUI<Cricket>>(*a), nullptr);
    }
    pressPublic<Cricket>(*a);
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    pressPublic<Cricket>(b);
    ASSERT_TRUE(
        runUntil([&] { return resultDeclared<Cricket>(*a) && resultDeclared<Cricket>(b); }));
    runFor(2);
    // The request comes from b, and it is a, whose window is drawn, that has to show the alert.
    ASSERT_TRUE(press(b, screenOf<match::winUI<Cricket>>(b), "rematch"));
    ASSERT_TRUE(runUntil([&] { return screenOf<match::alertUI<Cricket>>(*a) != nullptr; }, 10));
    runFor(0.5);
    engine::App::Scope scope(a->app());
    GameObject& box = find(*screenOf<match::alertUI<Cricket>>(*a), "alertPanel");
    expectTidy(box);
    // By now the result sheet lies behind the alert, so that is repainted here and not the menu's
    // stage.
    expectOpaque(box, find(*screenOf<match::winUI<Cricket>>(*a), "sheet"), "rematch-alert");
}

TEST_P(Screens, EachGameMenuHasItsOwnTitleArtAndItsTextsFit) {
    std::vector<Texture> titles;
    // Takes the picture of the menu now open and returns the box of its title. The whole picture
    // is stored, so the titles can be compared after the same client has moved on to other menus.
    auto look = [&](const char* game) {
        engine::App::Scope scope(a->app());
        GameObject& stage = stageOf(*a);
        expectTidy(stage);
        titles.push_back(shot(std::string("menu-") + game));
        return boxOf(find(stage, "title"));
    };
    openMenu<match::Cricket>(*a);
    // Only this first box is kept, and all pairs of pictures are compared inside it. Four menus
    // give six comparisons, each needing more than 5000 changed pixels.
    const Box title = look("zandor");
    openMenu<match::Pogwick>(*a);
    look("pogwick");
    openMenu<match::Superover>(*a);
    look("ovrin");
    openMenu<match::Quiz>(*a);
    look("mindvale");
    for (std::size_t i = 0; i < titles.size(); ++i) {
        for (std::size_t j = i + 1; j < titles.size(); ++j) {
            EXPECT_GT(differing(titles[i], titles[j], title), 5000) << i << " and " << j;
        }
    }
}

TEST_P(Screens, TheChallengeResultSitsApartFromTheScoreRows) {
    openMenu<Cricket>(*a);
    ASSERT_TRUE(press(*a, &stageOf(*a), "challenge"));
    // The challenge is played through before its result appears, hence the long limit of 120
    // seconds.
    ASSERT_TRUE(runUntil([&] { return inst<match::challengeWinUI<Cricket>>(*a) != nullptr; }, 120));
    runFor(1);
    engine::App::Scope scope(a->app());
    GameObject* result = screenOf<match::challengeWinUI<Cricket>>(*a);
    ASSERT_NE(result, nullptr);
    shot("challenge-result");
    GameObject& box = find(*result, "panel");
    expectTidy(box);
    for (const char* row : {"localRow", "opponentRow"}) {
        // The rows are looked up in the whole app and may be absent; a missing row is passed over
        // without a failure, unlike with find() above.
        if (engine::GameObject* at = a->app().find(row)) {
            EXPECT_FALSE(overlapping(*at, box)) << row;
        }
    }
}

TEST_P(Screens, APrivateRoomShowsItsCodeAndTheStakeCoinsFlyWhenTheFriendJoins) {
    sim::Client& b = addClient("dev-b", 500);
    openMenu<Cricket>(*a);
    openMenu<Cricket>(b);
    GameObject* panel = nullptr;
    {
        engine::App::Scope scope(a->app());
        ASSERT_TRUE(press(*a, &stageOf(*a), "private"));
        panel = screenOf<match::privateUI<Cricket>>(*a);
        ASSERT_TRUE(press(*a, panel, "firstPanel/create"));
        ASSERT_TRUE(press(*a, panel, "secondPanel/create"));
    }
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }));
    runFor(1);
    engine::App::Scope scope(a->app());
    GameObject& waiting = find(stageOf(*a), "waitingScreen");
    GameObject& code = find(waiting, "sharePanel/codeWell/code");
    ASSERT_TRUE(code.activeInHierarchy());
    const Texture shared = shot("waiting-private");
    EXPECT_GT(brighter(shared, boxOf(code), 150), 100);
    expectTidy(waiting);

    // The code is what follows the first colon of the room's name: for "room:4821" the colon is at
    // 4 and the text from 5 on is "4821". With no colon, npos + 1 wraps to 0 and the whole name is
    // taken.
    const std::string digits = a->link().room()->name.substr(a->link().room()->name.find(':') + 1);
    {
        // This inner Scope makes b's app current just for b's presses; after the block the test is
        // back with a.
        engine::App::Scope other(b.app());
        ASSERT_TRUE(press(b, &stageOf(b), "private"));
        GameObject* join = screenOf<match::privateUI<Cricket>>(b);
        ASSERT_TRUE(press(b, join, "firstPanel/join"));
        ASSERT_TRUE(session_->type(b, join, "codeField", digits));
        ASSERT_TRUE(press(b, join, "thirdPanel/join"));
    }
    ASSERT_TRUE(runUntil([&] { return a->app().find("coin") != nullptr; }, 10));
    // The coins are moving objects, so the picture is taken shortly after the first appears, while
    // they can still be found on the screen.
    runFor(0.4);
    const Texture flying = shot("waiting-coins");
    std::vector<engine::Image*> coins;
    for (engine::Image* image : a->app().findComponents<engine::Image>()) {
        // Objects named "coin" that are inactive or have no texture are left out, so that the one
        // sampled below is really drawn.
        if (image->gameObject().name() == "coin" && image->gameObject().activeInHierarchy() &&
            image->sprite.texture) {
            coins.push_back(image);
        }
    }
    ASSERT_FALSE(coins.empty());
    // A coin is gold: red and green well above blue at its middle.
    const GameObject& one = coins.front()->gameObject();
    const Box at = boxOf(one);
    // The offset of the middle pixel is row times width plus column, times four bytes. In a
    // picture 540 wide, a box from (100,200) to (140,240) has its middle at (120,220), which gives
    // (220 * 540 + 120) * 4 = 475680. Nothing clamps it here, so the coin's middle must lie inside
    // the window.
    const std::size_t i = (static_cast<std::size_t>((at.y0 + at.y1) / 2) * flying.width +
                           static_cast<std::size_t>((at.x0 + at.x1) / 2)) *
                          4;
    EXPECT_GT(flying.rgba[i], flying.rgba[i + 2] + 60);
    EXPECT_GT(flying.rgba[i + 1], flying.rgba[i + 2] + 30);
}

TEST_P(Screens, TheQuizWaitingScreenFitsItsSearchingTexts) {
    openMenu<match::Quiz>(*a);
    engine::App::Scope scope(a->app());
    ASSERT_TRUE(press(*a, &stageOf(*a), "playwatch"));
    ASSERT_TRUE(runUntil([&] { return a->link().inRoom(); }, 30));
    runFor(1);
    GameObject& waiting = find(stageOf(*a), "waitingScreen");
    ASSERT_TRUE(find(waiting, "searching/searchingTitle").activeInHierarchy());
    shot("waiting-quiz");
    expectTidy(waiting);
    // The call on `waiting` compares only its direct children, so the parts inside `searching` get
    // a call of their own.
    expectTidy(find(waiting, "searching"));
}

}  // namespace
