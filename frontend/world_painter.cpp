/*
 * Draws the App's world through each camera in software and hands the finished pixels to the
 * Display. The renderers are gathered once per draw into world-space Drawables, which all cameras
 * share. For each camera a View moves them into view space (x right, y up, z ahead), drops what
 * cannot be seen and lights the rest. Solid triangles go straight to the rasteriser; see-through
 * ones, trails, lines and particles wait in batches that are sorted and blended afterwards. The
 * cameras take turns with one rasteriser, so each frame is handed over before the next begins.
 */
#include "frontend/world_painter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/media/media.h"
#include "engine/render/render.h"

namespace frontend {

// A capsule has no kind of its own; addCapsule builds it from a cylinder and two spheres.
enum class MeshKind { Sphere, Box, Cylinder, Plane, Quad };

// One thing to draw: a unit mesh (diameter, edge and height 1, centred; the plane a ground
// patch facing +y, the quad a card facing -z) placed by `model`.
struct Drawable {
    MeshKind mesh = MeshKind::Box;
    glm::mat4 model{1};
    glm::vec4 color{1};  // 0..1
    std::shared_ptr<const engine::Texture> texture;
    // The part of the texture the mesh's 0..1 coordinates span (a sprite's rectangle).
    glm::vec2 uvFrom{0}, uvTo{1};
    bool lit = true;  // sprites show their picture as it is
    // Sends the drawable to the sorted, blended batches instead of straight to the rasteriser.
    bool seeThrough = false;
    // Read only for see-through drawables; solid ones are drawn in the order they were collected.
    int sortingOrder = 0;
};

namespace {

constexpr float pi = 3.14159265f;
constexpr glm::vec3 skyTop{0.42f, 0.62f, 0.86f};
constexpr glm::vec3 skyHorizon{0.78f, 0.87f, 0.95f};
// Together these set the range of the light: a surface turned away from it keeps 0.55 of its
// colour, one facing it squarely gets 1.05.
constexpr float ambient = 0.55f;
constexpr float diffuse = 0.5f;
// Haze toward the horizon colour between these distances (metres) gives depth under a sky.
constexpr float hazeStart = 60;
constexpr float hazeEnd = 320;
// A ground patch is cut into this many cells a side, so that haze and light vary across it.
constexpr int groundCells = 16;
// Lines, trails and particles stay at least this many window pixels wide, however far.
constexpr float thinnestPixels = 1.5f;

// Normals must point outward, because View::append tells front from back by them and not by the
// order of the corners.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};
using Mesh = std::vector<MeshVertex>;  // three vertices per triangle

// Takes the corners in order around the edge and splits the quad along the diagonal from a to c.
void quad(Mesh& mesh, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
          const MeshVertex& d) {
    mesh.insert(mesh.end(), {a, b, c, a, c, d});
}

Mesh makeSphere() {
    constexpr int slices = 16, stacks = 10;
    auto at = [](int slice, int stack) {
        // theta runs round the y axis and phi from the top pole down to the bottom one. Slice 16
        // lands on the place of slice 0 but has u = 1, so the last column of cells does not run
        // the texture backwards.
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
            // In the rows at the poles two corners coincide, so one of the two triangles there has
            // no area.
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
            // The face's two edge directions are the other two axes: for axis 0 the normal is
            // along x, u along y and v along z. Each face has its own corners, which keeps the
            // normals flat and the edges sharp, and each shows the whole texture.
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
    constexpr int slices = 16;
    Mesh mesh;
    for (int slice = 0; slice < slices; ++slice) {
        const float a0 = 2 * pi * slice / slices, a1 = 2 * pi * (slice + 1) / slices;
        const glm::vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const float u0 = slice / static_cast<float>(slices),
                    u1 = (slice + 1) / static_cast<float>(slices);
        // The side's normals point away from the axis, so light runs smoothly round it. The caps
        // repeat the rim positions with straight normals, which keeps the rim a hard edge.
        quad(mesh, {n0 * 0.5f + glm::vec3(0, 0.5f, 0), n0, {u0, 0}},
             {n1 * 0.5f + glm::vec3(0, 0.5f, 0), n1, {u1, 0}},
             {n1 * 0.5f - glm::vec3(0, 0.5f, 0), n1, {u1, 1}},
             {n0 * 0.5f - glm::vec3(0, 0.5f, 0), n0, {u0, 1}});
        for (float end : {-0.5f, 0.5f}) {
            const glm::vec3 up{0, end * 2, 0};
            // Every wedge of a cap uses the same triangle of the texture, from its centre to one
            // edge.
            mesh.insert(mesh.end(), {MeshVertex{{0, end, 0}, up, {0.5f, 0.5f}},
                                     MeshVertex{n0 * 0.5f + glm::vec3(0, end, 0), up, {0, 0}},
                                     MeshVertex{n1 * 0.5f + glm::vec3(0, end, 0), up, {1, 0}}});
        }
    }
    return mesh;
}

// The texture spans the whole patch, its top row at -z.
Mesh makePlane() {
    Mesh mesh;
    // Sixteen cells a side make 512 triangles. View::append works out light and haze at the
    // vertices alone, so a patch with just four corners would blend them straight across.
    const float step = 1.f / groundCells;
    const glm::vec3 up{0, 1, 0};
    auto at = [&](float x, float z) { return MeshVertex{{x, 0, z}, up, {x + 0.5f, 0.5f - z}}; };
    for (int i = 0; i < groundCells; ++i) {
        for (int k = 0; k < groundCells; ++k) {
            const float x0 = -0.5f + i * step, z0 = -0.5f + k * step;
            quad(mesh, at(x0, z0), at(x0 + step, z0), at(x0 + step, z0 + step), at(x0, z0 + step));
        }
    }
    return mesh;
}

// Seen from -z, upright: the texture's top row at +y, its left column at -x.
Mesh makeQuad() {
    Mesh mesh;
    const glm::vec3 toward{0, 0, -1};
    quad(mesh, {{-0.5f, 0.5f, 0}, toward, {0, 0}}, {{0.5f, 0.5f, 0}, toward, {1, 0}},
         {{0.5f, -0.5f, 0}, toward, {1, 1}}, {{-0.5f, -0.5f, 0}, toward, {0, 1}});
    return mesh;
}

const Mesh& meshOf(MeshKind kind) {
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid and no mesh is built twice.
    static const Mesh sphere = makeSphere(), box = makeBox(), cylinder = makeCylinder(),
                      plane = makePlane(), card = makeQuad();
    switch (kind) {
        case MeshKind::Sphere:
            return sphere;
        case MeshKind::Box:
            return box;
        case MeshKind::Cylinder:
            return cylinder;
        case MeshKind::Plane:
            return plane;
        case MeshKind::Quad:
            return card;
    }
    return box;
}

// A white disc with a soft rim, tinted per particle.
std::shared_ptr<const engine::Texture> particleDot() {
    static const std::shared_ptr<const engine::Texture> dot = [] {
        constexpr int size = 32;
        auto texture = std::make_shared<engine::Texture>();
        texture->width = texture->height = size;
        texture->rgba.assign(size * size * 4, 255);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Distance from the centre, taken at the middle of the pixel, where 1 is the rim
                // of the disc.
                const float r =
                    std::hypot(x + 0.5f - size / 2.f, y + 0.5f - size / 2.f) / (size / 2.f);
                // Fully opaque out to a third of the radius, then falling evenly to nothing at the
                // rim: r = 0.5 gives 0.75, stored as 191. The colour bytes stay 255, so the vertex
                // colour decides the tint.
                texture->rgba[(y * size + x) * 4 + 3] =
                    static_cast<std::uint8_t>(std::clamp(1.5f * (1 - r), 0.f, 1.f) * 255);
            }
        }
        return texture;
    }();
    return dot;
}

// Leaves out scale, because capsules and sprites apply a size of their own on top of the pose.
glm::mat4 poseOf(const engine::Transform& transform) {
    return glm::translate(glm::mat4(1), transform.position()) *
           glm::mat4_cast(transform.rotation());
}

glm::vec4 colorOf(const engine::Color& color) {
    return {color.r, color.g, color.b, color.a};
}

// What every renderer shares: colour, picture, order.
Drawable lookOf(const engine::Renderer& renderer) {
    Drawable look;
    look.color = colorOf(renderer.color);
    // Decided by the renderer's colour alone; transparent pixels in the texture play no part here.
    look.seeThrough = renderer.color.a < 1;
    look.sortingOrder = renderer.sortingOrder;
    const engine::Sprite* sprite = renderer.sprite.get();
    if (sprite && sprite->texture && !sprite->texture->empty()) {
        look.texture = sprite->texture;
        const engine::PixelRect& rect = sprite->rect;
        // Without a usable rectangle the default span of 0..1 stays, which is the whole texture.
        // Pixels 32 to 96 of a texture 128 wide give 0.25 to 0.75.
        if (rect.width > 0 && rect.height > 0) {
            const glm::vec2 size(sprite->texture->width, sprite->texture->height);
            look.uvFrom = glm::vec2(rect.x, rect.y) / size;
            look.uvTo = glm::vec2(rect.x + rect.width, rect.y + rect.height) / size;
        }
    }
    return look;
}

// A capsule is a cylinder between two spheres: as tall as the object's y scale, as wide as
// the larger of its x and z.
void addCapsule(std::vector<Drawable>& out, const glm::mat4& pose, glm::vec3 scale,
                const Drawable& look) {
    const float radius = 0.5f * std::max(std::fabs(scale.x), std::fabs(scale.z));
    // A scale of (1, 3, 1) gives a radius of 0.5, a body 2 long and sphere centres at -1 and 1, so
    // 3 in all. An object wider than tall would give a negative body, hence the floor at zero.
    const float body = std::max(0.f, std::fabs(scale.y) - 2 * radius);
    Drawable part = look;
    part.mesh = MeshKind::Cylinder;
    part.model = glm::scale(pose, {2 * radius, body, 2 * radius});
    out.push_back(part);
    part.mesh = MeshKind::Sphere;
    for (float end : {-body / 2, body / 2}) {
        // The pose carries no scale, so the shift is in metres along the object's own y axis and
        // the spheres stay round however uneven the object's scale is.
        part.model = glm::scale(glm::translate(pose, {0, end, 0}), glm::vec3(2 * radius));
        out.push_back(part);
    }
}

// The unit mesh is scaled first, then turned and moved, so the scale acts along the object's own
// axes.
void addMesh(std::vector<Drawable>& out, const engine::MeshRenderer& renderer) {
    Drawable look = lookOf(renderer);
    const glm::mat4 pose = poseOf(renderer.transform());
    const glm::vec3 scale = renderer.transform().lossyScale();
    switch (renderer.shape) {
        case engine::MeshShape::Capsule:
            // Returns rather than breaks: the parts carry their own matrices and must not be
            // followed by a single scaled mesh.
            addCapsule(out, pose, scale, look);
            return;
        case engine::MeshShape::Sphere:
            look.mesh = MeshKind::Sphere;
            break;
        case engine::MeshShape::Box:
            look.mesh = MeshKind::Box;
            break;
        case engine::MeshShape::Cylinder:
            look.mesh = MeshKind::Cylinder;
            break;
        case engine::MeshShape::Plane:
            look.mesh = MeshKind::Plane;
            break;
        case engine::MeshShape::Quad:
            look.mesh = MeshKind::Quad;
            break;
    }
    look.model = glm::scale(pose, scale);
    out.push_back(look);
}

void addSprite(std::vector<Drawable>& out, const engine::SpriteRenderer& renderer) {
    Drawable look = lookOf(renderer);
    // A texture is set only when the renderer has a sprite, so this check also covers the
    // dereference of the sprite below.
    if (!look.texture) return;
    const glm::vec3 scale = renderer.transform().lossyScale();
    const glm::vec2 size = renderer.size() * glm::vec2(scale.x, scale.y);
    if (size.x == 0 || size.y == 0) return;
    const engine::Sprite& sprite = *renderer.sprite;
    // The object's position is the sprite's pivot, while the card is centred. A pivot at the
    // bottom middle of a sprite 2 high moves the centre up by 1; a pivot of 0.5 moves nothing.
    const glm::vec3 centre{(0.5f - sprite.pivotX) * size.x, (0.5f - sprite.pivotY) * size.y, 0};
    look.mesh = MeshKind::Quad;
    look.model = glm::scale(glm::translate(poseOf(renderer.transform()), centre), {size, 1});
    // Swapped ends make the mix in View::append run backwards across the picture, so the card
    // itself need not be mirrored.
    if (renderer.flipX) std::swap(look.uvFrom.x, look.uvTo.x);
    if (renderer.flipY) std::swap(look.uvFrom.y, look.uvTo.y);
    look.lit = false;
    // Always blended, whatever the colour's alpha, since the picture may have transparent pixels
    // of its own.
    look.seeThrough = true;
    out.push_back(look);
}

// The scales turn view coordinates into -1..1 across the picture. A vertical field of 60 degrees
// has a half height of 0.577 one metre ahead and so a scaleY of 1.73; an orthographic size of 5
// gives 0.2.
Projection projectionOf(const engine::Camera& camera) {
    Projection projection;
    projection.perspective = camera.projection == engine::Projection::Perspective;
    const float halfHeight = projection.perspective ? std::tan(camera.fieldOfView * 0.5f * pi / 180)
                                                    : camera.orthographicSize;
    projection.scaleY = halfHeight > 0 ? 1 / halfHeight : 1;
    projection.scaleX = projection.scaleY / camera.aspect();
    // The near plane stays in front of the eye, and the far plane beyond the near one, whatever
    // the camera's settings say.
    projection.nearPlane = std::max(0.01f, camera.nearClipPlane);
    projection.farPlane = std::max(projection.nearPlane + 0.01f, camera.farClipPlane);
    return projection;
}

// Triangles drawn after the solid world, blended, as one unit of the far-to-near order.
struct Batch {
    std::vector<ViewVertex> triangles;
    // Shared ownership keeps the picture alive until the batch is drawn; null means colour alone.
    std::shared_ptr<const engine::Texture> texture;
    int sortingOrder = 0;
    float depth = 0;  // in front of the camera, metres
};

// One camera's look at the world: placement, projection, light and haze.
struct View {
    // The members are initialised in the order declared here: worldToView uses eye and toView, and
    // the pixel scale uses the projection, so moving a declaration can make one read another
    // before it is set.
    Projection projection;
    glm::vec3 eye;
    glm::quat toView;
    glm::mat4 worldToView;
    glm::vec3 lightInView;  // toward the light
    bool haze;
    float pixelsPerMetreAtOne;  // window pixels a metre spans one metre ahead (or anywhere)

