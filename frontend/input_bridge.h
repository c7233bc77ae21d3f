// SDL's events as the engine's input: the left mouse button as one finger, SDL's fingers as
// numbered touches, Escape and the window's back key as the phone's back button, typed text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.h"

union SDL_Event;

namespace frontend {

class Display;

class InputBridge {
public:
    InputBridge(engine::App& app, const Display& display);

    // Something drawn over the scene (a web view, the launcher) takes the pointer where this
    // returns true; it gets the canvas point and whether the press began or ended there.
    using Overlay = std::function<bool(glm::vec2 canvasPoint, bool pressed)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

    // Feeds one SDL event; false when it was not an input event.
    bool handle(const SDL_Event& event);
    // Once a frame, before its events: the wheel's drags go on a step a frame.
    void beginFrame();

private:
    engine::Vec2 toScreen(glm::vec2 canvas) const;
    int claimFinger();
    void releaseFinger(int finger);
    void handleMouseButton(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    void handleWheel(const SDL_Event& event);

    engine::App& app_;
    const Display& display_;
    Overlay overlay_;
    // SDL's (touch device, finger) to the small ids phones give fingers: lowest free first.
    // Fingers that landed on the overlay stay with it (-1) until they lift.
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;
    std::vector<int> fingersInUse_;
    int mouseFinger_ = -1;  // the finger the left button stands for while pressed
    bool overlayHoldsMouse_ = false;
    // The drag the wheel is making: landed in one frame, moved in the next two and lifted at
    // the end, since a finger's landing and its moves would otherwise reach the screen at once.
    struct WheelDrag {
        engine::Vec2 from{0}, to{0};
        int finger = -1;
        int step = 0;
    };
    std::optional<WheelDrag> wheel_;
};

}  // namespace frontend
