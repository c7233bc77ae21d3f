#include "frontend/world_painter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/media/media.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics3d/physics3d.h"
#include "frontend/colors.h"

namespace frontend {

namespace {

constexpr float pi = 3.14159265f;
constexpr glm::vec3 skyTop{0.42f, 0.62f, 0.86f};
constexpr glm::vec3 skyHorizon{0.78f, 0.87f, 0.95f};
constexpr float ambient = 0.55f;
constexpr float diffuse = 0.5f;
// Haze toward the horizon colour between these distances (metres) gives depth.
constexpr float hazeStart = 60;
constexpr float hazeEnd = 320;
// The infinite ground is drawn as a patch this wide around the camera, in cells.
constexpr float groundExtent = 640;
constexpr int groundCells = 32;

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};
using Mesh = std::vector<MeshVertex>;  // three vertices per triangle

void quad(Mesh& mesh, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
          const MeshVertex& d) {
    mesh.insert(mesh.end(), {a, b, c, a, c, d});
}

Mesh makeSphere() {
    constexpr int slices = 20, stacks = 12;
    auto at = [](int slice, int stack) {
        const float theta = 2 * pi * slice / slices;
        const float phi = pi * stack / stacks;
        const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                          std::sin(phi) * std::sin(theta)};
        return MeshVertex{
            n * 0.5f, n, {slice / static_cast<float>(slices), stack / static_cast<float>(stacks)}};
    };
    Mesh mesh;
    for (int stack = 0; stack < stacks; ++stack) {
        for (int slice = 0; slice < slices; ++slice) {
            quad(mesh, at(slice, stack), at(slice + 1, stack), at(slice + 1, stack + 1),
                 at(slice, stack + 1));
        }
    }
    return mesh;
}

Mesh makeBox() {
    Mesh mesh;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.f, 1.f}) {
            glm::vec3 n{0};
            n[axis] = side;
            glm::vec3 u{0}, v{0};
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            const glm::vec3 c = n * 0.5f;
            quad(mesh, {c - u - v, n, {0, 0}}, {c + u - v, n, {1, 0}}, {c + u + v, n, {1, 1}},
                 {c - u + v, n, {0, 1}});
        }
    }
    return mesh;
}

Mesh makeCylinder() {
    constexpr int slices = 20;
    Mesh mesh;
    for (int slice = 0; slice < slices; ++slice) {
        const float a0 = 2 * pi * slice / slices, a1 = 2 * pi * (slice + 1) / slices;
        const glm::vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const float u0 = slice / static_cast<float>(slices),
                    u1 = (slice + 1) / static_cast<float>(slices);
        quad(mesh, {n0 * 0.5f + glm::vec3(0, 0.5f, 0), n0, {u0, 0}},
             {n1 * 0.5f + glm::vec3(0, 0.5f, 0), n1, {u1, 0}},
             {n1 * 0.5f - glm::vec3(0, 0.5f, 0), n1, {u1, 1}},
             {n0 * 0.5f - glm::vec3(0, 0.5f, 0), n0, {u0, 1}});
        for (float end : {-0.5f, 0.5f}) {
            const glm::vec3 up{0, end * 2, 0};
            mesh.insert(mesh.end(), {MeshVertex{{0, end, 0}, up, {0.5f, 0.5f}},
                                     MeshVertex{n0 * 0.5f + glm::vec3(0, end, 0), up, {0, 0}},
                                     MeshVertex{n1 * 0.5f + glm::vec3(0, end, 0), up, {1, 0}}});
        }
    }
    return mesh;
}

Mesh makePlane() {
    Mesh mesh;
    const float step = 1.f / groundCells;
    const glm::vec3 up{0, 1, 0};
    for (int i = 0; i < groundCells; ++i) {
        for (int k = 0; k < groundCells; ++k) {
            const float x0 = -0.5f + i * step, z0 = -0.5f + k * step;
            quad(mesh, {{x0, 0, z0}, up, {0, 0}}, {{x0 + step, 0, z0}, up, {1, 0}},
                 {{x0 + step, 0, z0 + step}, up, {1, 1}}, {{x0, 0, z0 + step}, up, {0, 1}});
        }
    }
    return mesh;
}

