// The desktop window over a running App: drawing the UI and the world, mouse, fingers and
// keys into the engine, and the platform stand-ins. SDL's offscreen driver needs no X server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/media/media.h"
#include "engine/picture/picture.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "frontend/page_text.h"
#include "reference_text.h"
#include "shell/devhost/dev_host.h"

namespace {

using engine::Vec2;

// Signed ints rather than bytes, so that tests can scale and subtract channels without wrapping
// and -1 can stand for no pixel.
struct Pixel {
    int r, g, b;
};

// Takes window pixels with y down, not screen coordinates; pass those through screenToWindow
// first. A point outside records a failure and returns -1 in each channel, so the test goes on
// without reading past the buffer.
Pixel pixelAt(const engine::Texture& shot, engine::Vec2 window) {
    const int x = static_cast<int>(window.x), y = static_cast<int>(window.y);
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is outside the window";
        return {-1, -1, -1};
    }
    // Rows follow each other without padding, four bytes a pixel: in a 540-wide shot (270, 480)
    // starts at byte (480 * 540 + 270) * 4. The cast makes the product a size_t before it can grow
    // large.
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    return {p[0], p[1], p[2]};
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before the window is opened, as SDL reads it when its video starts. The 1
        // overrides a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::AppConfig config;
        config.persistentDataFolder = testing::TempDir() + "/frontend-desktop";
        app = std::make_unique<engine::App>(config);
        scope = std::make_unique<engine::App::Scope>(*app);
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(*app, window, error);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use desktop
        // without checking it.
        ASSERT_NE(desktop, nullptr) << error;
    }

    // Asks for the capture first and then steps, because it is that step's drawing that fills the
    // texture. The callback writes to a local, so it must run within the step. Each call also
    // moves the app on by one frame, which matters where a test counts time.
    engine::Texture frame() {
        engine::Texture shot;
        desktop->captureNextFrame([&](const engine::Texture& pixels) { shot = pixels; });
        step();
        return shot;
    }

    // Events are polled before the app steps, so whatever a test has pushed reaches the engine in
    // the very next frame.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            desktop->pollEvents();
            app->step();
        }
    }

    // Takes a point in screen coordinates, y up, as the engine uses them, and turns it into the
    // window pixels, y down, that SDL reports. SDL_PushEvent copies the event, so a local one is
    // enough.
    void pushMouse(Uint32 type, Vec2 screen) {
        const Vec2 window = desktop->screenToWindow(screen);
        SDL_Event event{};
        event.type = type;
        // SDL_Event is a union: motion and button lay out their fields differently, so only the
        // member that belongs to the type may be filled in.
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = static_cast<int>(window.x);
            event.motion.y = static_cast<int>(window.y);
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<int>(window.x);
            event.button.y = static_cast<int>(window.y);
        }
        SDL_PushEvent(&event);
    }

    // Both events fall into the first frame's poll. The frames after it give the click time to
    // pass through the UI to its handler.
    void click(Vec2 screen) {
        pushMouse(SDL_MOUSEBUTTONDOWN, screen);
        pushMouse(SDL_MOUSEBUTTONUP, screen);
        step(3);
    }

    // A screen-centred button 600 x 200 with a label, on a canvas.
    engine::Button& addButton(std::string* clicked, engine::Color color) {
        engine::GameObject& canvas = engine::createCanvas(*app);
        engine::GameObject& object = engine::createWidget(*app, "Play", &canvas.transform());
        object.getComponent<engine::RectTransform>()->sizeDelta = {600, 200};
        object.addComponent<engine::Image>().color = color;
        auto& button = object.addComponent<engine::Button>();
        // The handler keeps the raw pointer, so the string must outlive the last click a test
        // makes.
        button.sendOnClick([clicked](const std::string& value) { *clicked = value; }, "play");
        engine::GameObject& label = engine::createWidget(*app, "Label", &object.transform());
        // The label covers the whole button, so a click on the button is also a click on its child
        // and has to find the Button on the parent object.
        label.getComponent<engine::RectTransform>()->stretch();
        auto& text = label.addComponent<engine::Text>();
        text.text = "Play With Friends";
        text.fontSize = 60;
        return button;
    }

    // Members are destroyed in reverse order: the desktop first, then the scope, then the app that
    // both refer to. Keep the app declared first.
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::App::Scope> scope;
    std::unique_ptr<frontend::Desktop> desktop;
    // The middle of the 1080 x 1920 screen, which the 540 x 960 window shows at half size.
    const Vec2 centre{540, 960};
};

TEST_F(DesktopTest, DrawsWidgetsAndAClickReachesTheButtonsHandler) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(200, 30, 30));
    const engine::Texture shot = frame();
    ASSERT_EQ(shot.width, 540);
    // The button's colour at its edge, the label's white ink near its middle, the empty canvas
    // outside.
    const Pixel edge = pixelAt(shot, desktop->screenToWindow({260, 960}));
    // The button spans 240 to 840 across, so x = 260 lies just inside its left end, away from the
    // letters. Plain colour has to come through the drawing exactly.
    EXPECT_EQ(edge.r, 200);
    EXPECT_EQ(edge.g, 30);
    // Samples the row through the label's middle at every second screen pixel. The button's own
    // green is 30, so a value above 200 can only come from the white letters.
    int ink = 0;
    for (int x = 300; x < 780; x += 2) {
        if (pixelAt(shot, desktop->screenToWindow({static_cast<float>(x), 960})).g > 200) ++ink;
    }
    EXPECT_GT(ink, 10);
    EXPECT_LT(pixelAt(shot, desktop->screenToWindow({100, 100})).r, 40);

    // On the button but off its centre, so the hit test has to use the rectangle and the y flip
    // between window and screen.
    click({300, 1000});
    EXPECT_EQ(clicked, "play");
    clicked.clear();
    click({100, 100});  // beside the button
    EXPECT_EQ(clicked, "");
}

