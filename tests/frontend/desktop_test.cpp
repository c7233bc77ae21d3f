// The desktop window over a running App: drawing the UI and the world, mouse, fingers and
// keys into the engine, and the platform stand-ins. SDL's offscreen driver needs no X server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/media/media.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics3d/physics3d.h"
#include "engine/picture/picture.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"
#include "reference_text.h"

namespace {

using engine::Vec2;

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const engine::Texture& shot, engine::Vec2 window) {
    const int x = static_cast<int>(window.x), y = static_cast<int>(window.y);
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    return {p[0], p[1], p[2]};
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        ASSERT_NE(desktop, nullptr) << error;
    }

    engine::Texture frame() {
        engine::Texture shot;
        desktop->captureNextFrame([&](const engine::Texture& pixels) { shot = pixels; });
        step();
        return shot;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            desktop->pollEvents();
            app->step();
        }
    }

    void pushMouse(Uint32 type, Vec2 screen) {
        const Vec2 window = desktop->screenToWindow(screen);
        SDL_Event event{};
        event.type = type;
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
        button.sendOnClick([clicked](const std::string& value) { *clicked = value; }, "play");
        engine::GameObject& label = engine::createWidget(*app, "Label", &object.transform());
        label.getComponent<engine::RectTransform>()->stretch();
        auto& text = label.addComponent<engine::Text>();
        text.text = "Play With Friends";
        text.fontSize = 60;
        return button;
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::App::Scope> scope;
    std::unique_ptr<frontend::Desktop> desktop;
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
    EXPECT_EQ(edge.r, 200);
    EXPECT_EQ(edge.g, 30);
    int ink = 0;
    for (int x = 300; x < 780; x += 2) {
        if (pixelAt(shot, desktop->screenToWindow({static_cast<float>(x), 960})).g > 200) ++ink;
    }
    EXPECT_GT(ink, 10);
    EXPECT_LT(pixelAt(shot, desktop->screenToWindow({100, 100})).r, 40);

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
    const int shaped = lohitWidth(hindi, 40, true);
    EXPECT_NEAR(ink, shaped, 4);
    EXPECT_LT(ink, lohitWidth(hindi, 40, false) - 20);
}

TEST_F(DesktopTest, ButtonsShowDisabledPressedAndScaledStates) {
    std::string clicked;
    engine::Button& button = addButton(&clicked, engine::Color::fromBytes(0, 200, 0));
    const Vec2 edge = desktop->screenToWindow({260, 960});
    const int normal = pixelAt(frame(), edge).g;
    button.interactable = false;
    const int disabled = pixelAt(frame(), edge).g;
    EXPECT_LT(disabled, normal * 0.6);  // greyed and half transparent over the dark canvas
    click({300, 1000});
    EXPECT_EQ(clicked, "");
    button.interactable = true;
    pushMouse(SDL_MOUSEBUTTONDOWN, {300, 1000});
    step();
    EXPECT_LT(pixelAt(frame(), edge).g, normal);  // held down: darker
    pushMouse(SDL_MOUSEBUTTONUP, {300, 1000});
    step(2);
    // A popup scaled to half: the edge pixel now shows the canvas.
    button.transform().setLocalScale({0.5f, 0.5f, 1});
    EXPECT_LT(pixelAt(frame(), edge).g, 60);
    EXPECT_GT(pixelAt(frame(), desktop->screenToWindow({560, 1010})).g, 150);
}

TEST_F(DesktopTest, FingersKeysAndTextReachTheEngine) {
    engine::Input& input = engine::input(*app);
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
    EXPECT_EQ(input.getTouch(0).deltaPosition, Vec2(0, 480));
    EXPECT_EQ(input.getTouch(1).phase, engine::TouchPhase::Ended);
    finger(SDL_FINGERDOWN, 1003, 0.9f, 0.9f);  // takes the freed id
    step();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(1).fingerId, 1);

    // The left button is a finger too, so touch code sees a mouse swipe.
    finger(SDL_FINGERUP, 1001, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 1003, 0.9f, 0.9f);
    step(2);
    pushMouse(SDL_MOUSEBUTTONDOWN, {100, 200});
    step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    pushMouse(SDL_MOUSEMOTION, {100, 900});
    step();
    EXPECT_EQ(input.getTouch(0).phase, engine::TouchPhase::Moved);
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
    std::strcpy(typed.text.text, "१२3");
    SDL_PushEvent(&typed);
    step();
    EXPECT_TRUE(input.getKeyUp(engine::Key::Escape));
    EXPECT_EQ(input.inputString(), "१२3");
}

