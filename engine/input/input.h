// Pointer, touches and keys for one App. Tests, the simulator and the desktop frontend inject
// events through the same calls; game code reads the state of the current frame.
//
// Screen positions are pixels with the origin at the bottom-left corner and y up. Injected
// events are applied at the next frame's input phase, in order, until a button, key or finger
// would change twice: the rest waits for the following frame, so a press and its release
// injected together are seen in two frames, as a person's tap is.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

// Escape doubles as the phone's back button.
enum class Key { Escape, Return, Space, Backspace, Tab, Left, Right, Up, Down };

class Input {
public:
    explicit Input(App& app);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // --- injection
    void mouseMove(Vec2 position);
    void mouseDown(Vec2 position, int button = 0);
    void mouseUp(Vec2 position, int button = 0);
    void touchBegin(int fingerId, Vec2 position);
    void touchMove(int fingerId, Vec2 position);
    void touchEnd(int fingerId, Vec2 position);
    void touchCancel(int fingerId);
    void keyDown(Key key);
    void keyUp(Key key);
    // Text typed this frame, for the focused input field (UTF-8).
    void typeText(std::string text);
    // Press and release of the back button.
    void pressBack();

    // --- this frame's state
    Vec2 mousePosition() const { return mousePosition_; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    // Touches of this frame; with multi-touch off only the first finger is reported. The first
    // finger also drives the mouse position and button 0, as phones do for mouse-style code.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    bool getKey(Key key) const;
    bool getKeyDown(Key key) const;
    bool getKeyUp(Key key) const;
    const std::string& inputString() const { return typed_; }
    bool anyKeyDown() const;

    // This frame's mouse button 0 is a finger's (held, pressed or lifted by it), not a mouse's.
    bool mouseFromTouch() const { return mouseFromTouch_; }
    bool multiTouchEnabled() const { return multiTouch_; }
    void setMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }

    enum class Kind {
        MouseMove,
        MouseDown,
        MouseUp,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        KeyDown,
        KeyUp,
        Text
    };
    struct Event {
        Kind kind;
        int code = 0;  // button, finger or key
        Vec2 position{0};
        std::string text;
    };
    // Called with every event as the frame takes it in, in order: what a replay injects again.
    void setObserver(std::function<void(const Event&)> observer) { observer_ = std::move(observer); }
    void inject(Event event) { queue_.push_back(std::move(event)); }

private:
    static constexpr int kButtons = 3;
    static constexpr int kKeys = 9;

    void sample();
    bool apply(const Event& event);  // false: the event must wait for the next frame
    void applyTouch(const Event& event);
    Touch* findTouch(int fingerId);

    std::deque<Event> queue_;
    Vec2 mousePosition_{0};
    bool buttons_[kButtons] = {};
    bool buttonsDown_[kButtons] = {};
    bool buttonsUp_[kButtons] = {};
    bool keys_[kKeys] = {};
    bool keysDown_[kKeys] = {};
    bool keysUp_[kKeys] = {};
    std::vector<Touch> touches_;
    std::vector<int> changedThisFrame_;  // finger ids
    std::string typed_;
    bool multiTouch_ = true;
    int mouseFinger_ = -1;  // the finger standing in for the mouse
    bool mouseFromTouch_ = false;
    std::function<void(const Event&)> observer_;
};

inline Input& input(App& app) {
    return app.extension<Input>();
}

}  // namespace engine