TEST_F(DesktopTest, HindiTextIsShapedOnScreen) {
    // Conjuncts throughout: shaped, the line is a quarter narrower than letter by letter.
    const std::string hindi = "प्रतीक्षा द्वारा श्री";
    engine::GameObject& canvas = engine::createCanvas(*app);
    engine::GameObject& object = engine::createWidget(*app, "Label", &canvas.transform());
    object.getComponent<engine::RectTransform>()->sizeDelta = {1000, 300};
    auto& text = object.addComponent<engine::Text>();
    text.text = hindi;
    text.fontSize = 80;  // 40 window pixels in the half-size window
    const engine::Texture shot = frame();
    // Starts inverted, so a frame without ink gives a large negative width and fails the
    // comparison instead of passing by chance.
    int first = shot.width, last = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (pixelAt(shot, {static_cast<float>(x), static_cast<float>(y)}).r > 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    const int ink = last - first + 1;
    // The reference is measured at 40, the size the glyphs have in the window, since ink is
    // counted in window pixels.
    const int shaped = lohitWidth(hindi, 40, true);
    EXPECT_NEAR(ink, shaped, 4);
    // The first check alone would also pass if shaping changed the width only slightly. This one
    // demands a line at least 20 pixels narrower than the unshaped letters.
    EXPECT_LT(ink, lohitWidth(hindi, 40, false) - 20);
}

// The bounds of bright ink in a window rectangle; empty (x1 < x0) when there is none.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
// Scans from the first corner up to but not including the second. Red alone decides what is
// bright, which suits white text on the dark canvas.
Ink inkIn(const engine::Texture& shot, int fromX, int fromY, int toX, int toY) {
    Ink ink;
    for (int y = fromY; y < toY; ++y) {
        for (int x = fromX; x < toX; ++x) {
            if (pixelAt(shot, {static_cast<float>(x), static_cast<float>(y)}).r < 128) continue;
            // The new value is built from the old bounds before it is assigned, so the fields
            // can't disturb one another.
            ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x),
                   std::max(ink.y1, y), ink.count + 1};
        }
    }
    return ink;
}

TEST_F(DesktopTest, TextFollowsItsAlignmentStyleSpacingAndSmallestFit) {
    engine::GameObject& canvas = engine::createCanvas(*app);
    engine::GameObject& object = engine::createWidget(*app, "Label", &canvas.transform());
    object.getComponent<engine::RectTransform>()->sizeDelta = {1000, 600};  // 500 x 300 pixels
    auto& text = object.addComponent<engine::Text>();
    text.text = "Hit";
    text.fontSize = 60;
    // The rectangle is the label's box in the window: 500 x 300 around (270, 480). Each call draws
    // a new frame, so it sees the property changed just before it.
    auto ink = [&] { return inkIn(frame(), 20, 330, 520, 630); };
    const Ink centred = ink();
    EXPECT_NEAR((centred.x0 + centred.x1) / 2, 270, 4);
    EXPECT_NEAR((centred.y0 + centred.y1) / 2, 480, 6);
    text.alignment = engine::TextAnchor::LowerRight;
    const Ink corner = ink();
    // The box ends at 520 and 630. The letters must come within 10 pixels of its right side and 20
    // of its bottom, which leaves room for side bearings and the line's descent.
    EXPECT_GT(corner.x1, 510);
    EXPECT_GT(corner.y1, 610);
    text.alignment = engine::TextAnchor::UpperLeft;
    const Ink upperLeft = ink();
    EXPECT_LT(upperLeft.x0, 30);
    EXPECT_LT(upperLeft.y0, 345);

    text.fontStyle = engine::FontStyle::Bold;
    // Moving the text doesn't change how many pixels it covers, so the centred text's count serves
    // as the regular weight.
    EXPECT_GT(ink().count, centred.count * 1.2);
    text.fontStyle = engine::FontStyle::Normal;
    text.text = "Hit\nHit";
    // Height of two lines from the first line's top to the second one's bottom. The text stays at
    // the upper left, so extra spacing can only push the bottom down.
    const int single = ink().y1 - upperLeft.y0;
    text.lineSpacing = 2;
    EXPECT_GT(ink().y1 - upperLeft.y0, single + 25);  // a line is about 35 pixels high

    // Best fit in a narrow box: the smallest size allowed wins over fitting.
    text.lineSpacing = 1;
    text.text = "A sentence far too long for its box";
    text.resizeTextForBestFit = true;
    text.resizeTextMaxSize = 60;
    object.getComponent<engine::RectTransform>()->sizeDelta = {400, 100};
    // Without a minimum set by the test, the sentence shrinks until it fits the box of 200 x 50
    // window pixels.
    const Ink fitted = ink();
    // At 50 the text can no longer shrink to fit, so its ink must come out taller than the fitted
    // one.
    text.resizeTextMinSize = 50;
    const Ink clamped = ink();
    EXPECT_GT(clamped.y1 - clamped.y0, fitted.y1 - fitted.y0);
}

