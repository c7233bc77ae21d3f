/*
 * Paints the game's pictures pixel by pixel instead of loading them. Each picture function asks
 * cached() for a sprite by name; on a miss, paint() calls a painter for every pixel, which lays
 * shapes over one another from back to front with over(). Circles, boxes and strokes are signed
 * distances that coverage() turns into smooth edges, while polygons are plain inside tests with
 * hard edges. Coordinates are texture pixels with y down, and painters add 0.5 to sample pixel
 * centres. The cache is the shared state that changes, and a mutex guards it.
 */
#include "scenes/rallyon/art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace scenes::rallyon_art {
namespace {

using engine::Color;
using engine::Vec2;

constexpr float kPi = 3.14159265f;

// Main colour first, then the second. The index is the team id and must match the cases in
// emblem(), where the last team is the default case.
const std::array<TeamColors, 8> kTeams = {{
    {Color::fromBytes(250, 200, 30), Color::fromBytes(20, 60, 150)},   // Chennai
    {Color::fromBytes(30, 90, 200), Color::fromBytes(220, 40, 50)},    // Delhi
    {Color::fromBytes(90, 40, 150), Color::fromBytes(230, 180, 60)},   // Kolkata
    {Color::fromBytes(210, 30, 40), Color::fromBytes(200, 200, 210)},  // Punjab
    {Color::fromBytes(20, 80, 170), Color::fromBytes(240, 190, 40)},   // Mumbai
    {Color::fromBytes(235, 70, 150), Color::fromBytes(30, 50, 130)},   // Rajasthan
    {Color::fromBytes(200, 20, 30), Color::fromBytes(30, 30, 30)},     // Bangalore
    {Color::fromBytes(245, 120, 20), Color::fromBytes(25, 25, 25)},    // Hyderabad
}};

const Color kWhite = Color::white();
const Color kClear = Color::clear();
const Color kSkin = Color::fromBytes(225, 170, 125);

// Coverage of a shape whose signed distance (negative inside) is `d` pixels: one pixel of
// smoothing, so edges stay clean when scaled down.
float coverage(float d) {
    // A pixel centre on the edge (d = 0) gets 0.5, half a pixel inside gets 1 and half a pixel
    // outside gets 0. Distances must therefore be in texture pixels; in other units the edge would
    // turn blurred or jagged.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Lays one colour on another with plain, not premultiplied, alpha; `amount` scales the upper
// colour's alpha. White at alpha 0.35 over an opaque colour gives 0.35 + 0.65 times the channel
// below, and stays opaque.
Color over(Color below, Color above, float amount) {
    const float a = above.a * amount;
    const float outA = a + below.a * (1 - a);
    // Both layers are fully transparent here, and the division in mix would be by zero.
    if (outA <= 0) return kClear;
    auto mix = [&](float top, float bottom) {
        return (top * a + bottom * below.a * (1 - a)) / outA;
    };
    return {mix(above.r, below.r), mix(above.g, below.g), mix(above.b, below.b), outA};
}

float circle(Vec2 p, Vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// `half` is measured from the centre to the sides and includes the rounding: the box is shrunk by
// the corner radius, measured, and grown again by the final subtraction. The first term is the
// distance outside, the second the negative depth inside.
float box(Vec2 p, Vec2 centre, Vec2 half, float corner = 0) {
    const Vec2 q = glm::abs(p - centre) - half + Vec2(corner);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

// Counts how many edges a ray from p to the right crosses; an odd number means inside, so outlines
// may be concave.
bool inPolygon(Vec2 p, const std::vector<Vec2>& points) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vec2 a = points[i], b = points[j];
        // Comparing both ends with a strict > counts a shared corner once and skips level edges,
        // which also keeps the division by b.y - a.y away from zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// A star of `n` points, scaled to the unit square's [-1, 1].
std::vector<Vec2> star(int n, float outer, float inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * n; ++i) {
        // Starts at a quarter turn and negates y below, so the first point is straight up in a
        // picture whose y points down. Five points make ten corners 36 degrees apart, outer and
        // inner in turn.
        const float a = kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(n);
        const float r = i % 2 ? inner : outer;
        points.push_back({r * std::cos(a), -r * std::sin(a)});
    }
    return points;
}

// The team's emblem at p (centred, [-1, 1] across the badge's inner disc, y down).
bool emblem(int team, Vec2 p) {
    // Answers only inside or outside. teamLogo calls this for the whole texture, so p can reach
    // about 1.4 in either direction and each shape has to limit itself.
    switch (team) {
        case 0:
            return inPolygon(p, star(5, 0.8f, 0.34f));
        case 1:
            return inPolygon(p, {{0, -0.85f},
                                 {0.3f, -0.1f},
                                 {-0.05f, 0.0f},
                                 {0.2f, 0.85f},
                                 {-0.35f, 0.05f},
                                 {0.0f, -0.05f},
                                 {-0.25f, -0.85f}});
        case 2:
            return inPolygon(p, {{-0.7f, 0.5f},
                                 {-0.7f, -0.45f},
                                 {-0.35f, 0.0f},
                                 {0, -0.6f},
                                 {0.35f, 0.0f},
                                 {0.7f, -0.45f},
                                 {0.7f, 0.5f}});
        case 3:
            // Two diagonal bands form a cross, cut off at 0.7 left and right.
            return (std::abs(p.x - p.y) < 0.22f || std::abs(p.x + p.y) < 0.22f) &&
                   std::abs(p.x) < 0.7f;
        case 4: {
            const float r = glm::length(p);
            const float a = std::atan2(p.y, p.x);
            // A disc with eight rays around it: cos(a * 8) peaks eight times in a full turn, and
            // the threshold of 0.55 leaves each ray about 14 degrees wide. The gap between 0.38
            // and 0.48 separates rays and disc.
            return r < 0.38f || (r < 0.8f && r > 0.48f && std::cos(a * 8) > 0.55f);
        }
        case 5:
            // Wavy stripes that repeat every 0.5 and are 0.2 thick. Adding 2 keeps the argument of
            // fmod positive, since fmod keeps the sign and negative values would break the
            // pattern; 2 is also a whole number of periods, so nothing shifts.
            return std::abs(std::fmod(p.y + 0.25f * std::sin(p.x * 5) + 2.0f, 0.5f) - 0.25f) <
                       0.1f &&
                   glm::length(p) < 0.75f;
        case 6:
            return inPolygon(p, {{-0.7f, -0.6f},
                                 {0, 0.1f},
                                 {0.7f, -0.6f},
                                 {0.7f, -0.2f},
                                 {0, 0.5f},
                                 {-0.7f, -0.2f}}) ||
                   inPolygon(p, {{-0.7f, 0.0f},
                                 {0, 0.7f},
                                 {0.7f, 0.0f},
                                 {0.7f, 0.3f},
                                 {0, 0.95f},
                                 {-0.7f, 0.3f}});
        default: {
            const Vec2 q = p - Vec2(0, 0.2f);
            // A disc joined to a wedge that starts as a point at y -0.85 and is 0.55 wide on each
            // side at y 0.2, exactly the disc's radius, so the sides run into it without a step.
            const bool drop =
                glm::length(q) < 0.55f ||
                (p.y < 0.2f && p.y > -0.85f && std::abs(p.x) < 0.55f * (p.y + 0.85f) / 1.05f);
            // A round hole low in the drop lets the main colour show through.
            return drop && !(glm::length(p - Vec2(0, 0.35f)) < 0.22f);
        }
    }
}

float segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    // The nearest point on the line, as a fraction from a to b; clamping it to 0..1 measures from
    // the ends beyond them, which gives the strokes round caps.
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - a - t * ab);
}

using Stroke = std::vector<Vec2>;

// Points along an ellipse's arc, angles in degrees (0 right, 90 down: y points down).
Stroke arc(Vec2 centre, Vec2 radius, float from, float to, Stroke line = {}) {
    // Appends 17 points to `line`, so a stroke passed in is continued by the arc. Angles may pass
    // 360 or run backwards, since the order of from and to sets the direction.
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = (from + (to - from) * static_cast<float>(i) / kSteps) * kPi / 180;
        line.push_back(centre + radius * Vec2(std::cos(a), std::sin(a)));
    }
    return line;
}