    // frameHeight is in window pixels. With a field of 90 degrees and a frame 1000 high, a metre
    // spans 500 pixels one metre ahead.
    View(const engine::Camera& camera, float frameHeight)
        : projection(projectionOf(camera)),
          eye(camera.transform().position()),
          toView(glm::inverse(camera.transform().rotation())),
          worldToView(glm::translate(glm::mat4_cast(toView), -eye)),
          haze(camera.clearFlags == engine::CameraClearFlags::Skybox),
          pixelsPerMetreAtOne(projection.scaleY * frameHeight / 2) {
        // Light from above and over the camera's left shoulder, whichever way it looks:
        // whatever a camera shows has its lit side toward it.
        const engine::Transform& at = camera.transform();
        lightInView = toView * glm::normalize(glm::vec3(0, 0.9f, 0) - at.forward() * 0.6f -
                                              at.right() * 0.3f);
    }

    glm::vec3 toViewSpace(glm::vec3 world) const { return toView * (world - eye); }

    // Metres that still make `thinnestPixels` at this view point.
    float thinnest(glm::vec3 view) const {
        const float distance = projection.perspective ? std::max(view.z, projection.nearPlane) : 1;
        return thinnestPixels * distance / pixelsPerMetreAtOne;
    }

    // Whether a ball of `radius` around a view point can reach into the picture.
    bool mayShow(glm::vec3 centre, float radius) const {
        if (centre.z + radius < projection.nearPlane || centre.z - radius > projection.farPlane)
            return false;
        // For a perspective camera this is half the picture's size one metre ahead, for an
        // orthographic one its half size in metres at any depth.
        const glm::vec2 half{1 / projection.scaleX, 1 / projection.scaleY};
        if (!projection.perspective) {
            return std::fabs(centre.x) - radius <= half.x && std::fabs(centre.y) - radius <= half.y;
        }
        // The side planes through the eye: x = z * half.x and y = z * half.y.
        const float outX = (std::fabs(centre.x) - centre.z * half.x) / std::hypot(1.f, half.x);
        const float outY = (std::fabs(centre.y) - centre.z * half.y) / std::hypot(1.f, half.y);
        return outX <= radius && outY <= radius;
    }