TEST_F(DesktopTest, ImagesFillRadiallyAndKeepSlicedCorners) {
    engine::GameObject& canvas = engine::createCanvas(*app);
    engine::GameObject& object = engine::createWidget(*app, "Timer", &canvas.transform());
    object.getComponent<engine::RectTransform>()->sizeDelta = {400, 400};  // 200 pixels
    auto& image = object.addComponent<engine::Image>();
    image.fillMethod = engine::FillMethod::Radial360;
    image.fillOrigin = engine::kOrigin360Top;
    image.fillAmount = 0.25f;  // the clock's first quarter: the upper right
    engine::Texture shot = frame();
    // The image spans 170 to 370 across and 380 to 580 down, with its centre at (270, 480). The
    // three points sit in the upper right, upper left and lower right quarters, and only the first
    // is filled.
    EXPECT_GT(pixelAt(shot, {320, 430}).r, 200);
    EXPECT_LT(pixelAt(shot, {220, 430}).r, 60);
    EXPECT_LT(pixelAt(shot, {320, 530}).r, 60);
    // The same quarter turn from the top, now the other way, fills the upper left instead.
    image.fillClockwise = false;
    shot = frame();
    EXPECT_LT(pixelAt(shot, {320, 430}).r, 60);
    EXPECT_GT(pixelAt(shot, {220, 430}).r, 200);

    // A 120-pixel picture with a 40-pixel red frame round a blue middle, sliced over a wide
    // widget: the frame keeps its width (20 window pixels) instead of stretching.
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = 120;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            // A pixel belongs to the frame when it is within 40 of any side, which leaves a blue
            // square from 40 to 79 both ways.
            const bool frameArea = x < 40 || y < 40 || x >= 80 || y >= 80;
            texture->rgba.insert(texture->rgba.end(),
                                 {static_cast<std::uint8_t>(frameArea ? 255 : 0), 0,
                                  static_cast<std::uint8_t>(frameArea ? 0 : 255), 255});
        }
    }
    image.fillAmount = 1;
    image.sprite = {texture, {0, 0, 120, 120}, 0.5f, 0.5f, "frame"};
    object.getComponent<engine::RectTransform>()->sizeDelta = {960, 400};
    // The image's left side in the window: 960 wide is 480 window pixels, half of them to the left
    // of 270.
    const float left = 270 - 240;
    // Without borders the picture is stretched whole. Its red third then covers 160 of the 480
    // pixels, so a point 30 in is still red.
    EXPECT_GT(pixelAt(frame(), {left + 30, 480}).r, 200) << "stretched whole, not sliced";
    // In the picture's pixels, where the frame is 40 wide. On screen it is then 40 wide too, 20 in
    // the window, so 10 in is red and 30 in is already blue.
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom = 40;
    shot = frame();
    EXPECT_GT(pixelAt(shot, {left + 10, 480}).r, 200);
    EXPECT_GT(pixelAt(shot, {left + 30, 480}).b, 200);
    EXPECT_GT(pixelAt(shot, {270, 390}).r, 200);  // the top edge, 20 pixels high
    // 40 pixels below the top side at 380. Stretched whole, the red would reach down to about 446,
    // so blue here shows the slicing works vertically as well.
    EXPECT_GT(pixelAt(shot, {270, 420}).b, 200);
}

TEST_F(DesktopTest, ButtonsShowDisabledPressedAndScaledStates) {
    std::string clicked;
    engine::Button& button = addButton(&clicked, engine::Color::fromBytes(0, 200, 0));
    const Vec2 edge = desktop->screenToWindow({260, 960});
    const int normal = pixelAt(frame(), edge).g;
    button.interactable = false;
    // Each frame() draws the state set just before it, so the same edge pixel can be compared from
    // one state to the next.
    const int disabled = pixelAt(frame(), edge).g;
    EXPECT_LT(disabled, normal * 0.6);  // greyed and half transparent over the dark canvas
    click({300, 1000});
    EXPECT_EQ(clicked, "");
    button.interactable = true;
    // Only the press is pushed, so the button stays held across the following frames until the
    // release below.
    pushMouse(SDL_MOUSEBUTTONDOWN, {300, 1000});
    step();
    EXPECT_LT(pixelAt(frame(), edge).g, normal);  // held down: darker
    pushMouse(SDL_MOUSEBUTTONUP, {300, 1000});
    // Lets the release through before the scale changes, so the pressed shade doesn't carry over
    // into the next checks.
    step(2);
    // A popup scaled to half: the edge pixel now shows the canvas.
    button.transform().setLocalScale({0.5f, 0.5f, 1});
    EXPECT_LT(pixelAt(frame(), edge).g, 60);
    // At half size the button spans 390 to 690 by 910 to 1010. The old edge point at 260 is now
    // outside, and this one is on its top edge, above the letters.
    EXPECT_GT(pixelAt(frame(), desktop->screenToWindow({560, 1010})).g, 150);
}

