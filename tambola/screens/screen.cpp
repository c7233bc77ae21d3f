// What the screens share: the switch, the sound icons, lists and the draw records.
#include <algorithm>
#include <map>

#include "engine/input/input.h"
#include "shell/launch/launch.h"
#include "tambola/screens/screens.h"

namespace tambola {
namespace {

// Lives with the app and not with a screen, so the calls seen in a game outlast closing and
// reopening it.
struct SeenDraws {
    explicit SeenDraws(engine::App&) {}
    std::map<std::int32_t, SeenDraw> games;
};

}  // namespace

SeenDraw& seenDraw(engine::App& app, std::int32_t gameId) {
    // Creates an empty record for a new game. A std::map keeps its entries in place, so the
    // reference survives later insertions.
    return app.extension<SeenDraws>().games[gameId];
}

// Gives null for a game never seen, where seenDraw() would add a record just by asking.
const SeenDraw* findSeenDraw(engine::App& app, std::int32_t gameId) {
    const auto& games = app.extension<SeenDraws>().games;
    const auto found = games.find(gameId);
    return found == games.end() ? nullptr : &found->second;
}

void setSoundIcons(const SoundIcons& icons) {
    const shell::game_utility* launcher = shell::game_utility::Inst;
    const bool on = !launcher || launcher->isSound;
    if (icons[0]) icons[0]->setActive(on);
    if (icons[1]) icons[1]->setActive(!on);
}

void flipSound(const SoundIcons& icons) {
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        // Saved at once. Without a launcher there is no setting to flip and the icons stay at on.
        launcher->isSound = !launcher->isSound;
        launcher->SaveData();
    }
    setSoundIcons(icons);
}

void TambolaScreen::onEnable() {
    // Every enabled screen hears each key: the one it names shows itself and the others hide, so
    // no screen needs to know the rest.
    subscribeWhileEnabled(context(app()).onTambolaUI, [this](const std::string& key) {
        if (key == screenKey()) {
            onShow();
        } else {
            // Read before hiding, as isShown() may answer differently afterwards; onHide() is
            // meant only for a screen that was open.
            const bool was = isShown();
            setShown(false);
            if (was) onHide();
        }
    });
}

void TambolaScreen::setShown(bool shown) {
    if (panel) panel->setActive(shown);
}

bool TambolaScreen::backPressed() const {
    return isShown() && !preloaderShown() && engine::input(app()).getKeyDown(engine::Key::Escape);
}

void clearChildren(engine::Transform& container, int first) {
    // Counts upward because destroyed children stay in place until the frame ends. If they left at
    // once, every second one would be skipped.
    for (int i = first; i < container.childCount(); ++i)
        container.gameObject().app().destroy(container.child(i).gameObject());
}

// --- ScrollList

void ScrollList::onDrag(const engine::PointerEvent& event) {
    const float scale = transform().lossyScale().y;
    // Turns the pointer's way into the content's own units: at scale 2 a drag of 30 moves it 15.
    offset_ += event.delta.y / (scale > 0 ? scale : 1);
    apply();
}

void ScrollList::toTop() {
    offset_ = 0;
    apply();
}

void ScrollList::reveal(const engine::Transform& child) {
    auto* rect = child.gameObject().getComponent<engine::RectTransform>();
    if (!rect) return;
    // The offset is the child's top edge below the content's top. At y -300, height 100 and pivot
    // 0.5 the edge is at -250, so the offset is 250.
    offset_ = -(rect->anchoredPosition().y + rect->size().y * (1 - rect->pivot.y));
    apply();
}

void ScrollList::lateUpdate() {
    apply();  // the content may have shrunk
}

void ScrollList::apply() {
    if (!content) return;
    auto* viewport = gameObject().getComponent<engine::RectTransform>();
    float height = 0;
    auto* group = content->gameObject().getComponent<engine::VerticalLayoutGroup>();
    for (engine::Transform* child : content->transform().children()) {
        // Destroyed rows linger until the frame ends and must not add height.
        if (!child->gameObject().activeSelf() || child->gameObject().isDestroying()) continue;
        if (auto* rect = child->gameObject().getComponent<engine::RectTransform>())
            height += rect->size().y + (group ? group->spacing : 0);
    }
    if (group) height += group->paddingTop;
    // Ten rows of 100 with spacing 10 and padding 20 make 1120; a viewport of 600 leaves 520 to
    // scroll. Shorter content leaves 0 and stays at the top.
    const float room = std::max(0.0f, height - (viewport ? viewport->size().y : 0));
    offset_ = std::clamp(offset_, 0.0f, room);
    content->setAnchoredPosition({content->anchoredPosition().x, offset_});
}

}  // namespace tambola
