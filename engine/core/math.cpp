#include "engine/core/math.h"

#include <cmath>

#include <glm/gtc/matrix_access.hpp>

namespace engine {
namespace {

float wrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.f);
    if (wrapped < 0) wrapped += 360.f;
    // fmod of a value just below 360 can round up to 360 itself.
    return wrapped >= 360.f ? 0.f : wrapped;
}

// The cosine and sine of half the angle, as glm::angleAxis takes them. Animated limbs mostly
// turn about one or two axes, and the trigonometry is the cost: for ±0 it gives 1 and ±0.
struct HalfTurn {
    float cos;
    float sin;
};

HalfTurn halfTurn(float degrees) {
    const float half = glm::radians(degrees) * 0.5f;
    if (half == 0) return {1.f, half};
    return {std::cos(half), std::sin(half)};
}

}  // namespace

// glm::angleAxis about each axis, multiplied: the same result to the bit. Limbs turn without
// yaw, and then most terms of the two products are signed zeros that leave the others as they
// are, or sum to +0: what remains is written out below (the rest, or a product that could
// round to zero, takes glm's whole product).
Quat fromEuler(Vec3 degrees) {
    const HalfTurn x = halfTurn(degrees.x);
    const HalfTurn y = halfTurn(degrees.y);
    const HalfTurn z = halfTurn(degrees.z);
    if (y.sin == 0 && std::isfinite(degrees.x) && std::isfinite(degrees.z)) {
        if (x.sin == 0) return z.sin == 0 ? Quat(1, 0, 0, 0) : Quat(z.cos, 0, 0, z.sin);
        if (z.sin == 0) return Quat(x.cos, x.sin, 0, 0);
        const float xz = x.sin * z.sin;
        const float xOnly = x.sin * z.cos;
        const float zOnly = x.cos * z.sin;
        if (xz != 0 && xOnly != 0 && zOnly != 0) return Quat(x.cos * z.cos, xOnly, -xz, zOnly);
    }
    return Quat(y.cos, kUp * y.sin) * Quat(x.cos, kRight * x.sin) * Quat(z.cos, kForward * z.sin);
}

Vec3 toEuler(Quat rotation) {
    // glm matrices are column-major: m[column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    const float sinX = glm::clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sinX);
    float y = 0;
    float z = 0;
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep roll at 0.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)),
            wrapDegrees(glm::degrees(z))};
}

Quat angleAxis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len <= 0) return identityRotation();
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    if (len <= 1e-6f) return identityRotation();
    const Vec3 f = forward / len;
    Vec3 u = up;
    if (glm::length(glm::cross(u, f)) <= 1e-6f) {
        // Up parallel to forward: any perpendicular up will do.
        u = std::abs(f.y) < 0.99f ? kUp : kForward;
    }
    return glm::quatLookAtLH(f, u);
}

Quat slerp(Quat from, Quat to, float t) {
    return glm::slerp(from, to, glm::clamp(t, 0.f, 1.f));
}

float angleBetween(Quat a, Quat b) {
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return glm::degrees(2.f * std::acos(d));
}

float lerpAngle(float fromDegrees, float toDegrees, float t) {
    float delta = std::fmod(toDegrees - fromDegrees, 360.f);
    if (delta > 180.f) delta -= 360.f;
    if (delta < -180.f) delta += 360.f;
    return fromDegrees + delta * glm::clamp(t, 0.f, 1.f);
}

}  // namespace engine