TEST_F(DesktopTest, FingersKeysAndTextReachTheEngine) {
    engine::Input& input = engine::input(*app);
    // SDL gives finger positions as fractions of the window with y down, so 0.25, 0.75 is a
    // quarter across and a quarter up from the bottom: (270, 480) on the 1080 x 1920 screen.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 7;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    };
    finger(SDL_FINGERDOWN, 1001, 0.25f, 0.75f);
    finger(SDL_FINGERDOWN, 1002, 0.5f, 0.5f);
    step();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);  // small ids, lowest free first
    EXPECT_EQ(input.getTouch(1).fingerId, 1);
    EXPECT_EQ(input.getTouch(0).position, Vec2(270, 480));  // y up from the bottom
    EXPECT_EQ(input.getTouch(0).phase, engine::TouchPhase::Began);
    finger(SDL_FINGERMOTION, 1001, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 1002, 0.5f, 0.5f);
    step();
    EXPECT_EQ(input.getTouch(0).phase, engine::TouchPhase::Moved);
    // From 0.75 to 0.5 of the height is a quarter of 1920, upwards: 480.
    EXPECT_EQ(input.getTouch(0).deltaPosition, Vec2(0, 480));
    // A lifted finger stays listed with phase Ended for one frame, so code that looks once a frame
    // can't miss it.
    EXPECT_EQ(input.getTouch(1).phase, engine::TouchPhase::Ended);
    // Pressed a frame after the other finger's end was reported. The first finger still holds id
    // 0, so the lowest free one is 1 again.
    finger(SDL_FINGERDOWN, 1003, 0.9f, 0.9f);  // takes the freed id
    step();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(1).fingerId, 1);

    // The left button is a finger too, so touch code sees a mouse swipe.
    finger(SDL_FINGERUP, 1001, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 1003, 0.9f, 0.9f);
    // The second frame clears the ended touches, so that the mouse's touch is the only one counted
    // below.
    step(2);
    pushMouse(SDL_MOUSEBUTTONDOWN, {100, 200});
    step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    pushMouse(SDL_MOUSEMOTION, {100, 900});
    step();
    EXPECT_EQ(input.getTouch(0).phase, engine::TouchPhase::Moved);
    // SDL's mouse positions are whole window pixels, each two screen pixels high, so the value can
    // be off by rounding.
    EXPECT_NEAR(input.mousePosition().y, 900, 2);

    auto key = [&](Uint32 type, SDL_Scancode code) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
    };
    key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK);  // the window's back key is the phone's
    step();
    EXPECT_TRUE(input.getKeyDown(engine::Key::Escape));
    key(SDL_KEYUP, SDL_SCANCODE_AC_BACK);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // SDL's text field is a small fixed buffer of UTF-8. This string needs 8 bytes with its
    // terminator: three for each Devanagari digit and one for the 3.
    std::strcpy(typed.text.text, "१२3");
    SDL_PushEvent(&typed);
    step();
    // The key's release and the typed text were pushed together, so one frame has to deliver both.
    EXPECT_TRUE(input.getKeyUp(engine::Key::Escape));
    EXPECT_EQ(input.inputString(), "१२3");
}

TEST_F(DesktopTest, ToastsShowForTheirDurationAndSharingCopiesTheText) {
    engine::Platform& platform = engine::platform(*app);
    platform.toast().show("Questions are loading..", 2);
    step();
    EXPECT_EQ(desktop->currentToast(), "Questions are loading..");
    // Once faded in, drawn at the bottom, below the screens' last row of buttons: light ink on
    // a dark pill ending at 96.5 % of the height.
    app->runFor(0.3);
    const engine::Texture shot = frame();
    int bright = 0;
    // Samples the band just above the pill's lower end, which is at 0.965 * 960 = 926. Bright
    // pixels there are the toast's letters.
    for (int y = 880; y < 926; ++y) {
        for (int x = 100; x < 440; x += 3)
            bright += pixelAt(shot, {static_cast<float>(x), static_cast<float>(y)}).r > 200;
    }
    EXPECT_GT(bright, 20);
    // A little over 1.8 s of the 2 s have passed after this, so the text must still be up. The
    // next 0.3 s go past the end.
    app->runFor(1.5);
    EXPECT_EQ(desktop->currentToast(), "Questions are loading..");
    app->runFor(0.3);
    EXPECT_EQ(desktop->currentToast(), "");

    platform.shareSheet().share("Zandor", "Hey! I invite you to play the Zandor");
    step();
    // SDL hands out a copy that the caller has to release with SDL_free.
    char* copied = SDL_GetClipboardText();
    // Only the second argument, the text itself, lands on the clipboard. The confirmation is a
    // toast of its own.
    EXPECT_STREQ(copied, "Hey! I invite you to play the Zandor");
    SDL_free(copied);
    EXPECT_EQ(desktop->currentToast(), "Share text copied to the clipboard");
}

TEST_F(DesktopTest, AnOpenWebViewCoversTheSceneAndReportsItsLoads) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(200, 30, 30));
    std::vector<std::string> events;
    // The handle owns the view: the page stays open as long as it is held and closes when it is
    // reset below.
    auto view = engine::platform(*app).webViews().create();
    engine::WebViewCallbacks callbacks;
    callbacks.onStarted = [&](const std::string& url) { events.push_back("started " + url); };
    callbacks.onLoaded = [&](const std::string& url) { events.push_back("loaded " + url); };
    view->init(callbacks, false);
    view->setMargins(0, 0, 0, 120);
    view->setVisible(true);
    view->loadUrl("https://example.org/how-to-play.html");
    step();
    // One step has to report both events, the start before the load.
    EXPECT_EQ(events, (std::vector<std::string>{"started https://example.org/how-to-play.html",
                                                "loaded https://example.org/how-to-play.html"}));
    // The page is drawn over the button and takes its clicks; the strip below stays the scene's.
    const engine::Texture shot = frame();
    // The button's green is 30, so a value above 200 here can only be the light page drawn over
    // it.
    EXPECT_GT(pixelAt(shot, desktop->screenToWindow({260, 960})).g, 200);
    click({300, 1000});
    EXPECT_EQ(clicked, "");
    // With the view gone the same click has to reach the button again, which shows the page had
    // only covered the scene and not disabled it.
    view.reset();
    step();
    click({300, 1000});
    EXPECT_EQ(clicked, "play");
}

