/*
 * Drives the picture loader against a loopback server and checks what reaches the image, the
 * spinner, the loaded flag and the cache folder. The fixture serves two good pictures with
 * different red values, 200 and 90, and two bad answers, so a test can tell which picture is shown
 * by its first byte. A test asks for a load, steps the app until the HTTP client has no open call,
 * then compares. Checks made without stepping in between prove that the loader acted inside the
 * call itself.
 */
#include "shell/pictures/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/picture/picture.h"
#include "tests/shell/fixture.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

class ImageLoading : public testing::Test {
protected:
    shelltest::ShellApp shell;
    // Bound from shell, so shell has to stay declared above it, and scope below it in turn needs
    // app.
    engine::App& app = *shell.app;
    engine::App::Scope scope{app};
    shelltest::LoopbackServer server;
    IMGLoader* loader = nullptr;
    engine::RawImage* image = nullptr;
    engine::GameObject* spinner = nullptr;

    void SetUp() override {
        shelltest::buildLaunchManager(app);
        engine::GameObject& canvas = engine::createCanvas(app);
        engine::GameObject& picture = engine::createWidget(app, "picture", &canvas.transform());
        image = &picture.addComponent<engine::RawImage>();
        spinner = &engine::createWidget(app, "spinner", &picture.transform());
        // Starts hidden, so a spinner seen active after a load was switched on by the loader.
        spinner->setActive(false);
        loader = &picture.addComponent<IMGLoader>();
        loader->icon = image;
        loader->_rectLoader = spinner;
        server.serve("/pics/a b.png", shelltest::pngBytes(2, 2, 200));
        server.serve("/pics/other.png", shelltest::pngBytes(3, 3, 90));
        // Two kinds of failure: a body that arrives but is not a picture, and a 404 with an empty
        // body.
        server.serve("/pics/page.png", "<html>not a picture</html>", "text/html");
        server.serve("/pics/gone.png", "", "text/plain", 404);
        app.step();
    }

    bool finishLoads() {
        // Also true for a load that opened no call, so callers still check the outcome.
        return shelltest::stepUntil(app,
                                    [&] { return engine::net::httpClient(app).openCalls() == 0; });
    }
    // -1 lies outside the byte range, which keeps a missing texture apart from a black one.
    int shownRed() const { return image->texture ? image->texture->rgba.at(0) : -1; }
    fs::path cacheFile(const std::string& name) const {
        return fs::path(app.config().persistentDataFolder) / "TambolaRes" / name;
    }
    // The address as a JSON text escapes it, before and after the host.
    std::string escaped(const std::string& path) const {
        std::string url = server.url(path);
        std::string out;
        for (char c : url) out += c == '/' ? std::string("\\/") : std::string(1, c);
        return out;
    }
};

TEST_F(ImageLoading, EscapedAndSpacedAddressesLoadTheSamePicture) {
    for (const std::string& address : {server.url("/pics/a b.png"), escaped("/pics/a b.png")}) {
        // Without the reset the second round could pass on the texture left by the first.
        image->texture.reset();
        loader->LoadBannerIMG(address);
        EXPECT_TRUE(spinner->activeSelf()) << "the spinner shows while loading";
        ASSERT_TRUE(finishLoads());
        EXPECT_FALSE(spinner->activeSelf());
        EXPECT_EQ(shownRed(), 200) << address;
        EXPECT_TRUE(loader->isLoaded);
    }
    // One request for each round: both spellings reach the same path, and a banner load does not
    // reuse the earlier download.
    EXPECT_EQ(server.requests("/pics/a b.png"), 2);
}

TEST_F(ImageLoading, AFailedDownloadKeepsTheOldPicture) {
    loader->LoadProfileIMG(server.url("/pics/other.png"));
    ASSERT_TRUE(finishLoads());
    for (const char* path : {"/pics/gone.png", "/pics/page.png"}) {
        loader->LoadProfileIMG(server.url(path));
        ASSERT_TRUE(finishLoads());
        // A loader that cleared the image on failure would give -1 here.
        EXPECT_EQ(shownRed(), 90) << path;
    }
}

