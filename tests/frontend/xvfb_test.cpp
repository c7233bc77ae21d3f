// The desktop window on a real (headless) X server: the window maps and a click made through
// the X server reaches a button's handler.
#include <SDL.h>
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
#include "tests/frontend/headless_x.h"

// Last: Xlib defines macros (Status, None, Bool) that would rename engine code.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using frontendtest::HeadlessX;

// Shares one headless X server across the suite: it starts before the first test, is deleted after
// the last, and SetUp fails a test when the server has no display name. The test works through two
// connections to that server. The desktop window polls its events and draws, while a separate Xlib
// connection finds the window, moves the pointer and reads a pixel back. Input shows up in the app
// once pollEvents and app.step have run, so the waits are loops over those two calls with a limit
// on frames.
class OnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HeadlessX(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(server->display().empty()) << "Xvfb did not start"; }
    static HeadlessX* server;
};
HeadlessX* OnXServer::server = nullptr;

TEST_F(OnXServer, AClickThroughTheXServerReachesTheButton) {
    // SDL reads both variables when its video starts, so they are set before the window is opened.
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    engine::AppConfig config;
    config.persistentDataFolder = testing::TempDir() + "/frontend-xvfb";
    engine::App app(config);
    engine::App::Scope scope(app);
    frontend::WindowConfig window;
    window.sound = false;
    std::string error;
    auto desktop = frontend::Desktop::open(app, window, error);
    ASSERT_NE(desktop, nullptr) << error;
    std::string clicked;
    engine::GameObject& canvas = engine::createCanvas(app);
    engine::GameObject& object = engine::createWidget(app, "Play", &canvas.transform());
    object.getComponent<engine::RectTransform>()->sizeDelta = {600, 200};
    object.addComponent<engine::Image>().color = engine::Color::fromBytes(20, 200, 90);
    object.addComponent<engine::Button>().sendOnClick(
        [&](const std::string& value) { clicked = value; }, "playwatch");

    // The deleter closes the connection when a failed ASSERT returns early, and it is not called
    // for a null pointer.
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(server->display().c_str()),
                                                  XCloseDisplay);
    ASSERT_NE(x, nullptr);
    const Window root = DefaultRootWindow(x.get());
    Window shown = 0;
    // The window is searched for among the root's direct children and is recognised by being
    // viewable and 540 pixels wide.
    for (int frame = 0; frame < 2000 && !shown; ++frame) {
        desktop->pollEvents();
        app.step();
        Window rootAgain = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(x.get(), root, &rootAgain, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x.get(), children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width == 540) {
                shown = children[i];
            }
        }
        // Xlib allocates the child list on each query and leaves it to the caller to free; it is
        // null when there are no children.
        if (children) XFree(children);
    }
    ASSERT_NE(shown, 0u) << "the window never mapped";
    int left = 0, top = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the window's corner is translated first.
    XTranslateCoordinates(x.get(), shown, root, 0, 0, &left, &top, &child);
    // The pointer starts in the middle of the screen, over the button: move it off so the
    // button shows its own colour, not its hover shade.
    XTestFakeMotionEvent(x.get(), -1, left + 20, top + 20, CurrentTime);
    XSync(x.get(), False);
    // A pointer 20 pixels below the window's top must read as y of 1800 or more, because the app
    // counts y upwards.
    for (int frame = 0; frame < 2000 && engine::input(app).mousePosition().y < 1800; ++frame) {
        desktop->pollEvents();
        app.step();
    }
    app.step();

    // What the X server shows at the button is the button's colour.
    const engine::Vec2 target = desktop->screenToWindow({700, 1000});
    XImage* image = XGetImage(x.get(), shown, static_cast<int>(target.x),
                              static_cast<int>(target.y), 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The pixel is read as 0xRRGGBB: the button's (20, 200, 90) is 0x14C85A, so shifting by 16
    // gives 20 and by 8 gives 200.
    EXPECT_EQ((pixel >> 16) & 0xFF, 20u);
    EXPECT_EQ((pixel >> 8) & 0xFF, 200u);

    XTestFakeMotionEvent(x.get(), -1, left + static_cast<int>(target.x),
                         top + static_cast<int>(target.y), CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, False, CurrentTime);
    XSync(x.get(), False);
    for (int frame = 0; frame < 2000 && clicked.empty(); ++frame) {
        desktop->pollEvents();
        app.step();
    }
    EXPECT_EQ(clicked, "playwatch");

    const auto file = std::filesystem::path(testing::TempDir()) / "frontend-xvfb.png";
    // Seeded with a text so that an empty result proves the callback ran and reported no error.
    std::string saved = "not called";
    desktop->saveScreenshot(file, [&](std::string result) { saved = std::move(result); });
    app.step();
    EXPECT_EQ(saved, "");
    EXPECT_TRUE(engine::picture::load(file).ok());
}

}  // namespace