// The run numbers as pen strokes in a 10 x 14 box around 0, y down: round and even at any
// size, where a grid of squares showed its steps.
std::vector<Stroke> digitStrokes(int digit) {
    switch (digit) {
        case 1:
            return {{{-3, -4.5f}, {0.5f, -7}, {0.5f, 7}}, {{-3, 7}, {4, 7}}};
        case 2: {
            // The arc runs from the upper left over the top, past 360, to 20 degrees on the right,
            // near (3.9, -1.6). The two points added next make the slanted stroke and the base.
            Stroke line = arc({0, -3}, {4.2f, 4}, 200, 380);
            line.insert(line.end(), {{-4.5f, 7}, {4.5f, 7}});
            return {line};
        }
        case 3:
            // The inner call runs first and draws the upper bow, which ends at 450 degrees, its
            // lowest point (0, -0.2). The lower bow starts at its highest point, 3.3 - 3.5 = -0.2,
            // so the two join.
            return {
                arc({0, 3.3f}, {4.3f, 3.5f}, -90, 145, arc({0, -3.6f}, {3.9f, 3.4f}, 215, 450))};
        case 4:
            return {{{2.5f, 7}, {2.5f, -7}, {-5, 3}, {5, 3}}};
        case 6:
            // A closed loop and a long flat arc. At 180 degrees the arc is at 4.5 - 8.8 = -4.3, y
            // 2.6, which is the loop's leftmost point, so the stem flows into it.
            return {arc({0, 2.6f}, {4.3f, 4.2f}, 0, 360),
                    arc({4.5f, 2.6f}, {8.8f, 9.2f}, 263, 180)};
        default:
            return {};
    }
}

