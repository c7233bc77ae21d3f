/*
 * Checks how the web panel opens remote pages and pages from the app's own assets. The platform's
 * recording web view keeps the margins, addresses and scripts it is given, and the tests fire its
 * callbacks by hand. A remote address goes to the view directly, while an asset page is first
 * copied to the data folder with its picture and script and then opened as a local file. Closing
 * takes effect on the page at once and on the view after a step.
 */
#include "shell/webpage/webpage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/storage.h"
#include "tests/shell/fixture.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

class WebPage : public testing::Test {
protected:
    // Held by pointer so that useAssetsAt can replace the app in the middle of a test. The raw
    // pointers below belong to the current app and are set again by build().
    std::unique_ptr<shelltest::ShellApp> shell = std::make_unique<shelltest::ShellApp>();
    engine::App* app = shell->app.get();
    std::unique_ptr<engine::App::Scope> scope = std::make_unique<engine::App::Scope>(*app);
    WebViewUI* page = nullptr;
    engine::GameObject* panel = nullptr;
    engine::Button* close = nullptr;

    void SetUp() override { build(); }

    void build() {
        engine::GameObject& canvas = engine::createCanvas(*app);
        panel = &engine::createWidget(*app, "webPanel", &canvas.transform());
        close = &engine::createWidget(*app, "close", &panel->transform())
                     .addComponent<engine::Button>();
        page = &canvas.addComponent<WebViewUI>();
        page->panel = panel;
        page->closeButton = close;
        app->step();
    }
    // An App whose read-only assets lie behind an address, as inside a phone's package.
    void useAssetsAt(const std::string& url) {
        engine::AppConfig config;
        config.assetsFolder = url;
        config.persistentDataFolder = shell->data.path().string();
        // The scope refers to the old app, so it has to go before that app is destroyed by the
        // assignment below.
        scope.reset();
        shell->app = std::make_unique<engine::App>(config);
        app = shell->app.get();
        scope = std::make_unique<engine::App::Scope>(*app);
        // Until this runs, page, panel and close still point into the destroyed app.
        build();
    }
    const std::vector<std::shared_ptr<engine::RecordingWebView::State>>& views() {
        // Closed views stay in the list, so an index keeps its meaning and a view's state can be
        // read after it closes.
        return engine::platform(*app).recordingWebViews()->views();
    }
    void writeAsset(const std::string& name, const std::string& text) {
        const fs::path path = shell->assets.path() / name;
        // An output stream does not create folders, so names such as tambola/x.js need this first.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    bool settle() {
        // Also true when no call was opened, as for a refused name, so the tests check the outcome
        // separately.
        return shelltest::stepUntil(*app,
                                    [&] { return engine::net::httpClient(*app).openCalls() == 0; });
    }
};