TEST_F(DesktopTest, MeshRenderersDrawInTheirColoursWithDepthAndBlending) {
    engine::GameObject& eye = app->createObject("Camera");
    eye.setTag(engine::Camera::kMainCameraTag);
    eye.addComponent<engine::Camera>();
    eye.transform().setPosition({0, 1, -10});
    // The trailing auto& matters: without it the lambda would return a copy, and the tests would
    // change that instead of the renderer in the scene.
    auto mesh = [&](const char* name, engine::MeshShape shape, engine::Color color) -> auto& {
        auto& renderer = app->createObject(name).addComponent<engine::MeshRenderer>();
        renderer.shape = shape;
        renderer.color = color;
        return renderer;
    };
    mesh("Ground", engine::MeshShape::Plane, engine::Color::fromBytes(60, 170, 60))
        .transform()
        .setLocalScale({200, 1, 200});
    auto& ball = mesh("Ball", engine::MeshShape::Sphere, engine::Color::fromBytes(220, 30, 30));
    ball.transform().setPosition({0, 1, 0});
    engine::Texture shot = frame();
    const Pixel sky = pixelAt(shot, {270, 20});
    EXPECT_GT(sky.b, sky.r);  // the sky above
    const Pixel grass = pixelAt(shot, {270, 940});
    // Lighting changes the brightness, so the test compares channels: 170 to 60 is nearly three to
    // one, and two to one leaves a margin.
    EXPECT_GT(grass.g, 2 * grass.r);  // the ground's own green below
    const Pixel red = pixelAt(shot, {270, 480});
    EXPECT_GT(red.r, 3 * red.g);  // the ball in the middle, lit
    EXPECT_GT(red.r, 120);

    // A blue wall nearer the camera hides the ball; made half transparent it lets it through.
    auto& wall = mesh("Wall", engine::MeshShape::Box, engine::Color::fromBytes(30, 30, 220));
    wall.transform().setLocalScale({4, 4, 0.2f});
    // Between the camera at z = -10 and the ball at 0. The wall is also created last, so the shot
    // after the ball's move below is the one where depth and not order brings the ball close.
    wall.transform().setPosition({0, 1, -3});
    const Pixel hidden = pixelAt(frame(), {270, 480});
    EXPECT_GT(hidden.b, 3 * hidden.r);
    wall.color.a = 0.5f;
    const Pixel through = pixelAt(frame(), {270, 480});
    // Blending at half opacity must give the mean of the pixel with the ball alone and the pixel
    // with the solid wall, so the ball has to be drawn behind the wall first.
    EXPECT_NEAR(through.r, (red.r + hidden.r) / 2, 12);
    EXPECT_NEAR(through.b, (red.b + hidden.b) / 2, 12);
    wall.setEnabled(false);
    // Four units from the camera instead of ten, the ball reaches a pixel 80 above the middle.
    ball.transform().setPosition({0, 1, -6});  // nearer now, and larger
    EXPECT_GT(pixelAt(frame(), {270, 400}).r, 120);
}

// A texture of one colour, or of two halves side by side.
std::shared_ptr<engine::Sprite> spriteOf(engine::Color left, engine::Color right,
                                         engine::Vec2 pivot = {0.5f, 0.5f}) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = 100;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const engine::Color c = x < 50 ? left : right;
            // Channels from 0 to 1 become bytes by truncation, so 1 gives exactly 255 and the
            // tests can compare such colours for equality.
            texture->rgba.insert(
                texture->rgba.end(),
                {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                 static_cast<std::uint8_t>(c.b * 255), static_cast<std::uint8_t>(c.a * 255)});
        }
    }
    // The sprite shares ownership of the texture, so the picture stays valid after this function
    // returns. The pivot is a fraction of the picture, with (0, 0) at its bottom left.
    return std::make_shared<engine::Sprite>(
        engine::Sprite{texture, {0, 0, 100, 100}, pivot.x, pivot.y, "test"});
}

