/*
 * Builds the Zandor batting scenes by filling in the hooks of the shared BattingScene: scoring
 * rings, controllers, result labels and swipe handling. registerCricketScenes stores a copy of the
 * field in two scene builders, and each build runs a short-lived ZandorScene over that copy. The
 * two builders differ only in the challenge flag, which leaves out the intro overlay.
 */
#include "scenes/cricket/cricket_scenes.h"

#include <cmath>
#include <string>

#include "games/cricket/zandor/zandor.h"

namespace scenes {
namespace {

using cricket::cricket_gameUIController;
using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using shell::Challenge;

template <class T>
using Ref = engine::Ref<T>;

// Both the template's registration and labelTemplate() use this key, so the two must keep sharing
// it.
constexpr const char* kLabelTemplate = "cricket_animateLbl";
constexpr float kPi = 3.14159265f;

// Approximates each ring by zoneSegments boxes set around a circle. With the default 24 the step
// is 15 degrees; the RUN1_2 ring (15 to 42.9) gets boxes 27.9 deep, centred at radius 28.95 and
// about 11.4 wide. The width formula needs at least 3 segments, since tan(step / 2) has no usable
// value at 2.
void buildZones(App& app, const ZandorField& f) {
    GameObject& zones = thing(app, "scoringZones", nullptr, {0, 0, f.fieldCentreZ});
    const float step = 2 * kPi / static_cast<float>(f.zoneSegments);
    for (const ScoringZone& zone : f.zones) {
        const float depth = zone.outerRadius - zone.innerRadius;
        const float middle = (zone.innerRadius + zone.outerRadius) / 2;
        // Wide enough at the outer edge that neighbouring boxes leave no gap.
        const float width = 2 * zone.outerRadius * std::tan(step / 2) + 0.1f;
        for (int i = 0; i < f.zoneSegments; ++i) {
            const float a = step * static_cast<float>(i);
            // Angle 0 lies on +z and grows towards +x. Half the zone height as y rests the box's
            // bottom on the parent's ground level.
            GameObject& box = thing(app, zone.tag, &zones.transform(),
                                    {middle * std::sin(a), f.zoneHeight / 2, middle * std::cos(a)});
            // Turning by the same angle, here in degrees, points the box's z side outward, which
            // is why depth is the collider's z size.
            box.transform().setLocalEulerAngles({0, a * 180 / kPi, 0});
            collider<engine::BoxCollider>(box, zone.tag, true).size = {width, f.zoneHeight, depth};
        }
    }
}

// The label fields are filled before playIntro receives the component.
void buildIntro(App& app, Transform& stage) {
    GameObject& overlay = widget(app, "introOverlay", stage, {0, 0}, {700, 1400});
    overlay.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 170);
    auto& intro = overlay.addComponent<cricket::cricket_animatorInterface>();
    Transform& at = overlay.transform();
    intro.ballIndicatorTxt = label(app, "ballIndicator", at, {0, 260}, {600, 60}, 32);
    intro.yourInformationTxt = label(app, "yourInformation", at, {0, 160}, {600, 60}, 30);
    intro.oppInformationTxt = label(app, "oppInformation", at, {0, 90}, {600, 60}, 30);
    intro.swipeMsgTxt = label(app, "swipeMsg", at, {0, -20}, {600, 80}, 30);
    intro.ballSpeedTxt = label(app, "ballSpeed", at, {0, -120}, {600, 60}, 28);
    intro.readyMsgTxt = label(app, "readyMsg", at, {0, -260}, {600, 80}, 44);
    playIntro(overlay, intro);
}

class ZandorScene : public BattingScene<match::Cricket> {
public:
    // zandor_ is a reference, so the field must outlive this object.
    explicit ZandorScene(const ZandorField& field) : BattingScene(field), zandor_(field) {}

protected:
    cricket::BattingMatchController<match::Cricket>& addController(GameObject& object) override {
        // Kept under its concrete type because finish() sets members on it; this hook must
        // therefore run before finish().
        game_ = &object.addComponent<cricket_gameUIController>();
        return *game_;
    }
    void buildScoring(App& app) override { buildZones(app, zandor_); }
    cricket::BallFlight& addBallController(GameObject& ball) override {
        return ball.addComponent<cricket::cricket_ballController>();
    }
    cricket::DeliveryManager& addDeliveryManager(GameObject& object) override {
        return object.addComponent<cricket::cricket_UIManager>();
    }
    std::string labelTemplate() const override { return kLabelTemplate; }
    void finish(App& app, const FieldParts& parts, bool challenge) override {
        game_->_umpireAnimator = parts.umpire;
        game_->batsmanAnimator = parts.batter;
        game_->shotDetails = zandor_.pitchingBoxes;
        // The swipe area is the batter's control: each swipe lifted names its side's shot, so
        // where the ball is at that moment times the hit, and swings him.
        if (cricket::Flick* swipe = game_->gesture()) {
            // Captures a Ref to the controller instead of `this`: the scene object is a temporary,
            // gone once build() has returned, while swipes arrive during play.
            swipe->onRelease = [game = Ref<cricket_gameUIController>(*game_)](
                                   const cricket::Flick& played) {
                if (!game) return;
                game->onHitTheBallClick(played.isOffSide() ? "offside" : "legside");
                game->swingAt(played);
            };
        }
        if (!challenge) buildIntro(app, *parts.stage);
    }

private:
    const ZandorField& zandor_;
    cricket_gameUIController* game_ = nullptr;
};

}  // namespace

std::vector<Challenge> zandorChallengeLevels() {
    return {
        scoreLevel(3, 6, 6),   sixesLevel(3, 1, 6),   scoreLevel(3, 10, 6),  sixesLevel(3, 2, 18),
        sixesLevel(2, 1, 6),   scoreLevel(3, 14, 12), scoreLevel(3, 18, 12), foursLevel(3, 1, 30),
        scoreLevel(2, 10, 12), foursLevel(3, 1, 24),  foursLevel(3, 1, 18),  sixesLevel(3, 2, 6),
        sixesLevel(3, 3, 12),  scoreLevel(3, 24, 12), foursLevel(3, 1, 12),  sixesLevel(2, 2, 12),
        scoreLevel(1, 6, 6),   sixesLevel(3, 4, 12),  scoreLevel(2, 16, 6),  foursLevel(4, 2, 30),
        foursLevel(2, 1, 30),  scoreLevel(3, 36, 18), sixesLevel(3, 5, 24),  foursLevel(3, 1, 6),
        foursLevel(2, 1, 12),  sixesLevel(3, 6, 24),  scoreLevel(2, 30, 12), scoreLevel(3, 20, 6),
        sixesLevel(1, 2, 6),   scoreLevel(2, 20, 6),
    };
}

void registerCricketScenes(App& app, const ZandorField& field) {
    // Registering the template is skipped when the key is already taken, so a repeated call keeps
    // the first one.
    if (!app.hasTemplate(kLabelTemplate)) {
        app.registerTemplate(kLabelTemplate, [](App& a) -> GameObject& {
            return resultLabelTemplate<cricket::cricket_animateLbl>(
                a, {"0", "1", "2", "3", "4", "6", "START", "GO", "OUT", "CAUGHT"});
        });
    }
    // The field is captured by value because the default argument dies with this call. The copy
    // still shares the zones' tag pointers, so a custom tag's text must outlive the scenes.
    app.registerScene("swipecricketGame", [field](App& a) { ZandorScene(field).build(a, false); });
    app.registerScene("swipecricketChallenge",
                      [field](App& a) { ZandorScene(field).build(a, true); });
}

}  // namespace scenes