const Mesh& meshOf(MeshKind kind) {
    static const Mesh sphere = makeSphere(), box = makeBox(), cylinder = makeCylinder(),
                      plane = makePlane();
    switch (kind) {
        case MeshKind::Sphere:
            return sphere;
        case MeshKind::Box:
            return box;
        case MeshKind::Cylinder:
            return cylinder;
        case MeshKind::Plane:
            return plane;
    }
    return box;
}

glm::mat4 poseOf(glm::vec3 position, glm::quat rotation) {
    return glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation);
}

// A capsule is a cylinder between two spheres.
void addCapsule(std::vector<Drawable>& out, const glm::mat4& pose, int axis, float radius,
                float height, Rgba color) {
    glm::quat toAxis{1, 0, 0, 0};
    if (axis == 0) toAxis = glm::angleAxis(pi / 2, glm::vec3(0, 0, 1));
    if (axis == 2) toAxis = glm::angleAxis(pi / 2, glm::vec3(1, 0, 0));
    const glm::mat4 along = pose * glm::mat4_cast(toAxis);
    const float body = std::max(0.f, height - 2 * radius);
    out.push_back(
        {MeshKind::Cylinder, glm::scale(along, {2 * radius, body, 2 * radius}), color, {}});
    for (float end : {-body / 2, body / 2}) {
        out.push_back({MeshKind::Sphere,
                       glm::scale(glm::translate(along, {0, end, 0}), glm::vec3(2 * radius)),
                       color,
                       {}});
    }
}

// Light from above and over the camera's left shoulder, whichever way it looks: whatever a
// camera shows has its lit side toward it.
glm::vec3 towardLightFor(const engine::Camera& camera) {
    const engine::Transform& eye = camera.transform();
    return glm::normalize(glm::vec3(0, 0.9f, 0) - eye.forward() * 0.6f - eye.right() * 0.3f);
}

glm::vec3 lit(glm::vec3 base, glm::vec3 normal, glm::vec3 towardLight, float depth) {
    const float light = ambient + diffuse * std::max(0.f, glm::dot(normal, towardLight));
    const float haze = std::clamp((depth - hazeStart) / (hazeEnd - hazeStart), 0.f, 1.f);
    return glm::mix(base * light, skyHorizon, haze);
}

Projection projectionOf(const engine::Camera& camera) {
    Projection projection;
    projection.perspective = camera.projection == engine::Projection::Perspective;
    const float halfHeight = projection.perspective ? std::tan(camera.fieldOfView * 0.5f * pi / 180)
                                                    : camera.orthographicSize;
    projection.scaleY = halfHeight > 0 ? 1 / halfHeight : 1;
    projection.scaleX = projection.scaleY / camera.aspect();
    projection.nearPlane = std::max(0.01f, camera.nearClipPlane);
    projection.farPlane = std::max(projection.nearPlane + 0.01f, camera.farClipPlane);
    return projection;
}

}  // namespace

