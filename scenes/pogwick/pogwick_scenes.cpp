#include "scenes/pogwick/pogwick_scenes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "games/cricket/pogwick/pogwick.h"

namespace scenes {
namespace {

using cricket::pogwick_gameUIController;
using engine::App;
using engine::Color;
using engine::GameObject;
using engine::MeshShape;
using engine::Transform;
using engine::Vec3;
using shell::Challenge;

constexpr const char* kLabelTemplate = "pogwick_animateLbl";
constexpr float kPi = 3.14159265f;

// --- pads

// The digits as pen strokes in a box 4 wide and 6 high (y up), for a smooth picture at any
// size: each a list of polylines.
using Stroke = std::vector<engine::Vec2>;

Stroke ellipse(engine::Vec2 centre, engine::Vec2 radius) {
    Stroke points;
    for (int i = 0; i <= 32; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 32;
        points.push_back(centre + engine::Vec2(radius.x * std::cos(a), radius.y * std::sin(a)));
    }
    return points;
}

std::vector<Stroke> digitStrokes(int digit) {
    const Stroke six{{3.3f, 5.7f}, {2.4f, 6},    {1.4f, 6},   {0.5f, 5},    {0.2f, 3},
                     {0.3f, 1.2f}, {1.2f, 0},    {2.8f, 0},   {3.7f, 0.9f}, {3.7f, 2.3f},
                     {2.8f, 3.4f}, {1.3f, 3.4f}, {0.3f, 2.4f}};
    switch (digit) {
        case 0:
            return {ellipse({2, 3}, {1.8f, 2.8f})};
        case 1:
            return {{{1, 4.8f}, {2.2f, 6}, {2.2f, 0}}, {{1, 0}, {3.4f, 0}}};
        case 2:
            return {{{0.3f, 4.5f},
                     {0.8f, 5.6f},
                     {2, 6},
                     {3.2f, 5.6f},
                     {3.7f, 4.6f},
                     {3.4f, 3.6f},
                     {0.2f, 0},
                     {3.8f, 0}}};
        case 3:
            return {{{0.3f, 5.6f},
                     {1.5f, 6},
                     {2.8f, 6},
                     {3.6f, 5.3f},
                     {3.6f, 4},
                     {2.6f, 3.1f},
                     {1.4f, 3.1f}},
                    {{2.6f, 3.1f}, {3.7f, 2.2f}, {3.7f, 0.9f}, {2.8f, 0}, {1.2f, 0}, {0.2f, 0.5f}}};
        case 4:
            return {{{2.8f, 0}, {2.8f, 6}, {0.2f, 1.6f}, {3.9f, 1.6f}}};
        case 5:
            return {{{3.6f, 6},
                     {0.6f, 6},
                     {0.4f, 3.4f},
                     {1.5f, 3.8f},
                     {2.8f, 3.8f},
                     {3.7f, 2.9f},
                     {3.7f, 1},
                     {2.8f, 0},
                     {1.2f, 0},
                     {0.2f, 0.6f}}};
        case 6:
            return {six};
        case 7:
            return {{{0.2f, 6}, {3.8f, 6}, {1.4f, 0}}};
        case 8:
            return {ellipse({2, 4.55f}, {1.5f, 1.45f}), ellipse({2, 1.55f}, {1.8f, 1.55f})};
        default: {
            Stroke nine;  // a six turned over
            for (const engine::Vec2 point : six) nine.push_back(engine::Vec2(4, 6) - point);
            return {nine};
        }
    }
}

float distanceToSegment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
    const engine::Vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

// A dark digit on a round white disc with a dark rim, 256 x 256 pixels, for a pad's top: the
// strokes and the disc's edge shade their border pixels, so the pad reads crisply from afar.
std::shared_ptr<const engine::Sprite> digitSprite(int digit) {
    constexpr int kSize = 256;
    constexpr float kCentre = kSize / 2.0f, kUnit = 27, kPen = 0.36f;  // pen radius in units
    const std::vector<Stroke> strokes = digitStrokes(digit);
    return paintedSprite("pad" + std::to_string(digit), kSize, kSize, [&](int x, int y) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const float r = std::hypot(px - kCentre, py - kCentre);
        const auto cover = [](float edge) { return std::clamp(edge + 0.5f, 0.0f, 1.0f); };
        if (r > 122.5f) return 0;
        // Outside in: the rim, then the disc with the digit on it.
        const float rim = cover(r - 111);
        // On the pad the picture runs bottom-up and right to left, as the batter looks at it.
        const engine::Vec2 at{2 - (px - kCentre) / kUnit, 3 + (py - kCentre) / kUnit};
        float nearest = 1e9f;
        for (const Stroke& stroke : strokes) {
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                nearest = std::min(nearest, distanceToSegment(at, stroke[i - 1], stroke[i]));
            }
        }
        const float ink = std::max(rim, cover((kPen - nearest) * kUnit));
        return std::max(1, static_cast<int>(250 - 210 * ink));
    });
}