TEST_F(DesktopTest, SpritesDrawThroughAnOrthographicCameraInSortingOrder) {
    engine::GameObject& eye = app->createObject("Camera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.projection = engine::Projection::Orthographic;
    camera.orthographicSize = 5;  // ten units from the bottom to the top: 96 window pixels each
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = engine::Color::fromBytes(10, 20, 30);
    eye.transform().setPosition({0, 0, -10});
    const engine::Color red = engine::Color::fromBytes(255, 0, 0);
    const engine::Color blue = engine::Color::fromBytes(0, 0, 255);
    auto sprite = [&](const char* name, std::shared_ptr<engine::Sprite> picture,
                      engine::Vec3 at) -> auto& {
        auto& renderer = app->createObject(name).addComponent<engine::SpriteRenderer>();
        renderer.sprite = std::move(picture);
        renderer.transform().setPosition(at);
        renderer.transform().setLocalScale({2, 2, 1});  // 100 pixels at 100 per unit: 2 units
        return renderer;
    };
    // Two units wide, this one covers -1 to 1 and the front one 0 to 2, so they overlap from 0 to
    // 1. Both are at the same depth, which leaves the sorting order to decide.
    auto& back = sprite("Back", spriteOf(red, red), {0, 0, 0});
    auto& front = sprite("Front", spriteOf(blue, blue), {1, 0, 0});
    front.sortingOrder = 1;
    // World units to window pixels for a camera over the origin: 960 pixels for 10 units is 96
    // each, with y flipped. The point (-2.5, 4) becomes (30, 96).
    auto at = [](float x, float y) { return engine::Vec2{270 + x * 96, 480 - y * 96}; };
    engine::Texture shot = frame();
    const Pixel background = pixelAt(shot, at(-2.5f, 4));
    EXPECT_EQ(background.r, 10);
    EXPECT_EQ(background.g, 20);
    EXPECT_EQ(background.b, 30);
    EXPECT_EQ(pixelAt(shot, at(-0.5f, 0)).r, 255);
    EXPECT_EQ(pixelAt(shot, at(0.5f, 0)).b, 255);  // the overlap: the higher order on top
    EXPECT_EQ(pixelAt(shot, at(1.8f, 0)).b, 255);
    EXPECT_EQ(pixelAt(shot, at(2.2f, 0)).r, 10);  // past its right edge
    back.sortingOrder = 2;
    EXPECT_EQ(pixelAt(frame(), at(0.5f, 0)).r, 255);

    // Flipped, the picture's halves swap; a see-through half shows what is behind; a pivot at
    // the bottom-left corner puts the picture up and right of its position.
    front.sprite = spriteOf(engine::Color{0, 1, 0, 1}, engine::Color::clear(), {0, 0});
    front.sortingOrder = 3;
    // With the pivot at the corner the picture covers -2 to 0 across and -3 to -1 up. Its green
    // half ends at -1, and the red sprite begins above it, so the clear half shows the background.
    front.transform().setPosition({-2, -3, 0});
    shot = frame();
    EXPECT_EQ(pixelAt(shot, at(-1.5f, -2)).g, 255);
    EXPECT_EQ(pixelAt(shot, at(-0.5f, -2)).r, 10);
    // The picture is mirrored within its own area, not swung round its corner pivot: the green
    // moves to the right half and the sprite still covers -2 to 0.
    front.flipX = true;
    shot = frame();
    EXPECT_EQ(pixelAt(shot, at(-1.5f, -2)).r, 10);
    EXPECT_EQ(pixelAt(shot, at(-0.5f, -2)).g, 255);
    front.transform().setPosition({-1, -1, 0});            // now over the red one's lower left
    EXPECT_EQ(pixelAt(frame(), at(-0.5f, -0.5f)).r, 255);  // its clear half shows the red
}

TEST_F(DesktopTest, LinesTrailsAndParticlesInTheWorld) {
    engine::GameObject& eye = app->createObject("Camera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.projection = engine::Projection::Orthographic;
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = engine::Color::black();
    eye.transform().setPosition({0, 0, -10});
    // Same scale as in the sprite test, though orthographicSize isn't set here. The points rely on
    // its default giving 96 pixels a unit.
    auto at = [](float x, float y) { return engine::Vec2{270 + x * 96, 480 - y * 96}; };
    auto& line = app->createObject("Line").addComponent<engine::LineRenderer>();
    line.color = engine::Color::fromBytes(255, 0, 0);
    line.width = 0.2f;
    line.setPositions({{-3, 0, 0}, {3, 0, 0}});
    engine::Texture shot = frame();
    EXPECT_EQ(pixelAt(shot, at(0, 0)).r, 255);
    EXPECT_EQ(pixelAt(shot, at(0, 0)).g, 0);
    EXPECT_EQ(pixelAt(shot, at(0, 0.3f)).r, 0);  // a fifth of a unit wide
    // Behind a solid card the line is hidden.
    auto& card = app->createObject("Card").addComponent<engine::MeshRenderer>();
    card.shape = engine::MeshShape::Quad;
    // One unit nearer the camera than the line, and covering only the part of it around x = 2, so
    // the line's middle must stay visible.
    card.transform().setPosition({2, 0, -1});
    EXPECT_GT(pixelAt(frame(), at(2, 0)).g, 100);
    EXPECT_EQ(pixelAt(frame(), at(0, 0)).r, 255);
    line.gameObject().setActive(false);
    card.setEnabled(false);

    // A trail behind a moving ball, green and wide at its head, fading to nothing at its tail.
    engine::GameObject& ball = app->createObject("Ball");
    auto& trail = ball.addComponent<engine::TrailRenderer>();
    // Long enough that no point laid in the loop expires, so the fading seen below comes from the
    // place along the trail and not from age.
    trail.time = 10;
    trail.startColor = engine::Color{0, 1, 0, 1};
    trail.endColor = engine::Color{0, 1, 0, 0};
    trail.startWidth = 1;
    trail.endWidth = 0;
    for (int x = -5; x <= 5; ++x) {  // across the screen, which is 5.6 units wide
        ball.transform().setPosition({x * 0.5f, 2, 0});
        // One frame per position, because the trail can only pick up where the ball is when a
        // frame runs.
        step();
    }
    shot = frame();
    // Close to the head the trail is nearly 1 wide, so 0.3 above its centre line is still inside.
    // Halfway along it is 0.5 wide, 0.25 to each side, and 0.4 above is outside.
    const Pixel head = pixelAt(shot, at(2.3f, 2.3f)), middle = pixelAt(shot, at(0, 2));
    EXPECT_GT(head.g, 200);
    EXPECT_GT(middle.g, 60);
    EXPECT_LT(middle.g, head.g - 60);
    EXPECT_EQ(pixelAt(shot, at(0, 2.4f)).g, 0) << "half as wide halfway along";
    EXPECT_LT(pixelAt(shot, at(-2.3f, 2)).g, 40);

    // Particles where the system put them, in its colour, gone when their life ends.
    auto& sparks = app->createObject("Sparks").addComponent<engine::ParticleSystem>();
    sparks.transform().setPosition({-2, -2, 0});
    // Without speed the particle stays at the emitter, so its pixel is known in advance.
    sparks.startSpeed = 0;
    sparks.startSize = 1;
    sparks.startColor = engine::Color{1, 0.8f, 0, 1};
    sparks.emit(1);
    const Pixel spark = pixelAt(frame(), at(-2, -2));
    EXPECT_GT(spark.r, 200);
    EXPECT_GT(spark.g, 150);
    EXPECT_EQ(pixelAt(frame(), at(2, -2)).r, 0);
    // Longer than the particle lives with the lifetime left as it is, so its place must be black
    // again.
    app->runFor(1.1);
    EXPECT_EQ(pixelAt(frame(), at(-2, -2)).r, 0);
}

TEST_F(DesktopTest, TheLauncherTakesThePointerAndKeysUntilAGameIsLaunched) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(200, 30, 30));
    desktop->setLauncherVisible(true);
    click(centre);  // over the scene's button, between two of the launcher's
    EXPECT_EQ(clicked, "");
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    step();
    // The launcher keeps the key for itself: with it open, Escape must not reach the game below as
    // a back press.
    EXPECT_FALSE(engine::input(*app).getKeyDown(engine::Key::Escape));
    EXPECT_TRUE(desktop->launcherVisible());  // nothing launched yet: it stays
    // Launching hides the launcher at once, and from then on the pointer belongs to the scene
    // again.
    desktop->launch("launchCricket", "en");
    EXPECT_FALSE(desktop->launcherVisible());
    click({300, 1000});
    EXPECT_EQ(clicked, "play");
}

