/*
 * Works out where widgets stand on screen and sends pointer presses, drags and clicks to the
 * components that handle them. Rectangles are computed on demand by walking up the parents, while
 * canvases and layout groups list themselves in UiEvents as they are enabled and disabled. Each
 * frame the input hook turns touches and the mouse into entries in presses_, which go through
 * press, move and release. Those find the top graphic under a point and then the nearest active
 * handler at or above it. The animate hook runs the layout groups after the tweens.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/input/input.h"
#include "engine/text/utf8.h"

namespace engine {
namespace {

// Looks at the immediate parent only: null at the root and also when the parent has no
// RectTransform. Callers then fall back to the screen.
RectTransform* parentRect(const Component& component) {
    const Transform* parent = component.transform().parent();
    return parent ? parent->gameObject().getComponent<RectTransform>() : nullptr;
}

// Starts with the object itself, then goes up to the root. The visitor returns false to stop the
// walk.
template <class F>
void forEachAncestor(const GameObject& object, F&& visit) {
    for (const Transform* at = &object.transform(); at; at = at->parent()) {
        if (!visit(at->gameObject())) return;
    }
}

// A canvas inside another one is already reached by the walk from the outer canvas, so starting
// from it too would report its graphics twice.
bool isTopCanvas(const Canvas& canvas) {
    const Transform* parent = canvas.transform().parent();
    return !parent || !parent->gameObject().getComponentInParent<Canvas>();
}

// Sibling indices from the root down: sorted, these give the order of a walk of the scene.
std::vector<int> scenePlace(const Transform& transform) {
    std::vector<int> place;
    for (const Transform* at = &transform; at; at = at->parent())
        place.push_back(at->siblingIndex());
    // Collected from the leaf up, so turned round here. Vectors compare element by element, which
    // puts {0, 2} before its child {0, 2, 1} and both before {1}.
    std::reverse(place.begin(), place.end());
    return place;
}

// Depth-first in sibling order, skipping subtrees that do not take raycasts.
void collectTargets(GameObject& object, Vec2 point, std::vector<GameObject*>& hits) {
    if (!object.activeInHierarchy()) return;
    // A disabled group does not block; an enabled one with blocksRaycasts off hides its whole
    // subtree from the pointer.
    if (const auto* group = object.getComponent<CanvasGroup>();
        group && group->enabled() && !group->blocksRaycasts) {
        return;
    }
    for (const auto& component : object.components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(component.get());
        if (!graphic || !graphic->raycastTarget || !graphic->isActiveAndEnabled()) continue;
        const auto* rect = object.getComponent<RectTransform>();
        if (rect && rect->screenRect().contains(point)) {
            hits.push_back(&object);
            // One hit per object is enough, however many graphics it carries.
            break;
        }
    }
    // Children come after their parent because later hits lie on top. They are tested even when
    // the point is outside the parent's rectangle.
    for (Transform* child : object.transform().children()) {
        collectTargets(child->gameObject(), point, hits);
    }
}

}  // namespace

// --- RectTransform

RectTransform::Frame RectTransform::frame() const {
    // The screen: a canvas spans it, and so does whatever a widget outside any rectangle
    // hangs under.
    const Frame screen{
        Vec2(0),
        Vec2(static_cast<float>(app().screenWidth()), static_cast<float>(app().screenHeight())),
        Vec2(0), Vec2(1)};
    // A canvas ignores its own anchors, size and scale, even when nested. This also ends the
    // recursion below.
    if (gameObject().getComponent<Canvas>()) return screen;
    const RectTransform* above = parentRect(*this);
    const Frame parent = above ? above->frame() : screen;

    // For a parent 800 wide with its pivot in the middle, rectMin.x is -400. Anchors 0 and 1 then
    // give -400 and 400, and a sizeDelta.x of -20 makes the widget 780 wide.
    const Vec2 parentSpan = parent.rectMax - parent.rectMin;
    const Vec2 anchorLow = parent.rectMin + anchorMin * parentSpan;
    const Vec2 anchorHigh = parent.rectMin + anchorMax * parentSpan;
    const Vec2 size = (anchorHigh - anchorLow) + sizeDelta;
    const Vec2 reference = anchorLow + (anchorHigh - anchorLow) * pivot;
    const Vec3 local = transform().localPosition();
    const Vec3 localScale = transform().localScale();
    const Vec2 pivotInParent = reference + Vec2(local.x, local.y);

    Frame own;
    own.scale = parent.scale * Vec2(localScale.x, localScale.y);
    // The pivot's place is scaled by the parent only. The object's own scale affects its rectangle
    // and its children, so it grows about the pivot without moving it.
    own.origin = parent.origin + parent.scale * pivotInParent;
    own.rectMin = -pivot * size;
    own.rectMax = (Vec2(1) - pivot) * size;
    return own;
}

// In the parent's own units, before any scale, with the same screen fallback as frame().
Vec2 RectTransform::parentSize() const {
    if (const RectTransform* above = parentRect(*this)) return above->size();
    return {static_cast<float>(app().screenWidth()), static_cast<float>(app().screenHeight())};
}

Vec2 RectTransform::anchoredPosition() const {
    const Vec3 local = transform().localPosition();
    return {local.x, local.y};
}

void RectTransform::setAnchoredPosition(Vec2 position) {
    const Vec3 local = transform().localPosition();
    // Keeps z, which the anchored position does not cover.
    transform().setLocalPosition({position.x, position.y, local.z});
}

Vec2 RectTransform::size() const {
    const Frame own = frame();
    return own.rectMax - own.rectMin;
}

// Undoes the size formula in frame(). Under an 800 wide parent with anchors at 0.25 and 0.75 the
// span is 400, so a width of 500 stores 100. Set the anchors first: changing them later, or
// resizing the parent, changes the size again.
void RectTransform::setSize(Vec2 size) {
    sizeDelta = size - (anchorMax - anchorMin) * parentSize();
}

void RectTransform::stretch() {
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    sizeDelta = Vec2(0);
    // With full anchors the reference point lies at the pivot's fraction of the parent, so offset
    // zero makes both rectangles coincide for any pivot.
    setAnchoredPosition(Vec2(0));
}

ScreenRect RectTransform::screenRect() const {
    const Frame own = frame();
    const Vec2 a = own.origin + own.scale * own.rectMin;
    const Vec2 b = own.origin + own.scale * own.rectMax;
    // A negative scale swaps the corners, so they are sorted again; ScreenRect::contains needs min
    // below max.
    return {glm::min(a, b), glm::max(a, b)};
}

// --- canvases and layout

void Canvas::onEnable() {
    // The list holds plain pointers, so onDisable must take out what is added here.
    uiEvents(app()).canvases_.push_back(this);
}

void Canvas::onDisable() {
    std::erase(uiEvents(app()).canvases_, this);
}

void VerticalLayoutGroup::layout() {
    // Distance from the parent's top edge to the next child's top. With paddingTop 10, spacing 5
    // and two children 40 high with centred pivots, the pivots land at y -30 and -75.
    float cursor = paddingTop;
    for (Transform* child : transform().children()) {
        if (!child->gameObject().activeSelf()) continue;
        auto* rect = child->gameObject().getComponent<RectTransform>();
        if (!rect) continue;
        // Must come before size() is read: with both anchors on one point the height is just
        // sizeDelta.y, whatever the parent's size.
        rect->anchorMin = rect->anchorMax = Vec2(0.5f, 1);
        const float height = rect->size().y;
        rect->setAnchoredPosition({paddingLeft, -(cursor + (1 - rect->pivot.y) * height)});
        cursor += height + spacing;
    }
}

void VerticalLayoutGroup::onEnable() {
    uiEvents(app()).layoutGroups_.push_back(this);
}

void VerticalLayoutGroup::onDisable() {
    std::erase(uiEvents(app()).layoutGroups_, this);
}

// --- widgets

void Button::sendOnClick(std::function<void(const std::string&)> handler, std::string value) {
    // Replaces any earlier onClick. The button keeps its own copies of the handler and the string,
    // and an empty handler makes the click do nothing.
    onClick = [handler = std::move(handler), value = std::move(value)] {
        if (handler) handler(value);
    };
}

bool Button::isInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    bool allowed = true;
    // The walk includes the button's own object and ends at the first enabled group that refuses.
    forEachAncestor(gameObject(), [&](const GameObject& object) {
        const auto* group = object.getComponent<CanvasGroup>();
        if (group && group->enabled() && !group->interactable) allowed = false;
        return allowed;
    });
    return allowed;
}

void Button::onPointerClick(const PointerEvent&) {
    if (isInteractable() && onClick) onClick();
}

void InputField::activate() {
    if (!interactable || !isActiveAndEnabled()) return;
    UiEvents& events = uiEvents(app());
    // The old field ends its edit, with its onEndEdit, before this one takes the focus.
    if (InputField* other = events.focusedField(); other && other != this) other->deactivate();
    focused_ = true;
    events.focused_ = Ref<InputField>(this);
}

void InputField::deactivate() {
    // Makes onEndEdit run once per focus. UiEvents still refers to the field afterwards, so
    // press() may call this again. The flag is cleared before the callback, so a nested call also
    // returns here.
    if (!focused_) return;
    focused_ = false;
    if (onEndEdit) onEndEdit(text);
}

void InputField::setText(std::string value) {
    if (characterLimit > 0) {
        value.resize(utf8::prefixBytes(value, static_cast<std::size_t>(characterLimit)));
    }
    // Compared after the cut: with a limit of 3, typing "d" after "abc" gives "abc" again and
    // raises no change event.
    if (value == text) return;
    text = std::move(value);
    // The widgets show the new text before the handler hears of it.
    refresh();
    if (onValueChanged) onValueChanged(text);
}

void InputField::onPointerClick(const PointerEvent&) {
    activate();
}

void InputField::update() {
    // Text is a public field, so a direct write to it reaches the screen here, focused or not.
    refresh();
    if (!focused_) return;
    Input& keys = input(app());
    std::string edited = text + keys.inputString();
    // Applied after this frame's typed characters, so it removes the newest one, and all the bytes
    // of it.
    if (keys.getKeyDown(Key::Backspace) && !edited.empty()) {
        edited.resize(utf8::lastStart(edited));
    }
    setText(std::move(edited));
    // Comes last so that onEndEdit receives what was typed in this same frame.
    if (keys.getKeyDown(Key::Return)) deactivate();
}

void InputField::refresh() {
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->gameObject().setActive(text.empty());
}

// --- event system

UiEvents::UiEvents(App& app) : app_(app) {
    input(app);   // sampling must come before dispatch in the input phase
    tweens(app);  // and tweens before layout in the animate phase
    // Both hooks capture this, so the object must stay at its address for as long as they can run.
    app.addFrameHook(FramePhase::Input, [this] { dispatch(); });
    app.addFrameHook(FramePhase::Animate, [this] { layout(); });
}

std::vector<GameObject*> UiEvents::raycastAll(Vec2 screenPoint) const {
    // Equal sorting orders keep the order of a walk of the scene.
    std::vector<std::pair<std::vector<int>, Canvas*>> canvases;
    for (Canvas* canvas : canvases_)
        if (isTopCanvas(*canvas)) canvases.emplace_back(scenePlace(canvas->transform()), canvas);
    // The order of a nested canvas plays no part here, since only top canvases are in the list.
    std::sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second->sortingOrder, a.first) <
               std::tie(b.second->sortingOrder, b.first);
    });
    std::vector<GameObject*> hits;  // drawing order: last is on top
    for (const auto& [place, canvas] : canvases)
        collectTargets(canvas->gameObject(), screenPoint, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* UiEvents::topMost(Vec2 screenPoint) const {
    auto hits = raycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front();
}

// Finds the nearest active component that implements Handler, from the object upwards. A null
// object gives null, so callers pass on an empty hit or reference unchecked. The interfaces do not
// derive from Component, hence the dynamic_cast across.
template <class Handler>
Handler* UiEvents::handlerFor(GameObject* object) const {
    Handler* found = nullptr;
    if (!object) return nullptr;
    forEachAncestor(*object, [&](const GameObject& at) {
        for (const auto& component : at.components()) {
            auto* handler = dynamic_cast<Handler*>(component.get());
            if (handler && component->isActiveAndEnabled()) {
                found = handler;
                return false;
            }
        }
        return true;
    });
    return found;
}

void UiEvents::dispatch() {
    const Input& pointer = input(app_);
    for (const Touch& touch : pointer.touches()) {
        // Either phase ends the press; otherwise its entry would stay in presses_.
        const bool lifted = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        follow(touch.fingerId, touch.position, touch.phase == TouchPhase::Began, lifted);
    }
    if (!pointer.mouseFromTouch())
        follow(kMousePointer, pointer.mousePosition(), pointer.getMouseButtonDown(0),
               pointer.getMouseButtonUp(0));
}

void UiEvents::follow(int pointerId, Vec2 position, bool down, bool up) {
    // Only dispatch changes the list, so the place stays valid through the handlers.
    const auto held = std::find_if(presses_.begin(), presses_.end(), [&](const Press& press) {
        return press.current.pointerId == pointerId;
    });
    if (held == presses_.end()) {
        if (down) press(pointerId, position);
        return;
    }
    // Moves before releasing, so a drag gets the final position before its end.
    if (position != held->current.position) move(*held, position);
    if (!up) return;
    // Taken out of the list before the handlers run, so release works on its own copy.
    Press lifted = std::move(*held);
    presses_.erase(held);
    release(lifted, position);
}

void UiEvents::layout() {
    for (VerticalLayoutGroup* group : layoutGroups_) group->layout();
}

void UiEvents::press(int pointerId, Vec2 position) {
    GameObject* hit = topMost(position);
    // Recorded even when nothing was hit, so the pointer is still tracked until it lifts.
    presses_.push_back({Ref<GameObject>(hit), {}, false, {position, position, Vec2(0), pointerId}});
    const PointerEvent event = presses_.back().current;
    if (InputField* field = focused_.get()) {
        // Pressing the focused field, or a child without a click handler of its own, keeps the
        // focus. Any other press ends the edit, even on empty space.
        if (handlerFor<PointerClickHandler>(hit) != field) field->deactivate();
    }
    if (auto* handler = handlerFor<PointerDownHandler>(hit)) {
        app_.guarded("onPointerDown", [&] { handler->onPointerDown(event); });
    }
}

void UiEvents::move(Press& held, Vec2 position) {
    // Needs the old position, so it comes before the overwrite.
    held.current.delta = position - held.current.position;
    held.current.position = position;
    const PointerEvent event = held.current;
    // Measured from the press point, not the last position: with a threshold of 10, going from
    // (100, 100) to (106, 108) in any number of steps starts the drag.
    if (!held.dragging && held.pressed &&
        glm::distance(position, event.pressPosition) >= dragThreshold) {
        // Without a drag handler dragging stays false, so release can still count as a click
        // however far the pointer went.
        if (auto* handler = handlerFor<DragHandler>(held.pressed.get())) {
            held.dragging = true;
            // The drag stays with this object wherever the pointer goes. The cast back succeeds
            // because handlerFor only returns handlers that are components.
            held.dragTarget = Ref<GameObject>(&dynamic_cast<Component*>(handler)->gameObject());
            app_.guarded("onBeginDrag", [&] { handler->onBeginDrag(event); });
        }
    }
    if (!held.dragging) return;
    // Looked up afresh because onBeginDrag may have disabled the handler. The first onDrag follows
    // in the same move.
    if (auto* handler = handlerFor<DragHandler>(held.dragTarget.get())) {
        app_.guarded("onDrag", [&] { handler->onDrag(event); });
    }
}

void UiEvents::release(Press& held, Vec2 position) {
    held.current.position = position;
    const PointerEvent& event = held.current;
    if (auto* handler = handlerFor<PointerUpHandler>(held.pressed.get())) {
        app_.guarded("onPointerUp", [&] { handler->onPointerUp(event); });
    }
    if (held.dragging) {
        if (auto* handler = handlerFor<DragHandler>(held.dragTarget.get())) {
            app_.guarded("onEndDrag", [&] { handler->onEndDrag(event); });
        }
        return;  // a drag is not a click
    }
    auto* pressedHandler = handlerFor<PointerClickHandler>(held.pressed.get());
    // Handlers are compared, not objects: pressing a button's label and lifting over its
    // background still clicks.
    if (pressedHandler && handlerFor<PointerClickHandler>(topMost(position)) == pressedHandler) {
        app_.guarded("onPointerClick", [&] { pressedHandler->onPointerClick(event); });
    }
}

// --- helpers

GameObject& createWidget(App& app, std::string name, Transform* parent) {
    GameObject& object = app.createObject(std::move(name), parent);
    object.addComponent<RectTransform>();
    return object;
}

GameObject& createCanvas(App& app, std::string name, int sortingOrder) {
    GameObject& object = app.createObject(std::move(name));
    object.addComponent<Canvas>().sortingOrder = sortingOrder;
    object.addComponent<RectTransform>().stretch();
    uiEvents(app);
    return object;
}

TweenRef tweenAlpha(CanvasGroup& group, float to, double seconds) {
    // The tween may outlast the group, so the setter holds a Ref and checks it before writing.
    Ref<CanvasGroup> target(group);
    return tweens(group.app())
        .value(&group.gameObject(), group.alpha, to, seconds, [target](float alpha) {
            if (target) target->alpha = alpha;
        });
}

float effectiveAlpha(const Graphic& graphic) {
    float alpha = graphic.color.a;
    // Includes a group on the graphic's own object. Colour alpha 0.8 under two groups at 0.5 gives
    // 0.2.
    forEachAncestor(graphic.gameObject(), [&](const GameObject& object) {
        if (const auto* group = object.getComponent<CanvasGroup>(); group && group->enabled()) {
            alpha *= group->alpha;
        }
        return true;
    });
    return alpha;
}

namespace {

// Where a ray from the rectangle's centre at `degrees` (0 right, counter-clockwise) leaves it.
Vec2 edgePoint(float degrees) {
    const float radians = degrees * 0.0174532925f;
    const Vec2 direction{std::cos(radians), std::sin(radians)};
    // Dividing by the larger component stretches the ray to the unit square's edge: 45 degrees
    // gives the corner (1, 1). That component is at least about 0.707, so it is never a division
    // by zero.
    return Vec2(0.5f) +
           direction * (0.5f / std::max(std::fabs(direction.x), std::fabs(direction.y)));
}

}  // namespace

std::vector<Vec2> fillPolygon(const Image& image) {
    const float fill = std::clamp(image.fillAmount, 0.f, 1.f);
    if (fill <= 0) return {};
    if (fill >= 1) return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const bool fromFar = image.fillOrigin == 1;
    switch (image.fillMethod) {
        case FillMethod::Horizontal: {
            // A fill of 0.3 from the far side covers 0.7 to 1.
            const float from = fromFar ? 1 - fill : 0;
            return {{from, 0}, {from + fill, 0}, {from + fill, 1}, {from, 1}};
        }
        case FillMethod::Vertical: {
            const float from = fromFar ? 1 - fill : 0;
            return {{0, from}, {1, from}, {1, from + fill}, {0, from + fill}};
        }
        case FillMethod::Radial360:
            break;
    }
    // The edge middles lie a quarter turn apart, so the corners come 45 degrees into the sweep
    // and every 90 after.
    const float start = -90 + 90 * static_cast<float>(std::clamp(image.fillOrigin, 0, 3));
    const float turn = image.fillClockwise ? -1 : 1;
    const float sweep = fill * 360;
    std::vector<Vec2> fan{Vec2(0.5f), edgePoint(start)};
    // Half filled clockwise from the bottom sweeps 180 degrees: the corners (0, 0) and (0, 1) are
    // added at 45 and 135, then the end point (0.5, 1), which is the left half. The strict
    // comparison keeps a sweep that ends on a corner from adding it twice.
    for (float along = 45; along < sweep; along += 90)
        fan.push_back(edgePoint(start + turn * along));
    fan.push_back(edgePoint(start + turn * sweep));
    return fan;
}

}  // namespace engine