    // An unlit drawable skips the light but still takes the haze. At 190 metres the haze is (190 -
    // 60) / (320 - 60) = 0.5, an even mix with the horizon colour.
    glm::vec3 shade(glm::vec3 base, glm::vec3 normal, float distance, bool lit) const {
        glm::vec3 color = base;
        if (lit) color *= ambient + diffuse * std::max(0.f, glm::dot(normal, lightInView));
        if (!haze) return color;
        const float amount = std::clamp((distance - hazeStart) / (hazeEnd - hazeStart), 0.f, 1.f);
        return glm::mix(color, skyHorizon, amount);
    }

    // The drawable's triangles in view space, lit, with the ones facing away dropped (cards and
    // ground patches show both faces). Nothing for a drawable wholly outside the picture.
    void append(const Drawable& drawable, std::vector<ViewVertex>& out) const {
        // Adds to `out` without clearing it, so the caller empties the buffer between drawables.
        const glm::mat4 model = worldToView * drawable.model;
        // Every unit mesh fits in a ball of radius 0.87 about its centre.
        const float reach =
            0.87f * std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                              glm::length(glm::vec3(model[2]))});
        if (!mayShow(glm::vec3(model[3]), reach)) return;
        // Under uneven scale, normals turned with the model matrix itself would no longer stand
        // square to the surface; the inverse transpose keeps them so.
        const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(model)));
        const bool twoSided = drawable.mesh == MeshKind::Plane || drawable.mesh == MeshKind::Quad;
        const glm::vec3 base(drawable.color);
        const Mesh& mesh = meshOf(drawable.mesh);
        for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
            glm::vec3 normal[3], view[3];
            glm::vec3 facing{0}, centroid{0};
            for (int k = 0; k < 3; ++k) {
                view[k] = model * glm::vec4(mesh[i + k].position, 1);
                normal[k] = glm::normalize(normals * mesh[i + k].normal);
                facing += normal[k];
                centroid += view[k];
            }
            // The eye is the origin of view space, so the summed corners point from the eye toward
            // the triangle, and a positive product means it faces away. Only the sign matters, so
            // neither sum is divided by three. An orthographic camera looks along z everywhere.
            const float away = projection.perspective ? glm::dot(facing, centroid) : facing.z;
            if (away > 0 && !twoSided) continue;
            // The back of a card or patch is lit as if its normal pointed toward the viewer.
            const float side = away > 0 ? -1.f : 1.f;
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 color =
                    shade(base, side * normal[k], glm::length(view[k]), drawable.lit);
                out.push_back({view[k], glm::vec4(color, drawable.color.a),
                               glm::mix(drawable.uvFrom, drawable.uvTo, mesh[i + k].uv)});
            }
        }
    }

    // A band through view points, `width(i)` metres across and facing the camera.
    template <class Width, class Color>
    void ribbon(const std::vector<glm::vec3>& points, Width width, Color color,
                std::vector<ViewVertex>& out) const {
        const std::size_t n = points.size();
        if (n < 2) return;
        std::vector<glm::vec3> sides(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The direction at a point runs from its previous to its next neighbour, which evens
            // out bends; the two end points use the one neighbour they have.
            const glm::vec3 along = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
            const glm::vec3 toEye = projection.perspective ? -points[i] : glm::vec3(0, 0, -1);
            const glm::vec3 across = glm::cross(along, toEye);
            const float length = glm::length(across);
            // The cross product vanishes where points coincide or the band runs straight at the
            // eye. The previous side is then kept, so the band does not twist, and the first point
            // falls back to up.
            sides[i] =
                length > 1e-6f ? across / length : (i > 0 ? sides[i - 1] : glm::vec3(0, 1, 0));
        }
        auto edge = [&](std::size_t i, float sign) {
            const float half = std::max(width(i), thinnest(points[i])) / 2;
            return ViewVertex{points[i] + sides[i] * (sign * half), color(i), {0, 0}};
        };
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Neighbouring segments share the same edge points, so the band has no gaps at its
            // bends.
            const ViewVertex a = edge(i, 1), b = edge(i, -1), c = edge(i + 1, -1),
                             d = edge(i + 1, 1);
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }

    std::vector<glm::vec3> toViewSpace(const std::vector<engine::Vec3>& world) const {
        std::vector<glm::vec3> view;
        view.reserve(world.size());
        for (const engine::Vec3& point : world) view.push_back(toViewSpace(point));
        return view;
    }

    float depthOf(glm::vec3 world) const { return toViewSpace(world).z; }
};