TEST(DesktopLauncher, WatchingAnAdvertPaysTheWalletWithoutAModuleCall) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::AppConfig config;
    config.persistentDataFolder = testing::TempDir() + "/frontend-launcher";
    engine::App app(config);
    engine::App::Scope scope(app);
    shell::DevHostOptions options;
    options.rewardCoins = 40;
    auto owned = std::make_unique<shell::DevHost>(app, options);
    // The reference is taken before the pointer is moved into the platform, which then owns the
    // host. The object itself doesn't move, so the reference holds as long as the app keeps that
    // host.
    shell::DevHost& host = *owned;
    engine::platform(app).setHost(std::move(owned));
    frontend::WindowConfig window;
    window.hidden = true;
    window.sound = false;
    window.showLauncher = true;
    std::string error;
    auto desktop = frontend::Desktop::open(app, window, error);
    ASSERT_NE(desktop, nullptr) << error;
    // The advert button sits at the wallet card's right.
    const Vec2 button = desktop->screenToWindow({800, 1540});
    // Both events wait in SDL's queue until the loop below polls them in its first round.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = static_cast<int>(button.x);
        event.button.y = static_cast<int>(button.y);
        SDL_PushEvent(&event);
    }
    for (int i = 0; i < 3; ++i) {
        desktop->pollEvents();
        app.step();
    }
    // The wallet starts at 500 and the advert adds the 40 set in the options.
    EXPECT_EQ(host.wallet(), 540);
    // gtest evaluates the streamed message only on failure, when the list has an entry, so front()
    // is never called on an empty list.
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().method;
    EXPECT_EQ(desktop->currentToast(), "Rewarded advert watched: +40 coins");
}