TEST_F(DesktopTest, ToastsShowForTheirDurationAndSharingCopiesTheText) {
    engine::Platform& platform = engine::platform(*app);
    platform.toast().show("Questions are loading..", 2);
    step();
    EXPECT_EQ(desktop->currentToast(), "Questions are loading..");
    // Once faded in, drawn at the bottom: light ink on a dark pill at 88 % of the height.
    app->runFor(0.3);
    const engine::Texture shot = frame();
    int bright = 0;
    for (int y = 780; y < 850; ++y) {
        for (int x = 100; x < 440; x += 3)
            bright += pixelAt(shot, {static_cast<float>(x), static_cast<float>(y)}).r > 200;
    }
    EXPECT_GT(bright, 20);
    app->runFor(1.5);
    EXPECT_EQ(desktop->currentToast(), "Questions are loading..");
    app->runFor(0.3);
    EXPECT_EQ(desktop->currentToast(), "");

    platform.shareSheet().share("Zandor", "Hey! I invite you to play the Zandor");
    step();
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "Hey! I invite you to play the Zandor");
    SDL_free(copied);
    EXPECT_EQ(desktop->currentToast(), "Share text copied to the clipboard");
}

TEST_F(DesktopTest, AnOpenWebViewCoversTheSceneAndReportsItsLoads) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(200, 30, 30));
    std::vector<std::string> events;
    auto view = engine::platform(*app).webViews().create();
    engine::WebViewCallbacks callbacks;
    callbacks.onStarted = [&](const std::string& url) { events.push_back("started " + url); };
    callbacks.onLoaded = [&](const std::string& url) { events.push_back("loaded " + url); };
    view->init(callbacks, false);
    view->setMargins(0, 0, 0, 120);
    view->setVisible(true);
    view->loadUrl("https://example.org/how-to-play.html");
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"started https://example.org/how-to-play.html",
                                                "loaded https://example.org/how-to-play.html"}));
    // The page is drawn over the button and takes its clicks; the strip below stays the scene's.
    const engine::Texture shot = frame();
    EXPECT_GT(pixelAt(shot, desktop->screenToWindow({260, 960})).g, 200);
    click({300, 1000});
    EXPECT_EQ(clicked, "");
    view.reset();
    step();
    click({300, 1000});
    EXPECT_EQ(clicked, "play");
}

TEST_F(DesktopTest, TheWorldIsDrawnThroughTheCameraWithDepth) {
    engine::GameObject& eye = app->createObject("Camera");
    eye.setTag(engine::Camera::kMainCameraTag);
    eye.addComponent<engine::Camera>();
    eye.transform().setPosition({0, 1, -10});
    engine::GameObject& ground = app->createObject("Ground");
    ground.addComponent<engine::PlaneCollider>();
    engine::GameObject& ball = app->createObject("Ball");
    ball.addComponent<engine::SphereCollider>();
    ball.transform().setPosition({0, 1, 0});
    engine::Texture shot = frame();
    const Pixel sky = pixelAt(shot, {270, 20});
    EXPECT_GT(sky.b, sky.r);  // blue above
    const Pixel grass = pixelAt(shot, {270, 940});
    EXPECT_GT(grass.g, grass.b);  // green below
    const Pixel sphere = pixelAt(shot, {270, 480});
    EXPECT_GT(sphere.r, 120);  // the ball in the middle, lit grey
    EXPECT_NEAR(sphere.r, sphere.b, 30);
    // Moved behind a box nearer the camera, the ball is hidden by it.
    engine::GameObject& wall = app->createObject("Wall");
    wall.addComponent<engine::BoxCollider>().size = {4, 4, 0.2f};
    wall.transform().setPosition({0, 1, -3});
    wall.transform().setEulerAngles({0, 0, 0});
    shot = frame();
    const Pixel front = pixelAt(shot, {270, 480});
    EXPECT_NE(front.r, sphere.r);              // the wall faces the camera square on: another shade
    ball.transform().setPosition({0, 1, -6});  // in front of the wall now
    EXPECT_NEAR(pixelAt(frame(), {270, 480}).r, sphere.r, 4);
}