// Distance from p to the nearest stroke.
float strokesDistance(const std::vector<Stroke>& strokes, Vec2 p) {
    // With no strokes the distance stays huge and nothing is drawn.
    float nearest = 1e9f;
    for (const Stroke& line : strokes)
        for (std::size_t i = 1; i < line.size(); ++i)
            nearest = std::min(nearest, segment(p, line[i - 1], line[i]));
    return nearest;
}

// One painted picture per name for the whole process: the scenes are rebuilt on every load.
SpritePtr cached(const std::string& name, const std::function<SpritePtr()>& make) {
    // The lock is held while make() paints, so two threads cannot paint the same name twice. The
    // mutex is not recursive, so make() must not call cached() itself.
    static std::mutex lock;
    static std::map<std::string, SpritePtr> made;
    std::lock_guard<std::mutex> guard(lock);
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    // Callers asking for the same name share one sprite. The entry stays in the map until the
    // process ends, which keeps the picture alive between scenes.
    return made.emplace(name, make()).first->second;
}

Color stumpsPixel(Vec2 p, bool knocked) {
    Color out = kClear;
    const Color wood = Color::fromBytes(240, 225, 190);
    for (int i = -1; i <= 1; ++i) {
        // Spreads the three stumps: the leans are -0.35, 0.15 and 0.65 from left to right.
        const float lean = knocked ? 0.5f * static_cast<float>(i) + 0.15f : 0;
        // The pixel is moved back to where it would lie on an upright middle stump, so one box
        // serves all three. The foot at y 120 stays put; at the top, y 20, the right stump leans
        // by -100 * 0.65 = -65 pixels, which makes the fallen stumps cross.
        const Vec2 q = {p.x - 22 * static_cast<float>(i) - lean * (p.y - 120), p.y};
        out = over(out, wood, coverage(box(q, {64, 70}, {5, 50}, 3)));
    }
    if (!knocked)
        out = over(out, Color::fromBytes(200, 60, 40), coverage(box(p, {64, 18}, {32, 4}, 2)));
    else
        out = over(out, Color::fromBytes(200, 60, 40), coverage(box(p, {100, 12}, {14, 4}, 2)));
    return out;
}

}  // namespace