// Builds one batch for each trail, line and particle system, already in view space. Their colours
// do not pass through View::shade, so they take neither light nor haze.
void addEffects(engine::App& app, const View& view, std::vector<Batch>& batches) {
    for (const engine::TrailRenderer* trail : app.findComponents<engine::TrailRenderer>()) {
        if (!trail->isActiveAndEnabled()) continue;
        const std::vector<glm::vec3> points = view.toViewSpace(trail->positions());
        if (points.size() < 2) continue;
        Batch batch;
        batch.sortingOrder = trail->sortingOrder;
        // The whole trail is sorted by the depth of its head.
        batch.depth = points.back().z;
        // Oldest first: the newest point is the head of the trail.
        const float last = static_cast<float>(points.size() - 1);
        // The width and colour curves run from 0 at the head to 1 at the tail: with five points,
        // the second oldest is read at 1 - 1/4 = 0.75. At least two points are certain here, so
        // `last` is never zero.
        view.ribbon(
            points, [&](std::size_t i) { return trail->widthAt(1 - i / last); },
            [&](std::size_t i) { return colorOf(trail->colorAt(1 - i / last)); }, batch.triangles);
        batches.push_back(std::move(batch));
    }
    for (const engine::LineRenderer* line : app.findComponents<engine::LineRenderer>()) {
        if (!line->isActiveAndEnabled() || line->positionCount() < 2) continue;
        Batch batch;
        const std::vector<glm::vec3> points = view.toViewSpace(line->positions());
        batch.depth = points.front().z;
        view.ribbon(
            points, [&](std::size_t) { return line->width; },
            [&](std::size_t) { return colorOf(line->color); }, batch.triangles);
        batches.push_back(std::move(batch));
    }
    for (const engine::ParticleSystem* system : app.findComponents<engine::ParticleSystem>()) {
        if (!system->isActiveAndEnabled() || system->particles().empty()) continue;
        Batch batch;
        batch.texture = particleDot();
        // The system is sorted as one unit by its own position, not particle by particle.
        batch.depth = view.depthOf(system->transform().position());
        for (const engine::Particle& particle : system->particles()) {
            const glm::vec3 centre = view.toViewSpace(particle.position);
            const float half = std::max(system->startSize, view.thinnest(centre)) / 2;
            glm::vec4 color = colorOf(system->startColor);
            color.a *= 1 - system->ageOf(particle);  // fading out as it dies
            auto corner = [&](float x, float y, glm::vec2 uv) {
                // The offset is made in view space, along the picture's own x and y, so every
                // particle faces the camera without any rotation.
                return ViewVertex{centre + glm::vec3(x * half, y * half, 0), color, uv};
            };
            const ViewVertex a = corner(-1, 1, {0, 0}), b = corner(1, 1, {1, 0}),
                             c = corner(1, -1, {1, 1}), d = corner(-1, -1, {0, 1});
            batch.triangles.insert(batch.triangles.end(), {a, b, c, a, c, d});
        }
        batches.push_back(std::move(batch));
    }
}

