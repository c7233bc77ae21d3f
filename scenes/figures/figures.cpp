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

float ease(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return from + (to - from) * (0.5f - 0.5f * std::cos(t * 3.14159265f));
}

// Bit for bit: +0 and -0 give rotations that differ in a sign bit, and a skipped write must
// leave exactly what the write would have.
bool sameAngles(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// Figures in one motion give their joints the same angles in the same frame (every waiting
// fielder breathes alike), so the rotations worked out lately are kept, each in the slot its
// angles' bits pick.
engine::Quat rotationOf(Vec3 degrees) {
    struct Known {
        Vec3 degrees;
        engine::Quat rotation;
    };
    constexpr int kSlotBits = 4;
    constexpr std::size_t kSlots = 1 << kSlotBits;
    thread_local std::array<Known, kSlots> known = [] {
        std::array<Known, kSlots> none;
        none.fill({Vec3(0), engine::fromEuler(Vec3(0))});
        return none;
    }();
    const auto bits = std::bit_cast<std::array<std::uint32_t, 3>>(degrees);
    const std::uint32_t hash =
        bits[0] * 0x9E3779B1u ^ bits[1] * 0x85EBCA77u ^ bits[2] * 0xC2B2AE3Du;
    Known& slot = known[hash >> (32 - kSlotBits)];
    if (!sameAngles(slot.degrees, degrees)) slot = {degrees, engine::fromEuler(degrees)};
    return slot.rotation;
}

}  // namespace

Figure buildFigure(App& app, const std::string& name, Transform* parent, Vec3 at, const Kit& kit,
                   Gear gear, float height) {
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
        Transform& hip = joint(app, "hip", root, {side * 0.11f * s, 0.95f * s, 0});
        part(app, hip, MeshShape::Capsule, Vec3(0.16f, 0.95f, 0.16f) * s, kit.trousers,
             {0, -0.47f * s, 0});
        (side > 0 ? figure.rightArm : figure.leftArm) = &shoulder;
        (side > 0 ? figure.rightLeg : figure.leftLeg) = &hip;
    }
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
    for (engine::MeshRenderer* shirt : figure.shirt) pose.shirt.emplace_back(shirt);
    return pose;
}

const Move* FigurePose::current() const {
    if (!animator) return nullptr;
    const std::string& clip = animator->currentClip();
    for (const Move& move : moves) {
        if (clip.rfind(move.clip, 0) == 0) return &move;
    }
    return nullptr;
}

void FigurePose::lateUpdate() {
    if (shirtColour) {
        const Color colour = shirtColour();
        for (const auto& part : shirt) {
            if (part) part->color = colour;
        }
    }
    const auto now = static_cast<float>(app().time().time());
    if (cheering && cheering()) return pose(Motion::Cheer, 0, now, 0);
    const Move* move = current();
    if (!move) return pose(rest, 0, now, 0);
    const auto seconds = static_cast<float>(animator->clipTime());
    pose(move->motion, std::min(1.0f, seconds / static_cast<float>(move->length)), seconds,
         static_cast<float>(move->release));
}

