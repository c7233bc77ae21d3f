/*
 * Builds low-poly people from primitives hung on joints and swings those joints by animation clip.
 * buildFigure makes the object tree; posed then puts a FigurePose on its root and hands it the
 * joints. Its lateUpdate turns the cheering test, the playing clip or the rest motion into a
 * Moment, from which show gets a Pose and writes the joints that changed. Poses and rotations come
 * from per-thread caches that figures share, so a pose may depend on nothing but its Moment.
 */
#include "scenes/figures/figures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace scenes {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::MeshShape;
using engine::Transform;
using engine::Vec3;

constexpr float kTwoPi = 6.2831853f;

// Joints carry no mesh and get no scale here, so turning one swings all that hangs on it and
// stretches nothing.
Transform& joint(App& app, const std::string& name, Transform& parent, Vec3 at) {
    GameObject& made = app.createObject(name, &parent);
    made.transform().setLocalPosition(at);
    return made.transform();
}

engine::MeshRenderer& part(App& app, Transform& parent, MeshShape shape, Vec3 size, Color color,
                           Vec3 at) {
    GameObject& mesh = app.createObject("part", &parent);
    mesh.transform().setLocalPosition(at);
    mesh.transform().setLocalScale(size);
    auto& renderer = mesh.addComponent<engine::MeshRenderer>();
    renderer.shape = shape;
    renderer.color = color;
    return renderer;
}

// Half a cosine wave between the two values, flat at both ends: t = 0.25 covers about 15% of the
// way, t = 0.5 half. The clamp lets callers pass times before the start or after the end.
float ease(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return from + (to - from) * (0.5f - 0.5f * std::cos(t * 3.14159265f));
}

// Bit for bit: +0 and -0 give rotations that differ in a sign bit, and a skipped write must
// leave exactly what the write would have.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The values worked out lately, each in the slot its key's bits pick. Figures in one motion
// pose alike in the same frame (every waiting fielder breathes alike), so a dozen figures
// share a few poses and rotations.
template <class Key, class Value, int kSlotBits>
class Recent {
public:
    template <class Work>
    const Value& get(const Key& key, Work work) {
        // The returned reference holds until another key lands in the same slot. show can keep a
        // pose while turn looks up rotations because the two caches are separate objects.
        Slot& slot = slots_[slotOf(key)];
        // A collision replaces the older entry; that costs a recomputation, not a wrong value,
        // since the whole key is compared.
        if (!slot.key || !sameBits(*slot.key, key)) slot = {key, work(key)};
        return slot.value;
    }

private:
    struct Slot {
        std::optional<Key> key;
        Value value;
    };
    static std::size_t slotOf(const Key& key) {
        // One multiplier for each 32-bit word of the key, so a key can have four words at most, as
        // Moment has.
        constexpr std::uint32_t kMix[] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu};
        const auto bits = std::bit_cast<std::array<std::uint32_t, sizeof(Key) / 4>>(key);
        std::uint32_t hash = 0;
        for (std::size_t i = 0; i < bits.size(); ++i) hash ^= bits[i] * kMix[i];
        // Round floats such as 12 end in zero bits and a product keeps those zeros, so the slot
        // comes from the top bits. With 4 slot bits the shift is 28 and the result 0 to 15.
        return hash >> (32 - kSlotBits);
    }
    std::array<Slot, 1 << kSlotBits> slots_{};
};

engine::Quat rotationOf(Vec3 degrees) {
    thread_local Recent<Vec3, engine::Quat, 4> rotations;
    return rotations.get(degrees, [](Vec3 key) { return engine::fromEuler(key); });
}

// Writes a joint only when its angles changed; `given` holds the angles it was given last.
void turn(const engine::Ref<Transform>& joint, std::optional<Vec3>& given, const Vec3& degrees) {
    if (given && sameBits(*given, degrees)) return;
    Transform* transform = joint.get();
    if (!transform) return;
    given = degrees;
    transform->setLocalRotation(rotationOf(degrees));
}

}  // namespace

