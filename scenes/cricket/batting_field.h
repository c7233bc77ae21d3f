// The ground both batting games are played on, with every value a level designer sets on it:
// pitch, stumps, fielders and their layouts, the bowler, the ball, cameras, crowd, sounds, the
// swipe, boards, labels and the back button. A game's scene extends it with its own scoring
// objects (Zandor's zones, Pogwick's pads) and its own controllers.
//
// The field, in metres: the batter's stumps stand at z = 17, the bowler's at z = -3.12 (a
// 20.12 m pitch), the ball travels towards +z and the batting camera looks back down the pitch
// from behind the batter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "games/cricket/batting/innings.h"
#include "shell/records/records.h"

namespace scenes {

// A shot family's pitching box (x and z drawn, y from the lower corner).
inline cricket::shotUtility pitchingBox(std::string name, engine::Vec3 min, engine::Vec3 max) {
    cricket::shotUtility box;
    box._shotName = std::move(name);
    box._minRange = min;
    box._maxRange = max;
    return box;
}

// A place on the field: metres from the pitch's centre and degrees from straight down the
// ground behind the bowler (positive towards +x, negative towards -x).
struct FielderSpot {
    float radius = 0;
    float bearing = 0;
};

struct BattingField {
    // --- pitch
    float batterStumpsZ = 17.0f;
    float bowlerStumpsZ = -3.12f;
    float stumpHeight = 0.71f;
    float stumpGap = 0.114f;  // between stump centres
    float stumpThickness = 0.036f;
    float pitchWidth = 3.05f;
    float fieldCentreZ = 6.94f;    // the middle of the pitch
    float boundaryRadius = 33.0f;  // the rope, around the pitch's centre
    int ropeSegments = 48;         // pieces of the boundary rope, for the eye

    // --- the stadium round the rope
    float sightScreenWidth = 14;
    float sightScreenHeight = 5;
    int standSegments = 24;  // stand pieces round the ground
    int standTiers = 3;
    int fansPerTier = 24;
    float markerSize = 0.5f;  // metres across the bounce marker

    // --- the delivery
    engine::Vec3 releasePoint{0.3f, 2.1f, -1.8f};
    float swingStartZ = 11.0f;  // reachMinLimit
    float hitLineZ = 15.6f;     // reachMaxLimit, in front of the batter's stumps
    float ballSpeed = 24.0f;    // m/s
    float bounceScalar = 0.06f;
    float ballRadius = 0.08f;  // before the ball's scale of 1.3
    float ballDrag = 0.2f;     // fraction of speed lost per second, rolling and flying
    float ballBounciness = 0.35f;
    // Where deliveries pitch: yorkers, full, good length and short balls.
    std::vector<cricket::shotUtility> pitchingBoxes{
        pitchingBox("yorker", {-0.15f, 0, 14.0f}, {0.2f, 0, 14.8f}),
        pitchingBox("full", {-0.3f, 0, 11.6f}, {0.3f, 0, 13.6f}),
        pitchingBox("goodLength", {-0.45f, 0, 8.6f}, {0.35f, 0, 11.6f}),
        pitchingBox("short", {-0.5f, 0, 5.5f}, {0.4f, 0, 8.6f}),
    };
    // Run-ups in the bowler's local z; the release comes at the end of the run.
    cricket::ballingEnum spin{-7.5f, -3.6f, 0.9f};
    cricket::ballingEnum fast{-15.0f, -3.6f, 1.5f};
    double spinReleaseSeconds = 1.05;
    double fastReleaseSeconds = 1.65;
    int roundStart = 3;

    // --- the swipe: the longest swipe reaches the top of the firm rows of the swing table,
    // so that a hit's reach comes from its timing more than from its length
    float swipeForceMax = 12;

    // --- fielders: nine, in three layouts. Every line a batter can hit straight or square
    // is guarded in at least one layout and open in another, so a batter who reads the field
    // finds the gap of the over, and one who plays the same shot every ball is caught.
    std::vector<std::vector<FielderSpot>> layouts{
        {{17, -5},
         {17, 22},
         {18, -40},
         {18, 60},
         {18, -90},
         {18, 90},
         {36, 13},
         {36, -22},
         {36, 45}},
        {{17, 5},
         {17, -22},
         {18, 40},
         {18, -60},
         {18, -90},
         {18, 90},
         {36, -13},
         {36, 22},
         {36, -45}},
        {{17, -13},
         {17, 13},
         {18, -50},
         {18, 50},
         {36, 0},
         {36, -30},
         {36, 30},
         {36, -70},
         {36, 70}},
    };
    // The reach in which a fielder takes a ball still in the air: a dive, not arms' length, so
    // that a shot played into a fielder is usually caught.
    float fielderCatchRadius = 3.5f;
    float fielderChestHeight = 1.3f;
    float fielderBodyRadius = 0.35f;
    float fielderHeight = 1.8f;
    // The bowler after the run: his body, and the reach in which he catches a straight hit.
    float bowlerSide = 0.55f;  // x of the bowling arm's shoulder line
    engine::Vec3 bowlerBody{0.6f, 1.9f, 0.5f};
    engine::Vec3 bowlerReach{1.6f, 2.6f, 1.2f};
    // The keeper stops what passes the stumps; he takes no catches.
    float keeperBehindStumps = 3.5f;