const TeamColors& teamColors(int teamId) {
    // Ids outside the table take the nearest entry: -3 gives the first team's colours and 12 the
    // last one's.
    return kTeams[static_cast<std::size_t>(std::clamp(teamId, 0, 7))];
}

SpritePtr paint(const std::string& name, int width, int height, const Painter& painter) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = width;
    texture->height = height;
    texture->name = name;
    // Four bytes per pixel, row by row from the top; the cast comes first so that the product is
    // computed in size_t and not in int.
    texture->rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color c = painter(x, y);
            for (float channel : {c.r, c.g, c.b, c.a})
                texture->rgba.push_back(
                    static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)));
        }
    }
    // The rectangle covers the whole texture, so each sprite has a texture to itself.
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->rect = {0, 0, width, height};
    sprite->texture = std::move(texture);
    sprite->name = name;
    return sprite;
}

SpritePtr teamLogo(int teamId) {
    return cached("logo" + std::to_string(teamId), [teamId] {
        const TeamColors& c = teamColors(teamId);
        return paint("logo", 128, 128, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            Color out = over(kClear, c.second, coverage(circle(p, {64, 64}, 62)));
            out = over(out, c.main, coverage(circle(p, {64, 64}, 54)));
            // Taking the absolute distance to a circle and subtracting 1.5 gives a ring 3 pixels
            // wide, from radius 48.5 to 51.5.
            out = over(out, kWhite, coverage(std::abs(circle(p, {64, 64}, 50)) - 1.5f));
            // Scaled so that a radius of 46 pixels becomes 1, which keeps the emblem clear of the
            // white ring at 48.5.
            const Vec2 unit = (p - Vec2(64)) / 46.0f;
            if (emblem(teamId, unit)) out = over(out, c.second, 1);
            return out;
        });
    });
}

SpritePtr teamDisc(int teamId) {
    return cached("disc" + std::to_string(teamId), [teamId] {
        const TeamColors& c = teamColors(teamId);
        return paint("disc", 128, 128, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            // The shadow goes down first, shifted by (2, 4), so only the crescent beyond the disc
            // remains visible.
            Color out =
                over(kClear, Color::fromBytes(0, 0, 0, 90), coverage(circle(p, {66, 68}, 60)));
            out = over(out, c.second, coverage(circle(p, {64, 64}, 60)));
            out = over(out, c.main, coverage(circle(p, {64, 64}, 48)));
            out = over(out, Color{1, 1, 1, 0.35f}, coverage(circle(p, {52, 50}, 18)));
            // Painted after the translucent highlight, which reaches into the centre and would
            // otherwise tint the hub.
            out = over(out, c.second, coverage(circle(p, {64, 64}, 14)));
            return out;
        });
    });
}

SpritePtr teamFigure(int teamId) {
    return cached("figure" + std::to_string(teamId), [teamId] {
        const TeamColors& c = teamColors(teamId);
        return paint("figure", 128, 128, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            Color out =
                over(kClear, Color::fromBytes(0, 0, 0, 80), coverage(circle(p, {66, 70}, 56)));
            // Shoulders as a wide capsule, a stripe of the second colour, the head on top.
            out = over(out, c.main, coverage(box(p, {64, 64}, {54, 30}, 28)));
            // The stripe is as wide as the shoulders but has squarer ends, so it is multiplied by
            // 1 or 0 to cut it off at the shoulders' outline.
            out = over(out, c.second,
                       coverage(box(p, {64, 64}, {54, 6}, 3)) *
                           (box(p, {64, 64}, {54, 30}, 28) < 0 ? 1.0f : 0.0f));
            out = over(out, c.second, coverage(circle(p, {64, 64}, 28)));
            out = over(out, kSkin, coverage(circle(p, {64, 64}, 23)));
            // This dark circle touches the top of the skin circle, both at y 41, and ends 12
            // pixels above its bottom, so skin shows mainly at the lower side.
            out = over(out, Color::fromBytes(40, 30, 25), coverage(circle(p, {64, 58}, 17)));
            return out;
        });
    });
}