Color padColour(int value) {
    switch (value) {
        case 1:
            return Color::fromBytes(70, 160, 220);
        case 2:
            return Color::fromBytes(60, 190, 120);
        case 3:
            return Color::fromBytes(240, 170, 40);
        case 4:
            return Color::fromBytes(230, 90, 60);
        default:
            return Color::fromBytes(170, 70, 200);
    }
}

void buildPads(App& app, const PogwickField& f) {
    GameObject& pads = thing(app, "scoringPads", nullptr, Vec3(0));
    for (const ScoringPad& pad : f.pads) {
        const std::string tag = cricket::kPadTag + std::to_string(pad.value);
        Vec3 at = placeOf(f, pad.at);
        at.y = f.padHeight / 2;
        GameObject& box = thing(app, tag, &pads.transform(), at);
        box.transform().setLocalEulerAngles({0, pad.at.bearing, 0});
        auto& solid = collider<engine::BoxCollider>(box, tag, false);
        solid.size = {pad.width, f.padHeight, pad.depth};
        solid.material = {0.4f, f.padBounciness};
        look(app, box, MeshShape::Box, solid.size, padColour(pad.value));
        // The printed value faces the batter, who looks down the ground.
        const float side = std::min(pad.width, pad.depth) * 0.8f;
        auto& face = look(app, box, MeshShape::Plane, {side, 1, side}, Color::white(),
                          {0, f.padHeight / 2 + 0.01f, 0});
        face.sprite = digitSprite(pad.value);
    }
}

void buildBoundary(App& app, const PogwickField& f) {
    GameObject& rope = thing(app, "boundary", nullptr, {0, 0, f.fieldCentreZ});
    const float step = 2 * kPi / static_cast<float>(f.boundarySegments);
    const float width = 2 * (f.boundaryRadius + 2) * std::tan(step / 2) + 0.1f;
    for (int i = 0; i < f.boundarySegments; ++i) {
        const float a = step * static_cast<float>(i);
        const float r = f.boundaryRadius + 1;
        GameObject& piece = thing(app, cricket::kBoundaryTag, &rope.transform(),
                                  {r * std::sin(a), f.boundaryHeight / 2, r * std::cos(a)});
        piece.transform().setLocalEulerAngles({0, a * 180 / kPi, 0});
        collider<engine::BoxCollider>(piece, cricket::kBoundaryTag, true).size = {
            width, f.boundaryHeight, 2};
    }
}

void buildIntro(App& app, Transform& stage) {
    GameObject& overlay = widget(app, "introOverlay", stage, {0, 0}, {700, 1400});
    overlay.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 170);
    playIntro(overlay, overlay.addComponent<cricket::pogwick_animatorInterface>());
}

class PogwickScene : public BattingScene<match::Pogwick> {
public:
    explicit PogwickScene(const PogwickField& field) : BattingScene(field), pogwick_(field) {}

protected:
    cricket::BattingMatchController<match::Pogwick>& addController(GameObject& object) override {
        game_ = &object.addComponent<pogwick_gameUIController>();
        return *game_;
    }
    void buildScoring(App& app) override {
        buildPads(app, pogwick_);
        buildBoundary(app, pogwick_);
    }
    cricket::BallFlight& addBallController(GameObject& ball) override {
        ball_ = &ball.addComponent<cricket::pogwick_ballController>();
        return *ball_;
    }
    cricket::DeliveryManager& addDeliveryManager(GameObject& object) override {
        return object.addComponent<cricket::pogwick_UIManager>();
    }
    std::string labelTemplate() const override { return kLabelTemplate; }
    void finish(App& app, const FieldParts& parts, bool challenge) override {
        game_->shot_details = pogwick_.pitchingBox;
        game_->batsmanAnimator = parts.batter;
        GameObject& glow = thing(app, "glow", &parts.ball->transform(), Vec3(0));
        // The ball is scaled by 1.3 in play; the glow is sized in metres.
        look(app, glow, MeshShape::Sphere, Vec3(pogwick_.glowSize / 1.3f),
             Color::fromBytes(255, 240, 120, 110));
        ball_->glowObj = glow;
        // As in Zandor, the swipe area is the batter's control: a swipe lifted as the ball
        // arrives hits harder than one lifted early.
        if (cricket::Flick* swipe = game_->gesture()) {
            swipe->onRelease =
                [game = engine::Ref<pogwick_gameUIController>(*game_)](const cricket::Flick&) {
                    if (game) game->timeShot();
                };
        }
        if (!challenge) buildIntro(app, *parts.stage);
    }

private:
    const PogwickField& pogwick_;
    pogwick_gameUIController* game_ = nullptr;
    cricket::pogwick_ballController* ball_ = nullptr;
};

}  // namespace