// The phone's host app stays when the module leaves: the window, the launcher (in the language
// chosen), the wallet and the call log carry over to the module's next run.
TEST(DesktopLauncher, AModuleThatLeavesToTheHostLeavesTheWindowTheLauncherAndTheWallet) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::AppConfig config;
    config.persistentDataFolder = testing::TempDir() + "/frontend-module-runs";
    frontend::WindowConfig window;
    window.hidden = true;
    window.sound = false;
    auto first = std::make_unique<engine::App>(config);
    // Declared outside the block because both have to survive the first app, its platform and its
    // desktop.
    frontend::KeptWindow kept;
    std::unique_ptr<shell::DevHost> carried;
    {
        engine::App::Scope scope(*first);
        auto owned = std::make_unique<shell::DevHost>(*first);
        shell::DevHost& host = *owned;
        engine::platform(*first).setHost(std::move(owned));
        std::string error;
        auto desktop = frontend::Desktop::open(*first, window, error);
        ASSERT_NE(desktop, nullptr) << error;
        desktop->launch("launchQuiz", "hi");
        engine::platform(*first).host().call("orbo_deductCoin", 20, 480);
        engine::platform(*first).host().call("orbo_Appquit");
        EXPECT_TRUE(host.moduleLeft());
        EXPECT_TRUE(first->quitRequested());
        // Taken while the desktop still exists, so that resetting it below doesn't take the window
        // with it.
        kept = desktop->keepWindow();
        EXPECT_EQ(kept.language, "hi");
        auto next = std::make_unique<engine::App>(config);
        // Built from the old host, which belongs to the first app's platform. It therefore has to
        // be made before that app is replaced, and it is tied to the next one from the start.
        carried = std::make_unique<shell::DevHost>(*next, host);
        // The desktop refers to the first app, so it goes before the assignment below destroys
        // that app.
        desktop.reset();
        first = std::move(next);
    }
    engine::App& app = *first;
    engine::App::Scope scope(app);
    shell::DevHost& host = *carried;
    engine::platform(app).setHost(std::move(carried));
    EXPECT_EQ(host.wallet(), 480);
    // Fatal on a mismatch, because the next line indexes the second call.
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[1].method, "orbo_Appquit");
    // The wallet and the call log carry over, but the state of the run doesn't: the new host has
    // neither a module that left nor one that is up.
    EXPECT_FALSE(host.moduleLeft());
    EXPECT_FALSE(host.moduleUp());
    std::string error;
    auto desktop = frontend::Desktop::open(app, window, error, std::move(kept));
    ASSERT_NE(desktop, nullptr) << error;
    // The window settings don't ask for the launcher here, so it shows because the kept window
    // brought it along.
    EXPECT_TRUE(desktop->launcherVisible());
    engine::Texture shot;
    desktop->captureNextFrame([&](const engine::Texture& pixels) { shot = pixels; });
    app.step();
    // The texture starts empty, so a width of 540 shows that the kept window really drew a frame
    // for the new app.
    EXPECT_EQ(shot.width, 540);
}

TEST(DesktopWebPage, TheStandInReadsTheTextOfTheAppsOwnPages) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "page text";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the page is on disk before
    // it is read.
    std::ofstream(folder / "how.html")
        << "<html><head><title>T</title><style>p{}</style></head><body><h1>How to play</h1>"
           "<p>Swipe   to\n bat.</p><script>x()</script><ul><li>One</li><li>दो</li></ul>"
           "</body></html>";
    const std::string url = "file://" + (folder / "how.html").string();
    // The same file with the space in its folder's name written as %20. Both spellings of the
    // address have to lead to the same page.
    const std::string encoded = "file://" + folder.parent_path().string() + "/page%20text/how.html";
    // Title, style and script leave no text, runs of spaces and line breaks shrink to one space,
    // and a blank line separates the blocks, list items included.
    EXPECT_EQ(frontend::pageText(url), "How to play\n\nSwipe to bat.\n\nOne\n\nदो");
    EXPECT_EQ(frontend::pageText(encoded), frontend::pageText(url));
    // An address that isn't a local file gives an empty string, as does a file that doesn't exist.
    EXPECT_EQ(frontend::pageText("https://example.invalid/how.html"), "");
    EXPECT_EQ(frontend::pageText("file://" + (folder / "missing.html").string()), "");
}

// Adds up the movement of the drag events, so a wheel turn can be checked by its total, however
// many frames it is spread over.
struct DragRecorder : engine::Component, engine::DragHandler {
    void onDrag(const engine::PointerEvent& event) override { moved += event.delta; }
    Vec2 moved{0};
};

TEST_F(DesktopTest, TheMouseWheelDragsTheListUnderThePointerWithoutClickingIt) {
    std::string clicked;
    engine::Button& list = addButton(&clicked, engine::Color::fromBytes(30, 60, 200));
    DragRecorder& drags = list.gameObject().addComponent<DragRecorder>();
    step();
    const Vec2 middle = desktop->screenToWindow({540, 960});
    // A wheel turn becomes a drag that takes several frames to play out, so six are run before the
    // total is read.
    auto turn = [&](int notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.mouseX = static_cast<int>(middle.x);
        event.wheel.mouseY = static_cast<int>(middle.y);
        SDL_PushEvent(&event);
        for (int i = 0; i < 6; ++i) step();
    };
    turn(1);
    EXPECT_FLOAT_EQ(drags.moved.y, -160);  // up: the list follows a finger moving down
    turn(-2);
    // A notch is worth 160 pixels. Two the other way add 320 to the -160 so far, because the
    // recorder isn't reset in between.
    EXPECT_FLOAT_EQ(drags.moved.y, 160);
    EXPECT_EQ(clicked, "");
}

TEST_F(DesktopTest, SavesTheWindowAsPng) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(30, 60, 200));
    const auto file = std::filesystem::path(testing::TempDir()) / "frontend-shot.png";
    // Removes a picture left by an earlier run, so that loading it below can't succeed on an old
    // file.
    std::filesystem::remove(file);
    // An empty string means success, so the start value has to be something else to tell a
    // callback that never ran from a good save.
    std::string result = "not called";
    desktop->saveScreenshot(file, [&](std::string error) { result = std::move(error); });
    step();
    EXPECT_EQ(result, "");
    const auto loaded = engine::picture::load(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.texture.width, 540);
    EXPECT_EQ(loaded.texture.height, 960);
    // PNG loses nothing, so the button's blue has to come back as exactly 200.
    EXPECT_EQ(pixelAt(loaded.texture, desktop->screenToWindow({260, 960})).b, 200);
    // A save that fails must still call back, with the reason. The result is empty from the first
    // save, so any text in it now comes from this one.
    desktop->saveScreenshot("/nonexistent-folder/shot.png",
                            [&](std::string error) { result = std::move(error); });
    step();
    EXPECT_NE(result, "");
}

}  // namespace
