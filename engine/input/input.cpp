/*
 * Queues injected pointer, touch, key and text events and turns them into per-frame state.
 * Injection only appends to queue_; sample(), run by the app's input phase, clears last frame's
 * edges and then feeds the queue to apply() until an event is refused. Touch events go on to
 * applyTouch(), which also lets one finger drive the mouse position and button 0. Getters
 * therefore show nothing of an event until the input phase that takes it in.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

Input::Input(App& app) {
    // The hook keeps this pointer, so the Input must stay at its address for as long as the app
    // can run the hook.
    app.addFrameHook(FramePhase::Input, [this] { sample(); });
}

void Input::mouseMove(Vec2 position) {
    queue_.push_back({Kind::MouseMove, 0, position, {}});
}
void Input::mouseDown(Vec2 position, int button) {
    queue_.push_back({Kind::MouseDown, button, position, {}});
}
void Input::mouseUp(Vec2 position, int button) {
    queue_.push_back({Kind::MouseUp, button, position, {}});
}
void Input::touchBegin(int fingerId, Vec2 position) {
    queue_.push_back({Kind::TouchBegin, fingerId, position, {}});
}
void Input::touchMove(int fingerId, Vec2 position) {
    queue_.push_back({Kind::TouchMove, fingerId, position, {}});
}
void Input::touchEnd(int fingerId, Vec2 position) {
    queue_.push_back({Kind::TouchEnd, fingerId, position, {}});
}
void Input::touchCancel(int fingerId) {
    queue_.push_back({Kind::TouchCancel, fingerId, {}, {}});
}
void Input::keyDown(Key key) {
    queue_.push_back({Kind::KeyDown, static_cast<int>(key), {}, {}});
}
void Input::keyUp(Key key) {
    queue_.push_back({Kind::KeyUp, static_cast<int>(key), {}, {}});
}
void Input::typeText(std::string text) {
    queue_.push_back({Kind::Text, 0, {}, std::move(text)});
}

void Input::pressBack() {
    keyDown(Key::Escape);
    keyUp(Key::Escape);
}

namespace {
bool inRange(int index, int size) {
    return index >= 0 && index < size;
}
}  // namespace

bool Input::getMouseButton(int b) const {
    return inRange(b, kButtons) && buttons_[b];
}
bool Input::getMouseButtonDown(int b) const {
    return inRange(b, kButtons) && buttonsDown_[b];
}
bool Input::getMouseButtonUp(int b) const {
    return inRange(b, kButtons) && buttonsUp_[b];
}
bool Input::getKey(Key key) const {
    // No range check here: the arrays are indexed by the enumerator's value, so kKeys must grow
    // with Key.
    return keys_[static_cast<int>(key)];
}
bool Input::getKeyDown(Key key) const {
    return keysDown_[static_cast<int>(key)];
}
bool Input::getKeyUp(Key key) const {
    return keysUp_[static_cast<int>(key)];
}

bool Input::anyKeyDown() const {
    return std::any_of(std::begin(keysDown_), std::end(keysDown_), [](bool down) { return down; });
}

Touch* Input::findTouch(int fingerId) {
    for (Touch& touch : touches_) {
        if (touch.fingerId == fingerId) return &touch;
    }
    return nullptr;
}

void Input::sample() {
    std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
    std::fill(std::begin(buttonsUp_), std::end(buttonsUp_), false);
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    std::fill(std::begin(keysUp_), std::end(keysUp_), false);
    typed_.clear();
    changedThisFrame_.clear();
    // Set before any event is applied, so the frame in which the finger lifts still counts as
    // touch; the next frame does not.
    mouseFromTouch_ = mouseFinger_ >= 0;
    // Fingers lifted last frame are gone; the others stand still until they move.
    std::erase_if(touches_, [](const Touch& touch) {
        return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    });
    for (Touch& touch : touches_) {
        touch.phase = TouchPhase::Stationary;
        touch.deltaPosition = Vec2(0);
    }
    // Stops at the first refused event and leaves it at the front, so nothing behind it can
    // overtake. The observer sees an event only in the frame that takes it in.
    while (!queue_.empty() && apply(queue_.front())) {
        if (observer_) observer_(queue_.front());
        queue_.pop_front();
    }
}

bool Input::apply(const Event& event) {
    switch (event.kind) {
        case Kind::MouseMove:
            mousePosition_ = event.position;
            return true;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            // An unknown button is consumed without effect; returning false would block the queue
            // for good.
            if (!inRange(event.code, kButtons)) return true;
            const int b = event.code;
            // Down, up, down queued together for one button take three frames, one edge in each.
            if (buttonsDown_[b] || buttonsUp_[b]) return false;
            const bool down = event.kind == Kind::MouseDown;
            mousePosition_ = event.position;
            // A repeated press or release still moves the pointer but makes no new edge.
            if (buttons_[b] == down) return true;
            buttons_[b] = down;
            (down ? buttonsDown_ : buttonsUp_)[b] = true;
            return true;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            const int k = event.code;
            if (keysDown_[k] || keysUp_[k]) return false;
            const bool down = event.kind == Kind::KeyDown;
            if (keys_[k] == down) return true;
            keys_[k] = down;
            (down ? keysDown_ : keysUp_)[k] = true;
            return true;
        }
        case Kind::Text:
            typed_ += event.text;
            return true;
        default:
            break;
    }
    // Only touch kinds get here, so code is a finger id. A finger that began or ended this frame
    // must wait before doing either again, while its moves pass.
    if (std::find(changedThisFrame_.begin(), changedThisFrame_.end(), event.code) !=
            changedThisFrame_.end() &&
        event.kind != Kind::TouchMove) {
        return false;
    }
    applyTouch(event);
    return true;
}

void Input::applyTouch(const Event& event) {
    Touch* touch = findTouch(event.code);
    if (event.kind == Kind::TouchBegin) {
        if (touch) return;  // a finger cannot land twice
        // With no touch recorded, the ignored finger's later moves and end are dropped below as
        // well.
        if (!multiTouch_ && !touches_.empty()) return;
        touches_.push_back({event.code, event.position, Vec2(0), TouchPhase::Began});
        changedThisFrame_.push_back(event.code);
        // Fingers already down do not take over when the driving finger lifts; the next one to
        // land does.
        if (mouseFinger_ < 0) {
            mouseFinger_ = event.code;
            mouseFromTouch_ = true;
            mousePosition_ = event.position;
            buttons_[0] = buttonsDown_[0] = true;
        }
        return;
    }
    if (!touch) return;
    if (event.kind == Kind::TouchMove) {
        // Adds up over the frame: moves from x 10 to 13 to 18 give a delta of 8.
        touch->deltaPosition += event.position - touch->position;
        touch->position = event.position;
        // A finger that lands and moves in one frame keeps Began, so its landing is not hidden.
        if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
    } else {
        // A cancel is queued without a position, so the finger's last known one stands.
        if (event.kind == Kind::TouchEnd) {
            touch->deltaPosition += event.position - touch->position;
            touch->position = event.position;
        }
        touch->phase = event.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        changedThisFrame_.push_back(event.code);
    }
    if (event.code == mouseFinger_) {
        mousePosition_ = touch->position;
        if (touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Canceled) {
            buttons_[0] = false;
            buttonsUp_[0] = true;
            mouseFinger_ = -1;
        }
    }
}

}  // namespace engine