SpritePtr tapButton(int teamId) {
    return cached("tap" + std::to_string(teamId), [teamId] {
        const TeamColors& c = teamColors(teamId);
        return paint("tap", 192, 192, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            // The shadow sits 6 pixels lower and ends exactly at the texture's bottom edge, 102 +
            // 90 = 192.
            Color out =
                over(kClear, Color::fromBytes(0, 0, 0, 110), coverage(circle(p, {96, 102}, 90)));
            out = over(out, c.second, coverage(circle(p, {96, 96}, 90)));
            out = over(out, c.main, coverage(circle(p, {96, 96}, 76)));
            // An upward chevron: the shove.
            const bool chevron =
                inPolygon(p, {{56, 118}, {96, 70}, {136, 118}, {136, 140}, {96, 94}, {56, 140}});
            if (chevron) out = over(out, kWhite, 1);
            return out;
        });
    });
}

SpritePtr runToken(int run) {
    return cached("token" + std::to_string(run), [run] {
        // A negative run is the wicket token, red with stumps; 6 and 4 have colours of their own
        // and other runs share the green.
        const Color fill = run < 0    ? Color::fromBytes(200, 30, 40)
                           : run == 6 ? Color::fromBytes(120, 40, 170)
                           : run == 4 ? Color::fromBytes(20, 120, 200)
                                      : Color::fromBytes(30, 150, 80);
        // Worked out once, outside the painter, rather than for each of the 9216 pixels.
        const std::vector<Stroke> strokes = digitStrokes(run);
        return paint("token", 96, 96, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            Color out =
                over(kClear, Color::fromBytes(0, 0, 0, 90), coverage(circle(p, {49, 51}, 44)));
            out = over(out, kWhite, coverage(circle(p, {48, 48}, 44)));
            out = over(out, fill, coverage(circle(p, {48, 48}, 38)));
            if (run < 0) {
                // Three stumps 12 pixels apart with a bail across their tops.
                for (int i = -1; i <= 1; ++i)
                    out = over(out, kWhite, coverage(box(p, {48.0f + 12 * i, 52}, {3.5f, 20}, 2)));
                out = over(out, kWhite, coverage(box(p, {48, 29}, {17, 3}, 1.5f)));
            } else {
                constexpr float kScale = 2.6f;  // texture pixels per unit of the digit's box
                // The pixel is converted to the digit's units and the distance back to pixels, so
                // that coverage() still smooths over one pixel. The 10 by 14 box becomes 26 by
                // about 36 pixels, and strokes are 6.8 thick. A run without strokes leaves the
                // disc plain.
                const float d = strokesDistance(strokes, (p - Vec2(48)) / kScale) * kScale;
                out = over(out, kWhite, coverage(d - 3.4f));
            }
            return out;
        });
    });
}

SpritePtr wrestlingRing(float matRadius, float apron) {
    return cached("wrestlingRing", [matRadius, apron] {
        // Painted at the size it is shown on a phone, so that its long edges stay smooth.
        constexpr int kSize = 512;
        // The texture's width spans mat and apron on both sides, so their sum must be above zero.
        // A mat of 4 with an apron of 1 gives 512 / 10 = 51.2 pixels per unit and a mat radius of
        // 204.8.
        const float perUnit = kSize / (2 * (matRadius + apron));
        const Vec2 centre{kSize / 2.0f};
        return paint("wrestlingRing", kSize, kSize, [&](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            Color out = over(kClear, Color::fromBytes(214, 170, 110),
                             coverage(circle(p, centre, kSize / 2.0f - 1)));
            out = over(out, Color::fromBytes(236, 204, 150),
                       coverage(circle(p, centre, matRadius * perUnit)));
            // The boundary line is centred at 95 percent of the mat's radius and is 0.18 units
            // thick, so it scales with the ring instead of having a fixed pixel width.
            const float line =
                std::abs(circle(p, centre, 0.95f * matRadius * perUnit)) - 0.09f * perUnit;
            return over(out, Color::fromBytes(150, 40, 40), coverage(line));
        });
    });
}