Figure buildFigure(App& app, const std::string& name, Transform* parent, Vec3 at, const Kit& kit,
                   Gear gear, float height) {
    // Sizes are written for a figure 1.8 tall: a height of 0.9 halves each size and offset.
    const float s = height / 1.8f;
    Figure figure;
    figure.root = &app.createObject(name, parent);
    figure.root->transform().setLocalPosition(at);
    Transform& root = figure.root->transform();
    Transform& body = joint(app, "hips", root, {0, 0.95f * s, 0});
    figure.body = &body;
    figure.shirt.push_back(&part(app, body, MeshShape::Box, Vec3(0.42f, 0.6f, 0.24f) * s, kit.shirt,
                                 {0, 0.3f * s, 0}));
    part(app, body, MeshShape::Box, Vec3(0.38f, 0.14f, 0.22f) * s, kit.trousers, {0, 0.02f * s, 0});
    Transform& head = joint(app, "neck", body, {0, 0.62f * s, 0});
    figure.head = &head;
    part(app, head, MeshShape::Sphere, Vec3(0.25f * s), kit.skin, {0, 0.14f * s, 0});
    part(app, head, MeshShape::Cylinder, Vec3(0.26f, 0.08f, 0.26f) * s, kit.cap, {0, 0.25f * s, 0});
    part(app, head, MeshShape::Box, Vec3(0.2f, 0.02f, 0.14f) * s, kit.cap,
         {0, 0.22f * s, 0.16f * s});
    for (float side : {1.0f, -1.0f}) {
        Transform& shoulder = joint(app, "shoulder", body, {side * 0.27f * s, 0.54f * s, 0});
        figure.shirt.push_back(&part(app, shoulder, MeshShape::Capsule,
                                     Vec3(0.12f, 0.6f, 0.12f) * s, kit.shirt, {0, -0.27f * s, 0}));
        part(app, shoulder, MeshShape::Sphere, Vec3(0.1f * s), kit.skin, {0, -0.58f * s, 0});
        // The hips hang on the root, not on the body, so the legs stay planted while the torso
        // leans, turns or drops.
        Transform& hip = joint(app, "hip", root, {side * 0.11f * s, 0.95f * s, 0});
        part(app, hip, MeshShape::Capsule, Vec3(0.16f, 0.95f, 0.16f) * s, kit.trousers,
             {0, -0.47f * s, 0});
        (side > 0 ? figure.rightArm : figure.leftArm) = &shoulder;
        (side > 0 ? figure.rightLeg : figure.leftLeg) = &hip;
    }
    // The hand is made whatever the gear, so figure.gear is set even for Ball and None, which draw
    // nothing here. It follows the right arm alone.
    Transform& hand = joint(app, "hand", *figure.rightArm, {0, -0.6f * s, 0});
    figure.gear = &hand;
    switch (gear) {
        case Gear::Bat:
            part(app, hand, MeshShape::Box, Vec3(0.11f, 0.62f, 0.05f) * s,
                 Color::fromBytes(225, 195, 140), {0, -0.42f * s, 0.05f * s});
            part(app, hand, MeshShape::Cylinder, Vec3(0.04f, 0.22f, 0.04f) * s,
                 Color::fromBytes(40, 40, 40), {0, -0.05f * s, 0.05f * s});
            break;
        case Gear::Gloves:
            part(app, hand, MeshShape::Sphere, Vec3(0.17f * s), Color::fromBytes(240, 240, 240),
                 Vec3(0));
            break;
        case Gear::Ball:
        case Gear::None:
            break;
    }
    return figure;
}

FigurePose& posed(const Figure& figure, engine::Animator* animator, std::vector<Move> moves,
                  Motion rest) {
    auto& pose = figure.root->addComponent<FigurePose>();
    pose.animator = animator;
    pose.moves = std::move(moves);
    pose.rest = rest;
    pose.body = figure.body;
    pose.head = figure.head;
    pose.leftArm = figure.leftArm;
    pose.rightArm = figure.rightArm;
    pose.leftLeg = figure.leftLeg;
    pose.rightLeg = figure.rightLeg;
    pose.gear = figure.gear;
    return pose;
}

const Move* FigurePose::current() const {
    if (!animator) return nullptr;
    const std::string& clip = animator->currentClip();
    for (const Move& move : moves) {
        // The first match wins, so a longer name must come before its own prefix: with "spin"
        // listed ahead of "spinLeg", the second is never reached.
        if (clip.starts_with(move.clip)) return &move;
    }
    return nullptr;
}

// Cheering outranks the clip, and a clip without a move falls back to rest. Those two run on game
// time, so breathing and jumping go on without a clip; a move runs on the clip's own time.
void FigurePose::lateUpdate() {
    const auto now = static_cast<float>(app().time().time());
    if (cheering && cheering()) return show({Motion::Cheer, 0, now, 0});
    const Move* move = current();
    if (!move) return show({rest, 0, now, 0});
    const auto seconds = static_cast<float>(animator->clipTime());
    // Phase stops at 1 when the clip outlasts its stated length: 0.35 s of 0.7 gives 0.5, and 0.9
    // s gives 1. The seconds are passed on uncapped.
    show({move->motion, std::min(1.0f, seconds / static_cast<float>(move->length)), seconds,
          static_cast<float>(move->release)});
}

