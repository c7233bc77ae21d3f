/*
 * Converts points between world, viewport and screen for one camera and picks cameras out of an
 * App. World conversions rest on the view's half size at a depth, screen conversions on the
 * camera's rectangle and the App's screen size, and the two are chained through viewport space.
 * Nothing is cached, so a changed field, transform or screen size counts from the next call.
 */
#include "engine/camera/camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

Camera* Camera::main(const App& app) {
    for (GameObject* object : app.findAllWithTag(kMainCameraTag))
        for (Camera* camera : object->getComponents<Camera>())
            if (camera->isActiveAndEnabled()) return camera;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(const App& app) {
    std::vector<Camera*> cameras = app.findComponents<Camera>();
    std::erase_if(cameras, [](const Camera* c) { return !c->isActiveAndEnabled(); });
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

float Camera::pixelWidth() const {
    return rect.width * static_cast<float>(app().screenWidth());
}
float Camera::pixelHeight() const {
    return rect.height * static_cast<float>(app().screenHeight());
}

float Camera::aspect() const {
    float height = pixelHeight();
    return height > 0.0f ? pixelWidth() / height : 1.0f;
}

Vec2 Camera::halfViewAt(float depth) const {
    // An orthographic view has the same size at every depth. In perspective, 60 degrees at depth
    // 10 give tan(30°) * 10 = 5.77 for the half height.
    float halfHeight = projection == Projection::Orthographic
                           ? orthographicSize
                           : std::tan(fieldOfView * 0.5f * 0.0174532925f) * depth;
    return {halfHeight * aspect(), halfHeight};
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    // A point in the camera's own plane has no place on a perspective view; nudged off it, it
    // lands far outside the viewport instead of dividing by zero.
    float depth = std::abs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
    // A negative depth makes both halves negative in perspective, which mirrors points behind the
    // camera. The z returned is the true depth, not the nudged one.
    Vec2 half = halfViewAt(depth);
    return {0.5f + 0.5f * local.x / half.x, 0.5f + 0.5f * local.y / half.y, local.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const {
    Vec2 half = halfViewAt(viewport.z);
    // Undoes worldToViewportPoint(): a viewport x of 0.75 lies half of half.x to the right of the
    // centre.
    Vec3 local{(viewport.x - 0.5f) * 2.0f * half.x, (viewport.y - 0.5f) * 2.0f * half.y,
               viewport.z};
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::screenToViewportPoint(Vec3 screen) const {
    float width = pixelWidth();
    float height = pixelHeight();
    float left = rect.x * static_cast<float>(app().screenWidth());
    float bottom = rect.y * static_cast<float>(app().screenHeight());
    // For a camera on the right half of a screen 1000 wide, x = 750 gives (750 - 500) / 500 = 0.5.
    // An empty rectangle gives 0 instead of a division by zero.
    return {width > 0.0f ? (screen.x - left) / width : 0.0f,
            height > 0.0f ? (screen.y - bottom) / height : 0.0f, screen.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 viewport) const {
    float left = rect.x * static_cast<float>(app().screenWidth());
    float bottom = rect.y * static_cast<float>(app().screenHeight());
    return {left + viewport.x * pixelWidth(), bottom + viewport.y * pixelHeight(), viewport.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

}  // namespace engine