void FigurePose::pose(Motion motion, float phase, float t, float release) {
    const float breathe = 2 * std::sin(t * 2.0f);
    float lean = 0, turn = 0, lift = 0;
    switch (motion) {
        case Motion::Stand:
            swing(kLeftArm, breathe, -8);
            swing(kRightArm, -breathe, 8);
            swing(kLeftLeg, 0);
            swing(kRightLeg, 0);
            break;
        case Motion::Ready:
            lean = 28;
            swing(kLeftArm, 45 + breathe, -10);
            swing(kRightArm, 45 + breathe, 10);
            swing(kLeftLeg, -8, -12);
            swing(kRightLeg, -8, 12);
            break;
        case Motion::Crouch:
            lean = 40;
            lift = -0.3f;
            swing(kLeftArm, 70, -12);
            swing(kRightArm, 70, 12);
            swing(kLeftLeg, 35, -30);
            swing(kRightLeg, 35, 30);
            break;
        case Motion::BattingStance:
            lean = 12;
            swing(kLeftArm, 25 + breathe, 14, 0);
            swing(kRightArm, 25 + breathe, -14, 0);
            swing(kLeftLeg, 0, -10);
            swing(kRightLeg, 0, 10);
            break;
        case Motion::RunUpAndBowl: {
            const float run = std::max(0.0f, release - 0.35f);
            if (t < run) {
                const float stride = std::sin(t * kTwoPi * 2.2f);
                lean = 12;
                swing(kLeftLeg, 35 * stride);
                swing(kRightLeg, -35 * stride);
                swing(kLeftArm, -30 * stride, -8);
                swing(kRightArm, 30 * stride, 8);
            } else {
                // The bowling arm goes back and over the top, the ball leaving at the release.
                const float u = (t - run) / 0.55f;
                lean = ease(-10, 30, u);
                swing(kRightArm, ease(-40, 230, u), 6);
                swing(kLeftArm, ease(170, 20, u), -10);
                swing(kLeftLeg, ease(30, -10, u));
                swing(kRightLeg, ease(-20, 25, u));
            }
            break;
        }
        case Motion::SwingOffLoft:
        case Motion::SwingOffLow:
        case Motion::SwingLegLoft:
        case Motion::SwingLegLow: {
            const bool off = motion == Motion::SwingOffLoft || motion == Motion::SwingOffLow;
            const bool loft = motion == Motion::SwingOffLoft || motion == Motion::SwingLegLoft;
            const float through = ease(0, 1, (phase - 0.25f) / 0.45f);
            const float back = ease(0, 1, phase / 0.25f) * (1 - through);
            const float finish = loft ? 165 : 95;
            const float arms = 25 + 110 * back + (finish - 25) * through;
            turn = (off ? 1 : -1) * (-35 * back + 70 * through);
            lean = 12 - 6 * through;
            swing(kLeftArm, arms, 10);
            swing(kRightArm, arms, -10);
            swing(kLeftLeg, -10 * through, -10);
            swing(kRightLeg, 15 * through, 10);
            break;
        }
        case Motion::SignalOut:
            swing(kRightArm, 175);
            swing(kLeftArm, 0, -8);
            break;
        case Motion::SignalFour:
            swing(kRightArm, 90, 0, 40 * std::sin(t * kTwoPi * 1.5f));
            swing(kLeftArm, 0, -8);
            break;
        case Motion::SignalSix:
        case Motion::Cheer:
            swing(kRightArm, 170, 15);
            swing(kLeftArm, 170, -15);
            if (motion == Motion::Cheer) lift = 0.12f * std::abs(std::sin(t * 7));
            break;
    }
    setAngles(kBody, {lean, turn, 0});
    if (body) {
        Vec3 at = body->localPosition();
        const float height = std::max(0.3f, (leftLeg ? leftLeg->localPosition().y : 0.95f) + lift);
        if (height != at.y) {
            at.y = height;
            body->setLocalPosition(at);
        }
    }
    setAngles(kHead, {-lean * 0.6f, -turn * 0.5f, 0});
}

void FigurePose::swing(Joint limb, float forward, float out, float twist) {
    setAngles(limb, {-forward, twist, out});
}

void FigurePose::setAngles(Joint joint, Vec3 degrees) {
    static constexpr engine::Ref<Transform> FigurePose::*kJoints[kJointCount] = {
        &FigurePose::body,     &FigurePose::head,    &FigurePose::leftArm,
        &FigurePose::rightArm, &FigurePose::leftLeg, &FigurePose::rightLeg};
    std::optional<Vec3>& given = given_[joint];
    if (given && sameAngles(*given, degrees)) return;
    const engine::Ref<Transform>& transform = this->*kJoints[joint];
    if (!transform) return;
    given = degrees;
    transform->setLocalRotation(rotationOf(degrees));
}

Color kitColour(const std::string& material) {
    if (material == "kit_orange") return Color::fromBytes(235, 120, 30);
    if (material == "kit_green") return Color::fromBytes(30, 140, 70);
    if (material == "kit_maroon") return Color::fromBytes(130, 25, 45);
    return Color::fromBytes(40, 90, 200);
}

}  // namespace scenes
