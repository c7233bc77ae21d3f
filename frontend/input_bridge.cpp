/*
 * Sorts each SDL event by type and passes it to the engine as a touch, mouse, key or text call,
 * turning window positions into canvas points and then into the engine's y-up screen. A
 * left-button press or a finger's landing is offered to the overlay first; whoever takes it keeps
 * it until release. The mouse, real fingers and the wheel draw their ids from one shared list, so
 * two live touches never carry the same number. Wheel events only record a drag, which beginFrame
 * plays out over three calls.
 */
#include "frontend/input_bridge.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/input/input.h"
#include "frontend/display.h"

namespace frontend {

namespace {

// Real ids start at 0, so -1 cannot collide with one.
constexpr int capturedFinger = -1;

// Works from scancodes, the physical key position, so the keyboard layout does not matter. Keys
// outside the list give nullopt, and handle swallows them without telling the engine.
std::optional<engine::Key> keyOf(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return engine::Key::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return engine::Key::Return;
        case SDL_SCANCODE_SPACE:
            return engine::Key::Space;
        case SDL_SCANCODE_BACKSPACE:
            return engine::Key::Backspace;
        case SDL_SCANCODE_TAB:
            return engine::Key::Tab;
        case SDL_SCANCODE_LEFT:
            return engine::Key::Left;
        case SDL_SCANCODE_RIGHT:
            return engine::Key::Right;
        case SDL_SCANCODE_UP:
            return engine::Key::Up;
        case SDL_SCANCODE_DOWN:
            return engine::Key::Down;
        default:
            return std::nullopt;
    }
}

}  // namespace

InputBridge::InputBridge(engine::App& app, const Display& display) : app_(app), display_(display) {}

// Canvas y runs down and the engine's y runs up: on a 1920-high screen, canvas y 100 becomes 1820.
engine::Vec2 InputBridge::toScreen(glm::vec2 canvas) const {
    return {canvas.x, static_cast<float>(app_.screenHeight()) - canvas.y};
}

// Counts up from 0 to the first id not in use: with 0 and 2 taken, it returns 1. Each claim needs
// one releaseFinger after the touch ends, or the id stays taken.
int InputBridge::claimFinger() {
    int finger = 0;
    while (std::find(fingersInUse_.begin(), fingersInUse_.end(), finger) != fingersInUse_.end()) {
        ++finger;
    }
    fingersInUse_.push_back(finger);
    return finger;
}

void InputBridge::releaseFinger(int finger) {
    std::erase(fingersInUse_, finger);
}

bool InputBridge::handle(const SDL_Event& event) {
    engine::Input& input = engine::input(app_);
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;  // SDL's copy of a finger
            const glm::vec2 canvas = display_.windowToCanvas(
                {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            // While the left button is down the pointer is a touch, so its moves go to that id and
            // not to mouseMove.
            if (mouseFinger_ >= 0) {
                input.touchMove(mouseFinger_, toScreen(canvas));
            } else {
                input.mouseMove(toScreen(canvas));
            }
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID) handleMouseButton(event);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(event);
            return true;
        case SDL_MOUSEWHEEL:
            handleWheel(event);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto key = keyOf(event.key.keysym.scancode);
            // Auto-repeat would send keyDown again with no keyUp between. Repeats and unmapped
            // keys still count as handled.
            if (!key || event.key.repeat) return true;
            if (event.type == SDL_KEYDOWN) {
                input.keyDown(*key);
            } else {
                input.keyUp(*key);
            }
            return true;
        }
        case SDL_TEXTINPUT:
            input.typeText(event.text.text);
            return true;
        default:
            return false;
    }
}

