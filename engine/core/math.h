// Vectors, rotations and colours. The world is y-up with z forward; Euler angles are in
// degrees and apply z first, then x, then y (roll, pitch, yaw), as phone game engines do.
#pragma once

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;  // constructor order is (w, x, y, z)

using glm::cross;
using glm::distance;
using glm::dot;
using glm::length;
using glm::normalize;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat identityRotation() {
    return Quat(1, 0, 0, 0);
}

// Euler angles in degrees (z, then x, then y) to a rotation, and back with each angle in [0, 360).
Quat fromEuler(Vec3 degrees);
Vec3 toEuler(Quat rotation);

// Rotation of `degrees` about `axis` (need not be unit length).
Quat angleAxis(float degrees, Vec3 axis);

// The rotation whose forward (+z) points along `forward` and whose up leans toward `up`.
// Identity for a zero `forward`.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);

// Spherical interpolation; `t` is clamped to [0, 1].
Quat slerp(Quat from, Quat to, float t);

// Angle in degrees between two rotations.
float angleBetween(Quat a, Quat b);

template <class T>
T lerp(T from, T to, float t) {
    return from + (to - from) * t;
}

// `t` clamped to [0, 1] first, as game code expects from a damping factor times frame time.
template <class T>
T lerpClamped(T from, T to, float t) {
    return lerp(from, to, t < 0 ? 0.f : (t > 1 ? 1.f : t));
}

// Interpolates an angle in degrees along the shorter way round.
float lerpAngle(float fromDegrees, float toDegrees, float t);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color fromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    friend bool operator==(const Color&, const Color&) = default;
};

inline Color lerp(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

}  // namespace engine