SpritePtr stumps(bool knockedOver) {
    // The two states have separate names, so both can be cached side by side.
    return cached(knockedOver ? "stumpsOut" : "stumps", [knockedOver] {
        return paint("stumps", 128, 128, [&](int x, int y) {
            return stumpsPixel({x + 0.5f, y + 0.5f}, knockedOver);
        });
    });
}

SpritePtr roundedBox() {
    return cached("rounded", [] {
        return paint("rounded", 96, 96, [](int x, int y) {
            return over(kClear, kWhite,
                        coverage(box({x + 0.5f, y + 0.5f}, {48, 48}, {47, 47}, 26)));
        });
    });
}

SpritePtr ring() {
    return cached("ring", [] {
        return paint("ring", 256, 256, [](int x, int y) {
            // Covers radius 118 to 126, just inside the texture's half width of 128.
            const float d = std::abs(circle({x + 0.5f, y + 0.5f}, {128, 128}, 122)) - 4;
            return over(kClear, kWhite, coverage(d));
        });
    });
}

SpritePtr dot() {
    return cached("dot", [] {
        return paint("dot", 128, 128, [](int x, int y) {
            return over(kClear, kWhite, coverage(circle({x + 0.5f, y + 0.5f}, {64, 64}, 62)));
        });
    });
}

SpritePtr resultBadge(int result) {
    return cached("result" + std::to_string(result), [result] {
        // 0 paints the cup, 1 the cross on grey, and any other value the two bars on blue.
        return paint("result", 192, 192, [result](int x, int y) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            const Color gold = Color::fromBytes(245, 190, 40);
            const Color grey = Color::fromBytes(150, 160, 175);
            Color out = kClear;
            if (result == 0) {
                // A cup: bowl, handles, stem and base.
                out = over(out, gold, coverage(std::max(circle(p, {96, 44}, 58), 44 - p.y)));
                out = over(out, gold, coverage(std::abs(circle(p, {40, 62}, 20)) - 5));
                out = over(out, gold, coverage(std::abs(circle(p, {152, 62}, 20)) - 5));
                out = over(out, gold, coverage(box(p, {96, 124}, {10, 22})));
                out = over(out, gold, coverage(box(p, {96, 156}, {42, 11}, 4)));
                if (inPolygon((p - Vec2(96, 68)) / 24.0f, star(5, 1, 0.42f)))
                    out = over(out, kWhite, 1);
            } else if (result == 1) {
                out = over(out, grey, coverage(circle(p, {96, 96}, 80)));
                const Vec2 q = p - Vec2(96);
                // Two diagonal bands, cut to a square of 44 pixels each way so that the arms stay
                // within the disc.
                const bool cross = (std::abs(q.x - q.y) < 14 || std::abs(q.x + q.y) < 14) &&
                                   std::abs(q.x) < 44 && std::abs(q.y) < 44;
                if (cross) out = over(out, kWhite, 1);
            } else {
                out = over(out, Color::fromBytes(80, 160, 220), coverage(circle(p, {96, 96}, 80)));
                // Two level bars, each 20 high with a gap of 20 between them, placed evenly about
                // the centre at y 96.
                out = over(out, kWhite, coverage(box(p, {96, 76}, {44, 10}, 4)));
                out = over(out, kWhite, coverage(box(p, {96, 116}, {44, 10}, 4)));
            }
            return out;
        });
    });
}

}  // namespace scenes::rallyon_art