TEST_F(ImageLoading, ANameThatIsNoAddressShowsTheBotAvatar) {
    auto avatar = std::make_shared<engine::Texture>();
    avatar->name = "avatar_05";
    game_utility::Inst->robo_pic = {engine::Sprite{avatar, {}, .5f, .5f, "avatar_05"}};
    // Switched on by hand, so the check below shows that the avatar path hides it although nothing
    // is downloaded.
    spinner->setActive(true);
    loader->LoadProfileIMG("avatar_05");
    EXPECT_EQ(image->texture, avatar);
    EXPECT_TRUE(loader->isLoaded);
    EXPECT_FALSE(spinner->activeSelf());

    loader->LoadBannerIMG("no-address");
    EXPECT_EQ(image->texture, avatar) << "a banner without an address keeps the picture";
}

TEST_F(ImageLoading, TheCacheAnswersASecondLoadWithoutARequest) {
    loader->LoadBufferImage("background_image_en17.png", server.url("/pics/a b.png"));
    ASSERT_TRUE(finishLoads());
    EXPECT_TRUE(fs::exists(cacheFile("background_image_en17.png")));

    image->texture.reset();
    // Same cache name, other address: red 200 means the file answered, 90 would mean a new
    // download.
    loader->LoadBufferImage("background_image_en17.png", server.url("/pics/other.png"));
    EXPECT_EQ(shownRed(), 200) << "shown at once, from the file";
    EXPECT_EQ(engine::net::httpClient(app).openCalls(), 0u);
    EXPECT_EQ(server.requests("/pics/other.png"), 0);
}

TEST_F(ImageLoading, OnlyPicturesEnterTheCache) {
    loader->LoadBufferImage("thumb_v1.png", server.url("/pics/page.png"));
    ASSERT_TRUE(finishLoads());
    EXPECT_FALSE(fs::exists(cacheFile("thumb_v1.png")));
    EXPECT_FALSE(loader->isLoaded);

    // A damaged cache file is fetched again and replaced.
    std::ofstream(cacheFile("thumb_v2.png")) << "garbage";
    loader->LoadBufferImage("thumb_v2.png", server.url("/pics/other.png"));
    ASSERT_TRUE(finishLoads());
    EXPECT_EQ(shownRed(), 90);
    // Decoding the file says more than its existence, since a damaged file would exist as well.
    EXPECT_TRUE(engine::picture::load(cacheFile("thumb_v2.png").string()).ok());
}

TEST_F(ImageLoading, ACacheNameCannotLeaveTheCacheFolder) {
    // From TambolaRes this name resolves to the persistent folder itself, which is where the check
    // below looks.
    loader->LoadBufferImage("../escaped.png", server.url("/pics/other.png"));
    ASSERT_TRUE(finishLoads());
    EXPECT_EQ(shownRed(), 90) << "still shown, only not cached";
    EXPECT_FALSE(fs::exists(fs::path(app.config().persistentDataFolder) / "escaped.png"));
    EXPECT_TRUE(app.log().contains("cache name refused"));
}

TEST_F(ImageLoading, DisablingMidDownloadStopsIt) {
    server.hold();
    loader->LoadBannerIMG(server.url("/pics/a b.png"));
    // Waits until the server has counted the request, so the loader is disabled with a download
    // under way and not before it began.
    ASSERT_TRUE(shelltest::stepUntil(app, [&] { return server.requests("/pics/a b.png") == 1; }));
    loader->setEnabled(false);
    server.release();
    // Keeps the app running after the release, so an answer that still got through would show up
    // in the checks below.
    app.runFor(0.5);
    EXPECT_EQ(engine::net::httpClient(app).openCalls(), 0u) << "the request was cancelled";
    EXPECT_TRUE(spinner->activeSelf()) << "the spinner stays as it was";
    EXPECT_EQ(image->texture, nullptr);
    EXPECT_FALSE(loader->isLoaded);

    loader->LoadBannerIMG(server.url("/pics/a b.png"));
    EXPECT_EQ(engine::net::httpClient(app).openCalls(), 0u) << "a disabled loader ignores calls";
}

}  // namespace
}  // namespace shell
