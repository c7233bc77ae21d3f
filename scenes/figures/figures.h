// Low-poly people for the 3D games: legs, torso, arms, head and cap, each a shaded primitive in
// the kit's colours, hung on joints that a FigurePose swings by the clip the figure's Animator
// plays. Any game's scene builds them; the game's code only sets the animator's triggers.
//
//   Figure bowler = buildFigure(app, "bowlerFigure", &bowler.transform(), {}, kit, Gear::Ball);
//   posed(bowler, animator, {{"spin", Motion::RunUpAndBowl, 1.65, 1.05}}, Motion::Stand);
//
// A figure stands on its root's origin and faces its root's +z.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/render/render.h"

namespace scenes {

struct Kit {
    engine::Color shirt = engine::Color::fromBytes(40, 90, 200);
    engine::Color trousers = engine::Color::fromBytes(235, 235, 240);
    engine::Color skin = engine::Color::fromBytes(200, 150, 110);
    engine::Color cap = engine::Color::fromBytes(20, 40, 110);
};

// What the figure holds: a bat in both hands, keeper's gloves, a ball in the bowling hand.
enum class Gear { None, Bat, Gloves, Ball };

// How a figure moves while a clip plays, by the clip's phase (0 at its start, 1 at its end).
enum class Motion {
    Stand,   // upright, arms at the sides, breathing
    Ready,   // a fielder's crouch, hands before the knees
    Crouch,  // the keeper behind the stumps
    BattingStance,
    RunUpAndBowl,  // running, then the bowling arm over the top at the clip's release time
    SwingOffLoft,  // the bat through the off side, finishing high
    SwingOffLow,
    SwingLegLoft,
    SwingLegLow,
    SignalOut,   // the umpire's raised finger
    SignalFour,  // an arm waved across the chest
    SignalSix,   // both arms up
    Cheer,       // both arms up, jumping
};

struct Figure {
    engine::GameObject* root = nullptr;
    engine::Transform *body = nullptr, *head = nullptr;
    engine::Transform *leftArm = nullptr, *rightArm = nullptr;  // shoulder joints
    engine::Transform *leftLeg = nullptr, *rightLeg = nullptr;  // hip joints
    engine::Transform* gear = nullptr;                          // the bat, gloves or ball
    std::vector<engine::MeshRenderer*> shirt;                   // tinted by the kit
};

Figure buildFigure(engine::App& app, const std::string& name, engine::Transform* parent,
                   engine::Vec3 at, const Kit& kit, Gear gear = Gear::None, float height = 1.8f);

// A clip's motion: the clips whose names start with `clip`, how long they last and, for a
// bowling clip, when the ball leaves the hand (seconds).
struct Move {
    std::string clip;
    Motion motion = Motion::Stand;
    double length = 0.7;
    double release = 0;
};

// Moves a figure's joints by the clip its animator plays. It alone turns them, and sets the
// hips' height: a joint is written only when its angles change, so nothing else may move a
// posed figure's joints.
class FigurePose : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;  // none: the rest motion only
    std::vector<Move> moves;                 // a clip that matches none plays `rest`
    Motion rest = Motion::Stand;
    // Cheers instead of its motion while this holds (a team celebrating a boundary).
    std::function<bool()> cheering;

    engine::Ref<engine::Transform> body, head, leftArm, rightArm, leftLeg, rightLeg, gear;

    // The move of the clip playing now; null: the rest motion.
    const Move* current() const;

protected:
    void lateUpdate() override;

private:
    enum Joint { kBody, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg, kJointCount };
    struct Pose;

    // What a pose is worked out from. The inputs its motion does not read are kept 0, so a
    // figure holding a still pose (the keeper's crouch, a raised finger) finds it unchanged.
    struct Moment {
        Moment(Motion motion, float phase, float seconds, float release);
        Motion motion;
        float phase = 0, seconds = 0, release = 0;
    };

    static const Pose& poseAt(const Moment& moment);  // shared by the figures at that moment
    static Pose workedOut(const Moment& moment);
    void show(const Moment& moment);

    // The moment the joints show, and the angles each joint was given last. Most joints hold
    // still for seconds (a waiting fielder's legs, the whole of the keeper's crouch) while a
    // dozen figures pose each frame.
    std::optional<Moment> shown_;
    std::array<std::optional<engine::Vec3>, kJointCount> given_;
};

// Puts a FigurePose on the figure's root.
FigurePose& posed(const Figure& figure, engine::Animator* animator, std::vector<Move> moves,
                  Motion rest);

// The colour of a kit material name ("kit_blue", "kit_orange", "kit_green", "kit_maroon").
engine::Color kitColour(const std::string& material);

}  // namespace scenes