// The App's visible mesh and sprite renderers.
std::vector<Drawable> collectDrawables(engine::App& app) {
    // Everything gathered here is in world space and independent of the camera, which lets draw
    // reuse one list for all of them.
    std::vector<Drawable> drawables;
    for (const engine::MeshRenderer* mesh : app.findComponents<engine::MeshRenderer>())
        if (mesh->isVisible()) addMesh(drawables, *mesh);
    for (const engine::SpriteRenderer* sprite : app.findComponents<engine::SpriteRenderer>())
        if (sprite->isVisible()) addSprite(drawables, *sprite);
    return drawables;
}

}  // namespace

WorldPainter::WorldPainter(Display& display) : display_(display) {}

// Returns false, with nothing drawn, when there is no camera. Otherwise the cameras draw in the
// order of the list, a later one over an earlier one where their viewports overlap.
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
    // The camera's rectangle is in fractions of the screen measured from the bottom, the canvas
    // from the top. The lower half (y = 0, height 0.5) of a screen 600 high starts at (1 - 0 -
    // 0.5) * 600 = 300.
    const CanvasRect viewport{rect.x * width, (1 - rect.y - rect.height) * height,
                              rect.width * width, rect.height * height};
    if (viewport.width <= 0 || viewport.height <= 0) return;
    const float pixels = display_.pixelsPerUnit();
    // The frame is made in window pixels rather than canvas units, so it keeps its sharpness when
    // the window is larger than the App's screen.
    const int frameWidth = static_cast<int>(std::lround(viewport.width * pixels));
    const int frameHeight = static_cast<int>(std::lround(viewport.height * pixels));
    if (camera.clearFlags == engine::CameraClearFlags::SolidColor) {
        // The same colour at top and horizon gives a flat background instead of a gradient.
        const glm::vec3 background(colorOf(camera.backgroundColor));
        raster_.begin(frameWidth, frameHeight, background, background);
    } else {
        raster_.begin(frameWidth, frameHeight, skyTop, skyHorizon);
    }
    const View view(camera, static_cast<float>(frameHeight));

    std::vector<Batch> seeThrough;
    std::vector<ViewVertex> triangles;
    for (const Drawable& drawable : drawables) {
        triangles.clear();
        view.append(drawable, triangles);
        if (drawable.seeThrough) {
            const glm::vec3 centre = drawable.model * glm::vec4(0, 0, 0, 1);
            // The triangles are copied because the buffer is used again for the next drawable. One
            // that lies outside the picture leaves an empty batch, which draws nothing.
            seeThrough.push_back(
                {triangles, drawable.texture, drawable.sortingOrder, view.depthOf(centre)});
            continue;
        }
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            raster_.triangle(view.projection, triangles[i], triangles[i + 1], triangles[i + 2],
                             drawable.texture.get());
        }
    }
    addEffects(app, view, seeThrough);
    // Sorting order comes before distance: batches of order 0 at depths 20 and 5 are drawn first,
    // in that sequence, then one of order 1 at depth 50 goes over both. Ties keep the order in
    // which they were added.
    std::stable_sort(seeThrough.begin(), seeThrough.end(), [](const Batch& a, const Batch& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder
                                                : a.depth > b.depth;
    });
    // Comes after all the solid triangles, since blending needs the colours behind it to be in the
    // frame already.
    for (const Batch& batch : seeThrough) {
        for (std::size_t i = 0; i + 2 < batch.triangles.size(); i += 3) {
            raster_.triangle(view.projection, batch.triangles[i], batch.triangles[i + 1],
                             batch.triangles[i + 2], batch.texture.get(), Blend::SeeThrough);
        }
    }
    display_.drawPixels(raster_.frame(), viewport);
}

}  // namespace frontend