std::vector<Drawable> collectDrawables(engine::App& app) {
    std::vector<Drawable> drawables;
    constexpr Rgba solid{214, 210, 200, 255};
    constexpr Rgba ground{120, 160, 96, 255};
    for (const engine::Collider* collider : app.findComponents<engine::Collider>()) {
        if (!collider->isActiveAndEnabled() || collider->isTrigger) continue;
        const engine::Transform& transform = collider->transform();
        const engine::physics3d::Shape shape = collider->shape(transform.lossyScale());
        const glm::mat4 pose = poseOf(transform.position(), transform.rotation()) *
                               poseOf(shape.center, shape.rotation);
        switch (shape.kind) {
            case engine::physics3d::ShapeKind::Sphere:
                if (shape.radius > 0) {
                    drawables.push_back({MeshKind::Sphere,
                                         glm::scale(pose, glm::vec3(2 * shape.radius)),
                                         solid,
                                         {}});
                }
                break;
            case engine::physics3d::ShapeKind::Box:
                drawables.push_back(
                    {MeshKind::Box, glm::scale(pose, 2.f * shape.halfExtents), solid, {}});
                break;
            case engine::physics3d::ShapeKind::Capsule:
                if (shape.radius > 0)
                    addCapsule(drawables, pose, shape.axis, shape.radius, shape.height, solid);
                break;
            case engine::physics3d::ShapeKind::Plane:
                drawables.push_back({MeshKind::Plane, pose, ground, {}});
                break;
        }
    }
    // 2D worlds lie in the plane z = 0: their shapes as thin discs and tiles.
    constexpr float thickness = 0.05f;
    for (const engine::Collider2D* collider : app.findComponents<engine::Collider2D>()) {
        if (!collider->isActiveAndEnabled() || collider->isTrigger) continue;
        const engine::Transform& transform = collider->transform();
        const engine::Vec3 scale = transform.lossyScale();
        const engine::physics2d::Shape shape = collider->shape({scale.x, scale.y});
        const glm::mat4 pose =
            poseOf(transform.position(), transform.rotation()) *
            poseOf({shape.center, 0}, glm::angleAxis(shape.angle, glm::vec3(0, 0, 1)));
        if (shape.kind == engine::physics2d::ShapeKind::Circle) {
            const glm::mat4 facing =
                pose * glm::mat4_cast(glm::angleAxis(pi / 2, glm::vec3(1, 0, 0)));
            drawables.push_back(
                {MeshKind::Cylinder,
                 glm::scale(facing, {2 * shape.radius, thickness, 2 * shape.radius}),
                 solid,
                 {}});
        } else {
            drawables.push_back(
                {MeshKind::Box,
                 glm::scale(pose, {2 * shape.halfExtents.x, 2 * shape.halfExtents.y, thickness}),
                 solid,
                 {}});
        }
    }
    return drawables;
}

WorldPainter::WorldPainter(Display& display) : display_(display) {}

bool WorldPainter::draw(engine::App& app) {
    const std::vector<engine::Camera*> cameras = engine::Camera::allCameras(app);
    if (cameras.empty()) return false;
    const std::vector<Drawable> drawables = collectDrawables(app);
    for (const engine::Camera* camera : cameras) drawCamera(app, *camera, drawables);
    return true;
}

void WorldPainter::drawCamera(engine::App& app, const engine::Camera& camera,
                              const std::vector<Drawable>& drawables) {
    const float width = static_cast<float>(app.screenWidth());
    const float height = static_cast<float>(app.screenHeight());
    const engine::ViewportRect& rect = camera.rect;
    const CanvasRect viewport{rect.x * width, (1 - rect.y - rect.height) * height,
                              rect.width * width, rect.height * height};
    if (viewport.width <= 0 || viewport.height <= 0) return;
    const float pixels = display_.pixelsPerUnit();
    raster_.begin(static_cast<int>(std::lround(viewport.width * pixels)),
                  static_cast<int>(std::lround(viewport.height * pixels)), skyTop, skyHorizon);

    const Projection projection = projectionOf(camera);
    const glm::vec3 eye = camera.transform().position();
    const glm::quat toView = glm::inverse(camera.transform().rotation());
    const glm::vec3 towardLight = towardLightFor(camera);
    for (const Drawable& drawable : drawables) {
        glm::mat4 model = drawable.model;
        if (drawable.mesh == MeshKind::Plane) {
            // The infinite ground as a patch under the camera, snapped to whole cells so that
            // it does not swim as the camera moves.
            const glm::mat4 inverse = glm::inverse(model);
            const glm::vec3 local = inverse * glm::vec4(eye, 1);
            const float cell = groundExtent / groundCells;
            const glm::vec3 centre{std::round(local.x / cell) * cell, 0,
                                   std::round(local.z / cell) * cell};
            model = glm::scale(glm::translate(model, centre), {groundExtent, 1, groundExtent});
        }
        const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(model)));
        const glm::vec3 base =
            glm::vec3(drawable.color.r, drawable.color.g, drawable.color.b) / 255.f;
        const Mesh& mesh = meshOf(drawable.mesh);
        const bool twoSided = drawable.mesh == MeshKind::Plane;
        for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
            ViewVertex corners[3];
            glm::vec3 facing{0};
            glm::vec3 centroid{0};
            for (int k = 0; k < 3; ++k) {
                const MeshVertex& vertex = mesh[i + k];
                const glm::vec3 world = model * glm::vec4(vertex.position, 1);
                const glm::vec3 normal = glm::normalize(normals * vertex.normal);
                const glm::vec3 view = toView * (world - eye);
                corners[k] = {view, lit(base, normal, towardLight, glm::length(world - eye)),
                              vertex.uv};
                facing += toView * normal;
                centroid += view;
            }
            const float away = projection.perspective ? glm::dot(facing, centroid) : facing.z;
            if (!twoSided && away > 0) continue;
            raster_.triangle(projection, corners[0], corners[1], corners[2],
                             drawable.texture.get());
        }
    }
    display_.drawPixels(raster_.frame(), viewport);
    drawEffects(app, camera, projection, viewport);
}

