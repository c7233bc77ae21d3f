// The first-game help tour.
#include "engine/input/input.h"
#include "games/cricket/batting/batting.h"

namespace cricket {

void HelpTour::begin(std::function<void()> finished) {
    finished_ = std::move(finished);
    if (replaces) replaces->setActive(false);
    for (const Step& step : steps) {
        if (step.panel) step.panel->setActive(false);
    }
    show(0);
}

void HelpTour::show(int step) {
    if (at_ >= 0 && at_ < static_cast<int>(steps.size()) && steps[at_].panel) {
        steps[at_].panel->setActive(false);
    }
    at_ = step;
    if (at_ >= static_cast<int>(steps.size())) {
        at_ = -1;
        if (finished_) std::exchange(finished_, nullptr)();
        return;
    }
    Step& shown = steps[static_cast<std::size_t>(at_)];
    shownAt_ = app().time().unscaledTime();
    if (shown.panel) shown.panel->setActive(true);
    if (!shown.pointer || !shown.target) return;
    // Screen pixels to the pointer's parent: a panel that covers the screen, centred on it.
    const Vec3 screen = shown.target();
    const engine::Transform* parent = shown.pointer->parent();
    const float scale = parent ? parent->lossyScale().x : 1;
    const float width = static_cast<float>(app().screenWidth());
    const float height = static_cast<float>(app().screenHeight());
    shown.pointer->setLocalPosition(
        {(screen.x - width / 2) / scale, (screen.y - height / 2) / scale, 0});
}

void HelpTour::update() {
    if (at_ < 0) return;
    const engine::Input& input = engine::input(app());
    bool tapped = input.getMouseButtonDown(0);
    for (int i = 0; i < input.touchCount(); ++i) {
        tapped |= input.getTouch(i).phase == engine::TouchPhase::Began;
    }
    // A tap in the step's first moment is the one that opened the game, not a read hint.
    const double shownFor = app().time().unscaledTime() - shownAt_;
    if ((tapped && shownFor > 0.4) || shownFor >= secondsPerStep) show(at_ + 1);
}

}  // namespace cricket