TEST_F(WebPage, ARemotePageOpensAboveTheBottomStripAndReportsTheUserAgent) {
    page->LoadUrl("http://pages.example/how to play");
    ASSERT_EQ(views().size(), 1u);
    const auto& view = *views()[0];
    EXPECT_TRUE(view.initialised);
    EXPECT_FALSE(view.transparent);
    EXPECT_TRUE(view.visible);
    EXPECT_THAT(view.margins, ElementsAre(0, 0, 0, 120));
    // The view gets the escaped address, while webUrl keeps the text as it was passed.
    EXPECT_THAT(view.loaded, ElementsAre("http://pages.example/how%20to%20play"));
    EXPECT_EQ(page->webUrl, "http://pages.example/how to play");
    app->step();
    EXPECT_TRUE(panel->activeSelf());

    view.callbacks.onStarted("http://pages.example/");
    view.callbacks.onLoaded("http://pages.example/");
    // The script that asks for the user agent has run by the time the page is loaded; its answer
    // comes back as the message fired next.
    EXPECT_THAT(view.scripts, ElementsAre(std::string(WebPageView::kUserAgentScript)));
    view.callbacks.onMessage("ua=TestBrowser/1.0");
    view.callbacks.onError("timeout");
    for (const char* line :
         {"CallOnStarted[http://pages.example/]", "CallOnLoaded[http://pages.example/]",
          "CallFromJS[ua=TestBrowser/1.0]", "CallOnError[timeout]"})
        EXPECT_TRUE(app->log().contains(line)) << line;

    close->onClick();
    // The page lets go of its view at once; the view's open flag and the panel are checked only
    // after a step.
    EXPECT_FALSE(page->hasWebView());
    app->step();
    EXPECT_FALSE(view.open);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(WebPage, ANewPageReplacesTheOpenOne) {
    page->LoadUrl("http://pages.example/one");
    // No step in between: the second page is asked for in the same frame as the first.
    page->LoadUrl("http://pages.example/two");
    app->step();
    ASSERT_EQ(views().size(), 2u);
    EXPECT_FALSE(views()[0]->open);
    EXPECT_TRUE(views()[1]->open);
    page->closeWebView();
    app->step();
    EXPECT_FALSE(views()[1]->open);
}

TEST_F(WebPage, AnAssetPageIsCopiedWithItsCompanionsThenOpened) {
    writeAsset("tambola/how to.jpg", "jpeg bytes");
    writeAsset("tambola/how to.js", "script");
    writeAsset("tambola/how to.html", "<html></html>");
    page->LoadUrl("tambola/how to.html");
    ASSERT_TRUE(settle());
    const fs::path copied = shell->data.path() / "tambola";
    for (const char* name : {"how to.jpg", "how to.js", "how to.html"})
        EXPECT_TRUE(fs::exists(copied / name)) << name;
    // Only the address is escaped. The copied file keeps the space in its name, as the loop above
    // checks.
    EXPECT_THAT(views()[0]->loaded,
                ElementsAre("file://" + engine::joinPath(shell->data.path().string(),
                                                         "tambola/how%20to.html")));
}

TEST_F(WebPage, PackagedAssetsAreFetchedPictureFirstPageLast) {
    shelltest::LoopbackServer server;
    // Each file's body is its own path, so the copied text tells which file was fetched.
    for (const char* name : {"/apk/help.jpg", "/apk/help.js", "/apk/help.html"})
        server.serve(name, name, "text/plain");
    useAssetsAt(server.url("/apk"));
    page->LoadUrl("help.html");
    ASSERT_TRUE(settle());
    // The page comes last, so its picture and script have already been requested when it opens.
    EXPECT_THAT(server.requestOrder(),
                ElementsAre("/apk/help.jpg", "/apk/help.js", "/apk/help.html"));
    ASSERT_EQ(views().size(), 1u);
    ASSERT_EQ(views()[0]->loaded.size(), 1u);
    EXPECT_EQ(engine::readFile(engine::joinPath(shell->data.path().string(), "help.html")).value(),
              "/apk/help.html");
}

TEST_F(WebPage, AMissingCompanionStillOpensButAMissingPageDoesNot) {
    // No .jpg or .js is written beside it.
    writeAsset("rules.html", "<html></html>");
    page->LoadUrl("rules.html");
    ASSERT_TRUE(settle());
    EXPECT_EQ(views()[0]->loaded.size(), 1u);

    page->LoadUrl("absent.html");
    ASSERT_TRUE(settle());
    // A second view was created, but it was given no address and the page did not keep it.
    EXPECT_TRUE(views()[1]->loaded.empty());
    EXPECT_FALSE(page->hasWebView());
}

TEST_F(WebPage, AnAssetNameCannotReachOutsideTheFolders) {
    // One name climbs out with .. and the other is absolute. Both end in .html, so the extension
    // is not the reason for the refusal.
    for (const char* name : {"../secret.html", "/etc/passwd.html"}) {
        page->LoadUrl(name);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(page->hasWebView()) << name;
    }
    EXPECT_TRUE(app->log().contains("asset page refused"));
}

TEST_F(WebPage, EachKindIsItsOwnSingleton) {
    auto& tambolaPage = app->createObject("tambolaWeb").addComponent<tambola_webviewUI>();
    // Creating the tambola page after the plain one must not take over the plain one's Inst.
    EXPECT_EQ(WebViewUI::Inst.get(), page);
    EXPECT_EQ(tambola_webviewUI::Inst.get(), &tambolaPage);
}

}  // namespace
}  // namespace shell
