/*
 * Checks how a camera converts between world, screen and viewport points, and how an app picks its
 * main camera. Most tests build an app with a known screen size, add a camera through the helpers
 * and compare conversions with values worked out by hand, often in both directions. Screen points
 * are in pixels from the bottom-left corner, viewport points run from 0 to 1, and z is the
 * distance in front of the camera.
 */
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;

// Half the height of the view at depth 1 for a vertical field of view of 60 degrees; at depth 10
// the top edge is at y = 5.77.
constexpr float kTan30 = 0.577350269f;

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

AppConfig screen(int width, int height) {
    AppConfig config;
    config.screenWidth = width;
    config.screenHeight = height;
    return config;
}

Camera& addCamera(App& app, const std::string& tag = Camera::kMainCameraTag) {
    GameObject& object = app.createObject("Camera");
    object.setTag(tag);
    return object.addComponent<Camera>();
}

TEST(camera, PerspectiveMapsTheViewFrustumOntoTheScreen) {
    App app(screen(1080, 1920));
    Camera& cam = addCamera(app);
    float aspect = 1080.0f / 1920.0f;
    EXPECT_FLOAT_EQ(cam.aspect(), aspect);

    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    // The points are the centre, the top edge, the bottom-left corner and the right edge at
    // another depth. At depth 4 the half width is 4 * 0.577 * 0.5625 = 1.30, which must land on x
    // = 1080.
    for (Case c : {Case{{0, 0, 10}, {540, 960, 10}}, Case{{0, 10 * kTan30, 10}, {540, 1920, 10}},
                   Case{{-10 * kTan30 * aspect, -10 * kTan30, 10}, {0, 0, 10}},
                   Case{{4 * kTan30 * aspect, 0, 4}, {1080, 960, 4}}}) {
        expectNear(cam.worldToScreenPoint(c.world), c.screen, 0.01f);
        expectNear(cam.screenToWorldPoint(c.screen), c.world);
    }
    // Behind the camera: mirrored, with a negative depth.
    Vec3 behind = cam.worldToViewportPoint({1, 1, -10});
    EXPECT_LT(behind.z, 0.0f);
    EXPECT_LT(behind.x, 0.5f);
}

TEST(camera, OrthographicViewIgnoresDepth) {
    App app(screen(1080, 1920));
    Camera& cam = addCamera(app);
    cam.projection = Projection::Orthographic;
    cam.orthographicSize = 8.0f;
    cam.transform().setPosition({1, 2, -10});
    // orthographicSize is half the view's height, so the half width is 8 * 0.5625 = 4.5. From the
    // camera at (1, 2) the top-right corner is (5.5, 10), and depth 10 from z = -10 gives z = 0.
    float halfWidth = 8.0f * 1080.0f / 1920.0f;

    // A finger at the top-right corner of a 2D game.
    expectNear(cam.screenToWorldPoint({1080, 1920, 10}), {1 + halfWidth, 10, 0});
    expectNear(cam.worldToScreenPoint({1, 2, 50}), {540, 960, 60});
    expectNear(cam.worldToViewportPoint({1 - halfWidth, -6, 0}), {0, 0, 10});
}

TEST(camera, ConversionsRoundTripForTurnedCamerasOnPartOfTheScreen) {
    App app(screen(800, 600));
    for (Projection projection : {Projection::Perspective, Projection::Orthographic}) {
        Camera& cam = addCamera(app);
        cam.projection = projection;
        // On 800 x 600 this rectangle covers x 400 to 800 and y 150 to 450, so its centre is (600,
        // 300) and its aspect 4:3. Viewport (0, 0) is the rectangle's corner, not the screen's.
        cam.rect = {0.5f, 0.25f, 0.5f, 0.5f};
        cam.transform().setPosition({3, 4, -5});
        cam.transform().setEulerAngles({20, -35, 5});
        EXPECT_FLOAT_EQ(cam.pixelWidth(), 400.0f);
        EXPECT_FLOAT_EQ(cam.aspect(), 400.0f / 300.0f);

        // The camera's centre line lands on the middle of its rectangle.
        Vec3 ahead = cam.transform().position() + cam.transform().forward() * 7.0f;
        expectNear(cam.worldToScreenPoint(ahead), {600, 300, 7});
        for (Vec3 world : {Vec3(0, 0, 0), Vec3(10, -2, 8), Vec3(-4, 6, 20)}) {
            expectNear(cam.screenToWorldPoint(cam.worldToScreenPoint(world)), world);
            expectNear(cam.viewportToWorldPoint(cam.worldToViewportPoint(world)), world);
        }
        expectNear(cam.screenToViewportPoint({400, 150, 2}), {0, 0, 2});
        expectNear(cam.viewportToScreenPoint({1, 1, 2}), {800, 450, 2});
    }
}

TEST(camera, ScreenSizeComesFromTheApp) {
    App app(screen(1080, 1920));
    Camera& cam = addCamera(app);
    // The camera already exists when the size changes, so it must read the size from the app and
    // not keep the one it started with.
    app.setScreenSize(1920, 1080);
    EXPECT_FLOAT_EQ(cam.pixelWidth(), 1920.0f);
    expectNear(cam.worldToScreenPoint({0, 0, 3}), {960, 540, 3});
    // A screen without area would make the aspect 0 / 0; it falls back to 1 and conversions stay
    // finite.
    app.setScreenSize(0, 0);
    EXPECT_FLOAT_EQ(cam.aspect(), 1.0f);
    EXPECT_TRUE(std::isfinite(cam.screenToWorldPoint({10, 10, 5}).x));
}

TEST(camera, MainCameraIsTheFirstEnabledOneTaggedMain) {
    App app;
    EXPECT_EQ(Camera::main(app), nullptr);
    Camera& untagged = addCamera(app, "Untagged");
    EXPECT_EQ(Camera::main(app), nullptr);
    Camera& batting = addCamera(app);
    Camera& following = addCamera(app);
    // Both tagged cameras are enabled here, and the one created first wins.
    EXPECT_EQ(Camera::main(app), &batting);

    // The hit switches the batting view off and the follow view on.
    batting.setEnabled(false);
    EXPECT_EQ(Camera::main(app), &following);
    following.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(app), nullptr);

    batting.setEnabled(true);
    following.gameObject().setActive(true);
    batting.depth = 2;
    untagged.depth = -1;
    // The list is sorted by rising depth, whatever the tag: -1, then the untouched default, then
    // 2. Creation order would put `batting` before `following`.
    EXPECT_EQ(Camera::allCameras(app), (std::vector<Camera*>{&untagged, &following, &batting}));
}

}  // namespace