FigurePose::Moment::Moment(Motion motion, float phase, float seconds, float release)
    : motion(motion) {
    // These groups must match what workedOut reads: a motion that starts using phase or seconds
    // there has to store it here, or it will see 0.
    switch (motion) {
        case Motion::Crouch:
        case Motion::SignalOut:
        case Motion::SignalSix:
            break;
        case Motion::SwingOffLoft:
        case Motion::SwingOffLow:
        case Motion::SwingLegLoft:
        case Motion::SwingLegLow:
            this->phase = phase;
            break;
        case Motion::RunUpAndBowl:
            this->release = release;
            this->seconds = seconds;
            break;
        case Motion::Stand:
        case Motion::Ready:
        case Motion::BattingStance:
        case Motion::SignalFour:
        case Motion::Cheer:
            this->seconds = seconds;
            break;
    }
}

// The joints' angles at one moment of a motion.
struct FigurePose::Pose {
    std::array<Vec3, kJointCount> angles{};
    unsigned turned = 0;  // a bit for each joint the motion turns; the others keep their angles
    float lift = 0;       // of the hips

    void set(Joint joint, Vec3 degrees) {
        angles[joint] = degrees;
        turned |= 1u << joint;
    }
    // A limb's joint: degrees forward (towards the figure's +z) and out to its own side.
    void swing(Joint limb, float forward, float out = 0, float twist = 0) {
        set(limb, {-forward, twist, out});
    }
};

const FigurePose::Pose& FigurePose::poseAt(const Moment& moment) {
    thread_local Recent<Moment, Pose, 3> poses;
    return poses.get(moment, workedOut);
}