PogwickField::PogwickField() {
    // The pads of an arc nearly touch, so that a ball landing in the arc scores.
    const auto arc = [this](int value, float radius, float bearing) {
        pads.push_back({value, {radius, bearing}, 0.33f * radius, 9.0f});
    };
    // Near arc, where a badly timed hit lands: ones and twos in turn.
    for (const auto& [value, bearing] :
         {std::pair{1, -62}, {2, -40}, {1, -19}, {2, 0}, {1, 19}, {2, 40}, {1, 62}}) {
        arc(value, 28.2f, static_cast<float>(bearing));
    }
    // Far arc, reached by a well-timed hit: fours, and the rope beyond for the best timed.
    for (int bearing : {-52, -34, -14, 0, 14, 34, 52}) arc(4, 38.1f, static_cast<float>(bearing));
    // A bigger ground than Zandor's: the hit is fast (the bat's 30..40 m/s on top of the swipe),
    // so only a well-timed one carries to the rope.
    boundaryRadius = 47;
    swipeForceMax = 10;
    // A shot played into a fielder is usually caught, one into a gap is not.
    fielderCatchRadius = 2.5f;
    // The batter's view from high behind him: the swipe's loft is measured in this camera's
    // frame, so looking down the ground keeps most hits low enough to land within the 2.5 s
    // a ball flies.
    battingCamPosition = {0.0f, 12.8f, 32.0f};
    battingCamTarget = {0.0f, 0.0f, 7.0f};
    battingFieldOfView = 50;
    // Bullet-style damping: 0.75 keeps a quarter of the speed after one second in the air.
    ballDrag = 0.75f;
    pitchingBox = scenes::pitchingBox("dynamic", {-0.5f, 0, 7.5f}, {0.4f, 0, 13.5f});
}

std::vector<Challenge> pogwickChallengeLevels() {
    return {
        scoreLevel(2, 6, 6),   sixesLevel(2, 1, 12),  scoreLevel(3, 24, 12), foursLevel(3, 1, 30),
        foursLevel(3, 1, 18),  scoreLevel(2, 16, 12), scoreLevel(2, 14, 6),  sixesLevel(3, 3, 18),
        foursLevel(4, 2, 48),  foursLevel(4, 2, 36),  scoreLevel(3, 18, 6),  sixesLevel(2, 2, 12),
        foursLevel(2, 1, 30),  foursLevel(2, 1, 18),  foursLevel(2, 1, 12),  scoreLevel(2, 28, 18),
        sixesLevel(3, 2, 6),   sixesLevel(3, 5, 24),  scoreLevel(3, 58, 24), sixesLevel(2, 3, 18),
        scoreLevel(3, 60, 18), scoreLevel(2, 50, 18), scoreLevel(1, 26, 18), sixesLevel(3, 6, 24),
    };
}

void registerPogwickScenes(App& app, const PogwickField& field) {
    if (!app.hasTemplate(kLabelTemplate)) {
        app.registerTemplate(kLabelTemplate, [](App& a) -> GameObject& {
            return resultLabelTemplate<cricket::pogwick_animateLbl>(
                a, {"0", "1", "2", "3", "4", "6", "START", "GO", "OUT"});
        });
    }
    app.registerScene("pogwickGame", [field](App& a) { PogwickScene(field).build(a, false); });
    app.registerScene("pogwickChallenge", [field](App& a) { PogwickScene(field).build(a, true); });
}

}  // namespace scenes