TEST_F(DesktopTest, LinesAndTrailsAreDrawnOverTheWorld) {
    engine::GameObject& eye = app->createObject("Camera");
    eye.addComponent<engine::Camera>();
    eye.transform().setPosition({0, 0, -10});
    auto& line = app->createObject("Line").addComponent<engine::LineRenderer>();
    line.color = engine::Color::fromBytes(255, 0, 0);
    line.width = 0.2f;
    line.setPositions({{-3, 0, 0}, {3, 0, 0}});
    engine::Texture shot = frame();
    EXPECT_EQ(pixelAt(shot, {270, 480}).r, 255);
    EXPECT_EQ(pixelAt(shot, {270, 480}).g, 0);
    EXPECT_LT(pixelAt(shot, {270, 300}).r, 200);  // sky above the line
    line.gameObject().setActive(false);
    EXPECT_LT(pixelAt(frame(), {270, 480}).r, 200);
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
    EXPECT_FALSE(engine::input(*app).getKeyDown(engine::Key::Escape));
    EXPECT_TRUE(desktop->launcherVisible());  // nothing launched yet: it stays
    desktop->launch("launchCricket", "en");
    EXPECT_FALSE(desktop->launcherVisible());
    click({300, 1000});
    EXPECT_EQ(clicked, "play");
}

TEST_F(DesktopTest, TwoDimensionalShapesThroughAnOrthographicCamera) {
    engine::GameObject& eye = app->createObject("Camera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.projection = engine::Projection::Orthographic;
    camera.orthographicSize = 5;  // ten units from the bottom to the top of the screen
    eye.transform().setPosition({0, 0, -10});
    engine::GameObject& puck = app->createObject("Puck");
    puck.addComponent<engine::CircleCollider2D>().radius = 1;
    engine::GameObject& wall = app->createObject("Wall");
    wall.addComponent<engine::BoxCollider2D>().size = {1, 8};
    wall.transform().setPosition({-2, 0, 0});
    const engine::Texture shot = frame();
    // The sky behind is clearly blue; the shapes are grey.
    auto shape = [&](float x) {
        const Pixel p = pixelAt(shot, {x, 480});
        return std::abs(p.b - p.r) < 25;
    };
    // A unit is 96 window pixels here: the disc spans about 192 of them, the wall sits left.
    EXPECT_TRUE(shape(270));
    EXPECT_TRUE(shape(270 + 85));
    EXPECT_FALSE(shape(270 + 110));
    EXPECT_FALSE(shape(500));
    EXPECT_TRUE(shape(270 - 192));
    EXPECT_FALSE(shape(270 - 192 - 60));
}

TEST_F(DesktopTest, SavesTheWindowAsPng) {
    std::string clicked;
    addButton(&clicked, engine::Color::fromBytes(30, 60, 200));
    const auto file = std::filesystem::path(testing::TempDir()) / "frontend-shot.png";
    std::filesystem::remove(file);
    std::string result = "not called";
    desktop->saveScreenshot(file, [&](std::string error) { result = std::move(error); });
    step();
    EXPECT_EQ(result, "");
    const auto loaded = engine::picture::load(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.texture.width, 540);
    EXPECT_EQ(loaded.texture.height, 960);
    EXPECT_EQ(pixelAt(loaded.texture, desktop->screenToWindow({260, 960})).b, 200);
    desktop->saveScreenshot("/nonexistent-folder/shot.png",
                            [&](std::string error) { result = std::move(error); });
    step();
    EXPECT_NE(result, "");
}

}  // namespace