// The result is cached and shared, so it must follow from the moment alone; anything read from one
// figure would show up on others.
FigurePose::Pose FigurePose::workedOut(const Moment& moment) {
    const float phase = moment.phase, t = moment.seconds, release = moment.release;
    const float breathe = 2 * std::sin(t * 2.0f);
    float lean = 0, turn = 0;
    Pose pose;
    switch (moment.motion) {
        case Motion::Stand:
            pose.swing(kLeftArm, breathe, -8);
            pose.swing(kRightArm, -breathe, 8);
            pose.swing(kLeftLeg, 0);
            pose.swing(kRightLeg, 0);
            break;
        case Motion::Ready:
            lean = 28;
            pose.swing(kLeftArm, 45 + breathe, -10);
            pose.swing(kRightArm, 45 + breathe, 10);
            pose.swing(kLeftLeg, -8, -12);
            pose.swing(kRightLeg, -8, 12);
            break;
        case Motion::Crouch:
            lean = 40;
            pose.lift = -0.3f;
            pose.swing(kLeftArm, 70, -12);
            pose.swing(kRightArm, 70, 12);
            pose.swing(kLeftLeg, 35, -30);
            pose.swing(kRightLeg, 35, 30);
            break;
        case Motion::BattingStance:
            lean = 12;
            pose.swing(kLeftArm, 25 + breathe, 14, 0);
            pose.swing(kRightArm, 25 + breathe, -14, 0);
            pose.swing(kLeftLeg, 0, -10);
            pose.swing(kRightLeg, 0, 10);
            break;
        case Motion::RunUpAndBowl: {
            // The run-up ends 0.35 s before the release: a release at 1.05 gives 0.70 s of
            // running. With a release under 0.35 the arm action starts at once.
            const float run = std::max(0.0f, release - 0.35f);
            if (t < run) {
                const float stride = std::sin(t * kTwoPi * 2.2f);
                lean = 12;
                pose.swing(kLeftLeg, 35 * stride);
                pose.swing(kRightLeg, -35 * stride);
                pose.swing(kLeftArm, -30 * stride, -8);
                pose.swing(kRightArm, 30 * stride, 8);
            } else {
                // The bowling arm goes back and over the top, the ball leaving at the release.
                const float u = (t - run) / 0.55f;
                // For a release at 1.05, u is 0.35 / 0.55, about 0.64, when the ball leaves, and
                // reaches 1 at 1.25 s; ease then holds the final angles.
                lean = ease(-10, 30, u);
                pose.swing(kRightArm, ease(-40, 230, u), 6);
                pose.swing(kLeftArm, ease(170, 20, u), -10);
                pose.swing(kLeftLeg, ease(30, -10, u));
                pose.swing(kRightLeg, ease(-20, 25, u));
            }
            break;
        }
        case Motion::SwingOffLoft:
        case Motion::SwingOffLow:
        case Motion::SwingLegLoft:
        case Motion::SwingLegLow: {
            const Motion motion = moment.motion;
            const bool off = motion == Motion::SwingOffLoft || motion == Motion::SwingOffLow;
            const bool loft = motion == Motion::SwingOffLoft || motion == Motion::SwingLegLoft;
            const float through = ease(0, 1, (phase - 0.25f) / 0.45f);
            // Multiplying by what is left of the stroke fades the backswing out as the stroke
            // comes in, so the angles do not jump between them.
            const float back = ease(0, 1, phase / 0.25f) * (1 - through);
            const float finish = loft ? 165 : 95;
            // For a lofted shot the arms go from 25 degrees to 135 at phase 0.25, pass 150 at
            // 0.475, where back and through are both 0.5, and stay at 165 from 0.70 on. The
            // batting stance also centres on 25, so the swing starts near that pose.
            const float arms = 25 + 110 * back + (finish - 25) * through;
            turn = (off ? 1 : -1) * (-35 * back + 70 * through);
            lean = 12 - 6 * through;
            pose.swing(kLeftArm, arms, 10);
            pose.swing(kRightArm, arms, -10);
            pose.swing(kLeftLeg, -10 * through, -10);
            pose.swing(kRightLeg, 15 * through, 10);
            break;
        }
        case Motion::SignalOut:
            pose.swing(kRightArm, 175);
            pose.swing(kLeftArm, 0, -8);
            break;
        case Motion::SignalFour:
            pose.swing(kRightArm, 90, 0, 40 * std::sin(t * kTwoPi * 1.5f));
            pose.swing(kLeftArm, 0, -8);
            break;
        case Motion::SignalSix:
        case Motion::Cheer:
            pose.swing(kRightArm, 170, 15);
            pose.swing(kLeftArm, 170, -15);
            if (moment.motion == Motion::Cheer) pose.lift = 0.12f * std::abs(std::sin(t * 7));
            break;
    }
    // Set for every motion, so a torso left leaning by the last one comes upright when the new one
    // has no lean.
    pose.set(kBody, {lean, turn, 0});
    // The head turns partly back against the body it hangs on: a lean of 40 gives the neck -24,
    // leaving the face tilted by 16.
    pose.set(kHead, {-lean * 0.6f, -turn * 0.5f, 0});
    return pose;
}

void FigurePose::show(const Moment& moment) {
    // Listed in the order of Joint, because one index picks the joint here, its entries in given_
    // and angles, and its bit in turned.
    static constexpr engine::Ref<Transform> FigurePose::*kJoints[kJointCount] = {
        &FigurePose::body,     &FigurePose::head,    &FigurePose::leftArm,
        &FigurePose::rightArm, &FigurePose::leftLeg, &FigurePose::rightLeg};
    if (shown_ && sameBits(*shown_, moment)) return;
    shown_ = moment;
    const Pose& pose = poseAt(moment);
    for (int joint = 0; joint < kJointCount; ++joint) {
        if (pose.turned & (1u << joint))
            turn(this->*kJoints[joint], given_[joint], pose.angles[joint]);
    }
    if (body) {
        // The height is taken afresh from the left hip joint, which no pose moves, so lifts do not
        // add up from frame to frame. A figure 1.8 tall crouches at 0.95 - 0.3 = 0.65; one 0.9
        // tall would come to 0.175 and is held at 0.3.
        Vec3 at = body->localPosition();
        const float height =
            std::max(0.3f, (leftLeg ? leftLeg->localPosition().y : 0.95f) + pose.lift);
        if (height != at.y) {
            at.y = height;
            body->setLocalPosition(at);
        }
    }
}

// Names are matched exactly; any other name, an empty one included, gives the blue that is also
// Kit's default shirt.
Color kitColour(const std::string& material) {
    if (material == "kit_orange") return Color::fromBytes(235, 120, 30);
    if (material == "kit_green") return Color::fromBytes(30, 140, 70);
    if (material == "kit_maroon") return Color::fromBytes(130, 25, 45);
    return Color::fromBytes(40, 90, 200);
}

}  // namespace scenes
