// Small components and records that many scenes put on their objects: a random range, a spinner,
// two follow cameras.
#pragma once

#include <string>

#include "engine/core/app.h"

namespace shell {

// A range of floats; the swipe input uses (1, 10) and (0.1, 0.5).
struct MinMax {
    float Min = 0;
    float Max = 0;

    MinMax() = default;
    MinMax(float inMin, float inMax) : Min(inMin), Max(inMax) {}

    // Uniform in [Min, Max], from the current App's seeded random source.
    float GetRandomValue() const;
    bool IsInRange(float inValue) const { return Min <= inValue && inValue <= Max; }
    std::string ToString() const;  // "Min : 1, Max : 10"
};

// Spins its object about its own enabled axes, `speed` x 100 degrees per second.
class OERotate : public engine::Component {
public:
    engine::Vec3 angle{0};  // Euler angles at start; kept for the scene, not used
    bool isXAxis = false;
    bool isYAxis = true;
    bool isZAxis = false;
    float speed = 1;

protected:
    void start() override;
    void update() override;
};

// Turns its object toward `target` every physics step; never moves it. distance, height,
// damping and followBehind are scene values without effect.
class SmoothFollow : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 3;
    float height = 3;
    float damping = 5;
    bool smoothRotation = true;
    bool followBehind = true;
    float rotationDamping = 10;

protected:
    void fixedUpdate() override;
};

// A chase camera: trails `target` at `distance` behind and `height` above, easing its yaw and
// height, and looks at the target. Runs after every frame's updates.
class SmoothFollow_1 : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;

protected:
    void lateUpdate() override;
};

}  // namespace shell