    // --- cameras
    engine::Vec3 battingCamPosition{0.0f, 2.9f, 23.0f};
    engine::Vec3 battingCamTarget{0.0f, 1.0f, 4.0f};
    float battingFieldOfView = 52;
    engine::Vec3 followCamPosition{0.0f, 16.0f, 30.0f};
    float followFieldOfView = 60;

    std::vector<std::string> kits{"kit_blue", "kit_orange", "kit_green", "kit_maroon"};
};

// Challenge levels: a run total, a count of fours or of sixes, each in `balls` balls with
// `wickets` wickets in hand.
inline shell::Challenge scoreLevel(int wickets, int runs, int balls) {
    return {shell::ChallengeType::targetScore, wickets, runs, 0, balls};
}
inline shell::Challenge foursLevel(int wickets, int count, int balls) {
    return {shell::ChallengeType::targetFour, wickets, 0, count, balls};
}
inline shell::Challenge sixesLevel(int wickets, int count, int balls) {
    return {shell::ChallengeType::targetSix, wickets, 0, count, balls};
}

// The world position of a place on the field.
engine::Vec3 placeOf(const BattingField& f, FielderSpot spot);

// --- building blocks for the games' own pieces

engine::GameObject& thing(engine::App& app, const std::string& name, engine::Transform* parent,
                          engine::Vec3 position);
// A visible primitive on its own child, so that the body's scale never stretches it.
engine::MeshRenderer& look(engine::App& app, engine::GameObject& owner, engine::MeshShape shape,
                           engine::Vec3 size, engine::Color color,
                           engine::Vec3 offset = engine::Vec3(0));
engine::GameObject& widget(engine::App& app, const std::string& name, engine::Transform& parent,
                           engine::Vec2 at, engine::Vec2 size);
engine::Text& label(engine::App& app, const std::string& name, engine::Transform& parent,
                    engine::Vec2 at, engine::Vec2 size, int fontSize, const std::string& text = {});

template <class C>
C& collider(engine::GameObject& object, const std::string& tag, bool trigger) {
    object.setTag(tag);
    C& made = object.addComponent<C>();
    made.isTrigger = trigger;
    return made;
}

// A white-and-grey picture drawn pixel by pixel, for sprite renderers to tint. `shade` gives a
// pixel's grey level (0 leaves it transparent).
template <class Shade>
inline std::shared_ptr<const engine::Sprite> paintedSprite(const std::string& name, int width,
                                                           int height, Shade shade) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = width;
    texture->height = height;
    texture->name = name;
    texture->rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto grey = static_cast<std::uint8_t>(shade(x, y));
            const std::uint8_t alpha = grey ? 255 : 0;
            texture->rgba.insert(texture->rgba.end(), {grey, grey, grey, alpha});
        }
    }
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->rect = {0, 0, width, height};
    sprite->texture = std::move(texture);
    sprite->name = name;
    return sprite;
}

// The result label template: one text object per entry of `texts`, in the table's order.
void addLabelTexts(engine::App& app, cricket::ResultLabel& label,
                   std::initializer_list<const char*> texts);
template <class Label>
engine::GameObject& resultLabelTemplate(engine::App& app,
                                        std::initializer_list<const char*> texts) {
    engine::GameObject& root = engine::createWidget(app, "animateLbl", nullptr);
    root.getComponent<engine::RectTransform>()->sizeDelta = {500, 220};
    addLabelTexts(app, root.addComponent<Label>(), texts);
    return root;
}

// The intro overlay's animation: play frozen for 2.5 s of real time, then the overlay goes.
void playIntro(engine::GameObject& overlay, cricket::IntroOverlay& intro);

// What the shared field built, for the game's own wiring.
struct FieldParts {
    engine::Transform* stage = nullptr;
    engine::GameObject* ball = nullptr;
    engine::GameObject* bowler = nullptr;
    engine::Ref<engine::Animator> umpire;
    engine::Ref<engine::Animator> batter;  // "offside_1", "offside_2", "legside_1", "legside_2"
    engine::Ref<engine::Camera> battingCam, followCam;
};

// One batting scene: the shared field in a fixed order, with the game's pieces plugged in.
template <class G>
class BattingScene {
public:
    explicit BattingScene(const BattingField& field) : f_(field) {}
    virtual ~BattingScene() = default;
    void build(engine::App& app, bool challenge);

protected:
    virtual cricket::BattingMatchController<G>& addController(engine::GameObject& object) = 0;
    // The game's scoring objects on the ground.
    virtual void buildScoring(engine::App& app) = 0;
    virtual cricket::BallFlight& addBallController(engine::GameObject& ball) = 0;
    virtual cricket::DeliveryManager& addDeliveryManager(engine::GameObject& object) = 0;
    virtual std::string labelTemplate() const = 0;
    // Last, before the loading overlay: the game's own wiring, figures and overlays.
    virtual void finish(engine::App& app, const FieldParts& parts, bool challenge) = 0;

    const BattingField& f_;

private:
    void buildBoards(engine::App& app, engine::Transform& stage,
                     cricket::BattingMatchController<G>& game, bool challenge);
};

extern template class BattingScene<match::Cricket>;
extern template class BattingScene<match::Pogwick>;

}  // namespace scenes
