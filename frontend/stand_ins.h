// The phone's platform parts made visible in the window: toasts at the bottom of the screen
// for their duration, the share sheet as the clipboard plus a toast, and the native web view
// as a panel showing the page's address with a button that opens it in the system browser.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/app.h"

namespace frontend {

class Display;
class TextRenderer;

class StandIns {
public:
    // Installs the toast, share sheet and web views into the App's platform services. Toasts
    // time out and pages report their loads in the App's input phase, on unscaled time.
    StandIns(engine::App& app, Display& display, TextRenderer& text);
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // Over the scene.
    void draw();
    // Pointer presses (`pressed`) and releases on an open web view belong to it.
    bool takesPointer(glm::vec2 canvasPoint, bool pressed);

    // The toast on screen now, empty when none (for tests and the launcher's log).
    std::string currentToast() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    Display& display_;
    TextRenderer& text_;
};

}  // namespace frontend
