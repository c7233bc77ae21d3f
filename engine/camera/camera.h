// Cameras and the conversions between world, viewport and screen points.
//
// A camera looks along its object's forward (+z) with its up (+y) up. Screen points are pixels
// of the App's screen from its bottom-left corner, y growing upwards. Viewport points run from
// (0, 0) at the bottom-left to (1, 1) at the top-right of the camera's rectangle. The z of screen
// and viewport points is the depth in front of the camera in world units; a point behind the
// camera comes out mirrored with a negative z.
#pragma once

#include <vector>

#include "engine/core/app.h"

namespace engine {

enum class Projection { Perspective, Orthographic };

// The part of the screen a camera draws to, in fractions of the screen.
struct ViewportRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// What a camera shows where nothing is drawn: a sky, or one colour (2D scenes, menus).
enum class CameraClearFlags { Skybox, SolidColor };

class Camera : public Component {
public:
    Projection projection = Projection::Perspective;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color::fromBytes(49, 77, 121);  // with SolidColor
    float fieldOfView = 60.0f;                              // vertical, degrees
    float orthographicSize = 5.0f;                          // half the view's height, world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // cameras draw in increasing depth
    ViewportRect rect;

    static constexpr const char* kMainCameraTag = "MainCamera";
    // The first enabled camera (scene order) on an active object tagged "MainCamera", or null.
    static Camera* main(const App& app);
    // Enabled cameras on active objects, lowest depth first, ties in scene order.
    static std::vector<Camera*> allCameras(const App& app);

    float pixelWidth() const;
    float pixelHeight() const;
    float aspect() const;  // width over height of its rectangle; 1 while it has no height

    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;

private:
    // Half the width and height of the view at `depth` in front of the camera.
    Vec2 halfViewAt(float depth) const;
};

}  // namespace engine