void InputBridge::handleMouseButton(const SDL_Event& event) {
    engine::Input& input = engine::input(app_);
    const glm::vec2 canvas = display_.windowToCanvas(
        {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
    const engine::Vec2 screen = toScreen(canvas);
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button.button != SDL_BUTTON_LEFT) {
        const int button = event.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        down ? input.mouseDown(screen, button) : input.mouseUp(screen, button);
        return;
    }
    if (down) {
        // A second press before the release would claim another id and lose the first.
        if (mouseFinger_ >= 0 || overlayHoldsMouse_) return;
        if (overlay_ && overlay_(canvas, true)) {
            overlayHoldsMouse_ = true;
            return;
        }
        // The left button is a finger, so touch code and mouse code both see it.
        mouseFinger_ = claimFinger();
        input.touchBegin(mouseFinger_, screen);
        return;
    }
    if (overlayHoldsMouse_) {
        overlayHoldsMouse_ = false;
        overlay_(canvas, false);
    } else if (mouseFinger_ >= 0) {
        input.touchEnd(mouseFinger_, screen);
        releaseFinger(mouseFinger_);
        mouseFinger_ = -1;
    }
}

// Lists scroll by dragging, as on the phone: each turn of the wheel is a short drag of a finger
// of its own under the pointer (wheel up: the finger moves down, so the list shows what lies
// above). A drag never clicks, so the wheel presses no button it passes over.
void InputBridge::handleWheel(const SDL_Event& event) {
    constexpr float pointsPerNotch = 160;  // screen points, of 1920
    const int flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    const int notches = event.wheel.y * flip;
    // No wheel drag starts while the left button is held, by a touch or by the overlay.
    if (notches == 0 || mouseFinger_ >= 0 || overlayHoldsMouse_) return;
    const float distance = static_cast<float>(notches) * pointsPerNotch;
    if (wheel_ && wheel_->step < 2) {
        // Wheel up is positive and screen y runs up, so subtracting moves the finger down. One
        // notch from y 1000 aims at 840; another before the last step aims at 680.
        wheel_->to.y -= distance;  // a turn during the drag makes it longer
        return;
    }
    // At step 2 the next beginFrame lifts the finger, so a turn arriving now is dropped.
    if (wheel_) return;
    const glm::vec2 canvas = display_.windowToCanvas(
        {static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)});
    const engine::Vec2 from = toScreen(canvas);
    wheel_ = WheelDrag{from, {from.x, from.y - distance}};
}

void InputBridge::beginFrame() {
    if (!wheel_) return;
    engine::Input& input = engine::input(app_);
    WheelDrag& drag = *wheel_;
    if (drag.step == 0) {
        drag.finger = claimFinger();
        input.touchBegin(drag.finger, drag.from);
    } else if (drag.step == 1) {
        // Half way: from 1000 to 680 this is 840. The end point is read afresh, so a turn since
        // the landing counts.
        input.touchMove(drag.finger, (drag.from + drag.to) / 2.0f);
    } else {
        input.touchMove(drag.finger, drag.to);
        input.touchEnd(drag.finger, drag.to);
        releaseFinger(drag.finger);
        wheel_.reset();
        return;
    }
    ++drag.step;
}

void InputBridge::handleFinger(const SDL_Event& event) {
    engine::Input& input = engine::input(app_);
    const glm::vec2 canvas = display_.fractionToCanvas({event.tfinger.x, event.tfinger.y});
    const engine::Vec2 screen = toScreen(canvas);
    const std::pair<std::int64_t, std::int64_t> key{event.tfinger.touchId, event.tfinger.fingerId};
    if (event.type == SDL_FINGERDOWN) {
        // A repeated landing for a finger already down would leak its first id.
        if (fingers_.contains(key)) return;
        if (overlay_ && overlay_(canvas, true)) {
            fingers_[key] = capturedFinger;
            return;
        }
        const int finger = claimFinger();
        fingers_[key] = finger;
        input.touchBegin(finger, screen);
        return;
    }
    const auto found = fingers_.find(key);
    if (found == fingers_.end()) return;
    // Copied out because the erase below invalidates `found`.
    const int finger = found->second;
    if (event.type == SDL_FINGERMOTION) {
        if (finger != capturedFinger) input.touchMove(finger, screen);
        return;
    }
    fingers_.erase(found);
    if (finger == capturedFinger) {
        overlay_(canvas, false);
        return;
    }
    input.touchEnd(finger, screen);
    releaseFinger(finger);
}

}  // namespace frontend
