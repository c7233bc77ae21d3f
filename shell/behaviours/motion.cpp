/*
 * Turns and moves objects frame by frame: a spinner, a follower that only rotates, and a chase
 * camera that also moves. The followers do nothing without a target and ease by a fraction of the
 * remaining difference, damping times frame time.
 */
#include "shell/behaviours/behaviours.h"

namespace shell {

void OERotate::start() {
    angle = transform().eulerAngles();
}

void OERotate::update() {
    // At speed 1 a frame of 0.02 s turns 2 degrees.
    const float degrees = speed * float(app().time().deltaTime()) * 100;
    if (isXAxis) transform().rotate(engine::kRight * degrees);
    if (isYAxis) transform().rotate(engine::kUp * degrees);
    if (isZAxis) transform().rotate(engine::kForward * degrees);
}

void SmoothFollow::fixedUpdate() {
    engine::Transform* aim = target.get();
    if (!aim) return;
    if (smoothRotation) {
        const engine::Quat wanted =
            engine::lookRotation(aim->position() - transform().position(), aim->up());
        const float t = float(app().time().deltaTime()) * rotationDamping;
        transform().setRotation(engine::slerp(transform().rotation(), wanted, t));
    } else {
        transform().lookAt(aim->position(), aim->up());
    }
}

void SmoothFollow_1::lateUpdate() {
    engine::Transform* aim = target.get();
    if (!aim) return;
    const float dt = float(app().time().deltaTime());
    // With damping 3 and a frame of 0.02 s, 6% of the remaining yaw is closed.
    const float yaw =
        engine::lerpAngle(transform().eulerAngles().y, aim->eulerAngles().y, rotationDamping * dt);
    const float currentHeight = engine::lerpClamped(transform().position().y,
                                                    aim->position().y + height, heightDamping * dt);
    engine::Vec3 position =
        aim->position() - engine::fromEuler({0, yaw, 0}) * engine::kForward * distance;
    // The offset behind the target is level, so the eased height replaces the target's own.
    position.y = currentHeight;
    transform().setPosition(position);
    transform().lookAt(aim->position());
}

}  // namespace shell