void WorldPainter::drawEffects(engine::App& app, const engine::Camera& camera,
                               const Projection& projection, const CanvasRect& viewport) {
    const glm::vec3 eye = camera.transform().position();
    const glm::quat toView = glm::inverse(camera.transform().rotation());
    const float pixels = display_.pixelsPerUnit();
    // World points to canvas units, with the world width a line of `thickness` metres has there.
    auto toCanvas = [&](glm::vec3 world, float thickness, glm::vec2& point, float& width) {
        const glm::vec3 view = toView * (world - eye);
        if (view.z < projection.nearPlane) return false;
        glm::vec2 pixel;
        if (!raster_.project(projection, view, pixel)) return false;
        point = glm::vec2(viewport.x, viewport.y) + pixel / pixels;
        const float perMetre =
            projection.scaleY * viewport.height / 2 / (projection.perspective ? view.z : 1);
        width = std::max(1.f, thickness * perMetre);
        return true;
    };
    auto polyline = [&](const std::vector<engine::Vec3>& points, float thickness, Rgba color,
                        bool fade) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            glm::vec2 from, to;
            float widthFrom = 0, widthTo = 0;
            if (!toCanvas(points[i - 1], thickness, from, widthFrom) ||
                !toCanvas(points[i], thickness, to, widthTo)) {
                continue;
            }
            Rgba shade = color;
            if (fade) shade.a = static_cast<std::uint8_t>(color.a * i / points.size());
            display_.drawLine(from, to, (widthFrom + widthTo) / 2, shade);
        }
    };
    display_.setClip(viewport);
    for (const engine::TrailRenderer* trail : app.findComponents<engine::TrailRenderer>()) {
        if (trail->isActiveAndEnabled())
            polyline(trail->positions(), 0.08f, {255, 255, 255, 200}, true);
    }
    for (const engine::LineRenderer* line : app.findComponents<engine::LineRenderer>()) {
        if (line->isActiveAndEnabled())
            polyline(line->positions(), line->width, rgbaOf(line->color), false);
    }
    // Particles as sparks scattered about their object, twinkling on real time: the effect
    // component keeps counts, not positions.
    const double now = app.time().unscaledTime();
    for (const engine::ParticleSystem* system : app.findComponents<engine::ParticleSystem>()) {
        if (!system->isActiveAndEnabled()) continue;
        const glm::vec3 centre = system->transform().position();
        for (int i = 0; i < std::min(system->particleCount(), 200); ++i) {
            const float a = i * 2.399963f;  // golden angle spreads them evenly
            const float rise = std::fmod(static_cast<float>(now) * 0.8f + i * 0.137f, 1.f);
            const glm::vec3 spark =
                centre + glm::vec3(std::cos(a) * rise, rise * 1.2f, std::sin(a) * rise);
            glm::vec2 point;
            float size = 0;
            if (!toCanvas(spark, 0.12f, point, size)) continue;
            const Rgba color{255, static_cast<std::uint8_t>(200 + (i * 37) % 55), 80,
                             static_cast<std::uint8_t>(255 * (1 - rise))};
            display_.fillRect({point.x - size / 2, point.y - size / 2, size, size}, color);
        }
    }
    display_.setClip(std::nullopt);
}

}  // namespace frontend
