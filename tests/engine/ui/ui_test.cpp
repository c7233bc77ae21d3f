/*
 * Runs the UI layer over an App with no window: layout rectangles, hit order, clicks, drags,
 * touches, list layout, text entry, alpha and fill shapes. Tests build a Screen, hang widgets
 * under its canvas, feed mouse, finger or key events into the App's input, and step the App before
 * they look at the outcome. Positions are screen pixels with y growing upwards. The geometry
 * helpers near the end check a fill polygon by its area and by sample points instead of by its
 * exact vertices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/ui/ui.h"

using engine::App;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using testing::ElementsAre;

namespace {

// A 1000 x 1000 screen with a canvas; widgets are 100 x 100 unless a test sizes them.
struct Screen {
    App app;
    // Set in the constructor body, after the screen has its size. Once a test destroys this
    // canvas, widget() must be given an explicit parent, because a null parent falls back to this
    // pointer.
    GameObject* canvas;
    Screen() {
        app.setScreenSize(1000, 1000);
        canvas = &engine::createCanvas(app);
    }
    // The position is an offset from the anchor, which starts at the parent's centre: {0, 300} on
    // the 1000 x 1000 canvas centres the widget on (500, 800).
    GameObject& widget(const char* name, Vec2 position, Transform* parent = nullptr) {
        GameObject& object =
            engine::createWidget(app, name, parent ? parent : &canvas->transform());
        object.getComponent<engine::RectTransform>()->setAnchoredPosition(position);
        object.addComponent<engine::Image>();
        return object;
    }
    // Press and release are both handed over before a frame runs, so a tap that begins and ends
    // within one frame has to count as a click.
    void tap(Vec2 at) {
        auto& in = engine::input(app);
        in.mouseDown(at);
        in.mouseUp(at);
        app.runFrames(2);
    }
};

// Records drag callbacks in the order they arrive. It has to be a Component as well as a handler
// so that it can be added to the widget being dragged.
struct DragProbe : engine::Component, engine::DragHandler {
    std::vector<std::string> events;
    // Sum of the deltas, which shows whether any movement was lost or counted twice between
    // events.
    Vec2 total{0};
    std::vector<int> pointers;  // of each drag event
    void onBeginDrag(const engine::PointerEvent&) override { events.push_back("begin"); }
    void onDrag(const engine::PointerEvent& e) override {
        events.push_back("drag");
        total += e.delta;
        pointers.push_back(e.pointerId);
    }
    void onEndDrag(const engine::PointerEvent&) override { events.push_back("end"); }
};

}  // namespace

TEST(ui, LayoutPlacesWidgetsByAnchorsPivotAndScale) {
    Screen screen;
    GameObject& panel = screen.widget("panel", {100, 0});
    auto* rect = panel.getComponent<engine::RectTransform>();
    rect->setSize({200, 100});
    // The centre is 500 + 100 = 600 across and 500 up, so a 200 x 100 panel spans 500 to 700 and
    // 450 to 550.
    EXPECT_EQ(rect->screenRect().min, Vec2(500, 450));
    EXPECT_EQ(rect->screenRect().max, Vec2(700, 550));
    GameObject& corner = screen.widget("corner", {0, 0}, &panel.transform());
    auto* cornerRect = corner.getComponent<engine::RectTransform>();
    cornerRect->anchorMin = cornerRect->anchorMax = Vec2(1, 1);  // top right of the panel
    cornerRect->pivot = Vec2(1, 1);
    cornerRect->setSize({20, 20});
    // Anchor and pivot are both the top right, so with a zero offset the two corners coincide and
    // the 20 x 20 widget extends inwards from there.
    EXPECT_EQ(cornerRect->screenRect().max, Vec2(700, 550));
    // Half size about the centre (600, 500) leaves 50 pixels to each side and 25 above and below.
    // The child's corner follows its parent to (650, 525) though its own scale is untouched.
    panel.transform().setLocalScale(Vec3(0.5f));
    EXPECT_EQ(rect->screenRect().min, Vec2(550, 475)) << "scales about the pivot";
    EXPECT_EQ(cornerRect->screenRect().max, Vec2(650, 525));
    auto* banner = screen.widget("banner", {0, 0}).getComponent<engine::RectTransform>();
    banner->stretch();
    // On a stretched rectangle sizeDelta is the difference from the parent's size, not a size:
    // 1000 + 0 wide and 1000 - 225 = 775 high.
    banner->sizeDelta = {0, -225};
    EXPECT_EQ(banner->screenRect().size(), Vec2(1000, 775));
}

TEST(ui, ClickGoesToTheTopMostButtonAndHandsOverItsString) {
    Screen screen;
    std::vector<std::string> handled;
    auto handler = [&](const std::string& s) { handled.push_back(s); };
    GameObject& back = screen.widget("join", {0, 0});
    back.addComponent<engine::Button>().sendOnClick(handler, "join");
    // Same place as "join" but a later sibling, so it is drawn on top and takes the first tap.
    // Only one of the two handlers may run per tap.
    GameObject& front = screen.widget("create", {0, 0});
    auto& create = front.addComponent<engine::Button>();
    create.sendOnClick(handler, "create");
    screen.tap({500, 500});
    front.transform().setAsFirstSibling();  // now drawn below "join"
    screen.tap({500, 500});
    EXPECT_THAT(handled, ElementsAre("create", "join"));
    EXPECT_THAT(engine::uiEvents(screen.app).raycastAll({500, 500}), ElementsAre(&back, &front));
}

// Canvases stack by sorting order, ties in scene order; only enabled canvases of active trees
// take part, and a canvas inside another draws with it.
TEST(ui, CanvasesStackBySortingOrderThenSceneOrder) {
    Screen screen;  // its canvas: order 0, the first root
    App& app = screen.app;
    GameObject& base = screen.widget("base", {0, 0});
    GameObject& popupCanvas = engine::createCanvas(app, "popups", 5);
    GameObject& popup = screen.widget("popup", {0, 0}, &popupCanvas.transform());
    GameObject& hudCanvas = engine::createCanvas(app, "hud", 0);
    GameObject& hud = screen.widget("hud", {0, 0}, &hudCanvas.transform());
    GameObject& inner = engine::createCanvas(app, "inner", 9);
    // Sorting order 9 would put this canvas above the popups' 5 if it counted as a root. Nested,
    // it ranks with its parent's order 0, and as the later sibling its badge comes just above the
    // hud widget.
    inner.transform().setParent(&hudCanvas.transform(), false);
    GameObject& badge = screen.widget("badge", {0, 0}, &inner.transform());
    const Vec2 middle{500, 500};
    EXPECT_THAT(engine::uiEvents(app).raycastAll(middle), ElementsAre(&popup, &badge, &hud, &base));

    hudCanvas.transform().setAsFirstSibling();  // now before the first canvas in the scene
    EXPECT_THAT(engine::uiEvents(app).raycastAll(middle), ElementsAre(&popup, &base, &badge, &hud));
    // Two different ways to drop out: the popups lose only their Canvas component, while the hud
    // loses its whole tree, the nested canvas included.
    popupCanvas.getComponent<engine::Canvas>()->setEnabled(false);
    hudCanvas.setActive(false);
    EXPECT_THAT(engine::uiEvents(app).raycastAll(middle), ElementsAre(&base));
    popupCanvas.getComponent<engine::Canvas>()->setEnabled(true);
    // The step lets the destruction take effect before the raycast. The hud is still inactive, so
    // the re-enabled popup is the only widget left to hit.
    app.destroy(*screen.canvas);
    app.step();
    EXPECT_THAT(engine::uiEvents(app).raycastAll(middle), ElementsAre(&popup));
}

TEST(ui, ClicksNeedAnInteractableVisibleTargetAndAReleaseOnIt) {
    Screen screen;
    int clicks = 0;
    GameObject& popup = screen.widget("popup", {0, 0});
    GameObject& button = screen.widget("okay", {0, 0}, &popup.transform());
    auto& okay = button.addComponent<engine::Button>();
    okay.onClick = [&] { ++clicks; };
    auto& group = popup.addComponent<engine::CanvasGroup>();

    // Each of the three blocking states is set alone and undone before the next, so a click that
    // slips through can't be hidden by another state. The count is checked once after all three.
    group.interactable = false;
    screen.tap({500, 500});
    group.interactable = true;
    popup.transform().setLocalScale(Vec3(0));  // a closed popup
    screen.tap({500, 500});
    popup.transform().setLocalScale(Vec3(1));
    group.blocksRaycasts = false;
    screen.tap({500, 500});
    group.blocksRaycasts = true;
    EXPECT_EQ(clicks, 0);

    auto& in = engine::input(screen.app);
    in.mouseDown({500, 500});
    in.mouseUp({900, 900});  // released off the button
    screen.app.runFrames(2);
    EXPECT_EQ(clicks, 0);
    // Still inside the button, which spans 450 to 550. That this tap counts shows the earlier
    // states were really undone and the missed release left nothing stuck.
    screen.tap({540, 540});
    EXPECT_EQ(clicks, 1);
    // The button's own switch, as opposed to the group's on its parent tested above.
    okay.interactable = false;
    screen.tap({500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST(ui, DragBeginsPastTheThresholdAndIsNotAClick) {
    Screen screen;
    GameObject& strip = screen.widget("userLine1", {0, 0});
    auto& probe = strip.addComponent<DragProbe>();
    int clicks = 0;
    strip.addComponent<engine::Button>().onClick = [&] { ++clicks; };
    auto& in = engine::input(screen.app);
    in.mouseDown({500, 500});
    screen.app.step();
    in.mouseMove({505, 500});
    screen.app.step();
    EXPECT_TRUE(probe.events.empty()) << "5 px is still a tap";
    in.mouseMove({530, 510});
    screen.app.step();
    in.mouseMove({560, 520});
    screen.app.step();
    in.mouseUp({560, 520});
    screen.app.runFrames(2);
    EXPECT_THAT(probe.events, ElementsAre("begin", "drag", "drag", "end"));
    // The sum starts where the pointer stood when the drag began, not at the press: (25, 10) from
    // (505, 500), then (30, 10), which makes (55, 20). The 5 pixels below the threshold aren't
    // delivered.
    EXPECT_EQ(probe.total, Vec2(55, 20));
    EXPECT_EQ(clicks, 0);
}

// Two hands on two strips: each finger's drag reaches the strip it began on, at the same time,
// and the first finger still drives the mouse's button 0.
TEST(ui, TwoFingersDragTwoStripsAtOnce) {
    Screen screen;
    auto& lower = screen.widget("userLine1", {0, -300}).addComponent<DragProbe>();
    auto& upper = screen.widget("userLine2", {0, 300}).addComponent<DragProbe>();
    auto& in = engine::input(screen.app);
    // The ids are neither consecutive nor zero, so a mix-up between finger id and touch index
    // would show in the recorded pointers. The heights match the strips, 500 - 300 and 500 + 300.
    in.touchBegin(4, {500, 200});
    in.touchBegin(7, {500, 800});
    screen.app.step();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), Vec2(500, 200));
    // The first move of each finger is already past the threshold, so each of the three steps
    // yields a drag on both strips.
    for (int step = 1; step <= 3; ++step) {
        in.touchMove(4, {500 + 20.0f * step, 200});
        in.touchMove(7, {500 - 30.0f * step, 800});
        screen.app.step();
    }
    // Lifted where it last was, 500 - 90 = 410, so the release adds no movement and the upper
    // strip ends with three drags.
    in.touchEnd(7, {410, 800});
    screen.app.step();
    in.touchMove(4, {600, 200});
    screen.app.step();
    EXPECT_TRUE(in.getMouseButton(0)) << "the first finger is still down";
    in.touchEnd(4, {600, 200});
    screen.app.runFrames(2);
    EXPECT_THAT(lower.events, ElementsAre("begin", "drag", "drag", "drag", "drag", "end"));
    EXPECT_THAT(upper.events, ElementsAre("begin", "drag", "drag", "drag", "end"));
    // Three moves of 20 and a last one from 560 to 600 make 100, so the lower strip's drag went on
    // undisturbed after the other finger left.
    EXPECT_EQ(lower.total, Vec2(100, 0));
    EXPECT_EQ(upper.total, Vec2(-90, 0));
    EXPECT_THAT(lower.pointers, testing::Each(4));
    EXPECT_THAT(upper.pointers, testing::Each(7));
    EXPECT_FALSE(in.getMouseButton(0));
}

// A tap of a second finger clicks while the first finger rests elsewhere.
TEST(ui, ASecondFingerTapsAButtonWhileTheFirstIsDown) {
    Screen screen;
    int clicks = 0;
    screen.widget("play", {0, 300}).addComponent<engine::Button>().onClick = [&] { ++clicks; };
    auto& in = engine::input(screen.app);
    in.touchBegin(1, {500, 200});
    screen.app.step();
    in.touchBegin(2, {500, 800});
    screen.app.step();
    in.touchEnd(2, {500, 800});
    screen.app.runFrames(2);
    EXPECT_EQ(clicks, 1);
    // The first finger rested on empty canvas, so lifting it must not add a click to the one
    // already counted.
    in.touchEnd(1, {500, 200});
    screen.app.runFrames(2);
    EXPECT_EQ(clicks, 1);
}

TEST(ui, VerticalListStacksActiveChildrenInSiblingOrder) {
    Screen screen;
    GameObject& list = screen.widget("list", {0, 0});
    list.getComponent<engine::RectTransform>()->setSize({300, 600});
    auto& layout = list.addComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 10;
    GameObject& a = screen.widget("a", {0, 0}, &list.transform());
    GameObject& b = screen.widget("b", {0, 0}, &list.transform());
    GameObject& c = screen.widget("c", {0, 0}, &list.transform());
    b.setActive(false);
    // The children are placed during a step, so one is needed after each change to the list before
    // their rectangles are read.
    screen.app.step();
    auto top = [](GameObject& o) {
        return o.getComponent<engine::RectTransform>()->screenRect().max.y;
    };
    // The list is 600 high around 500, so its top is at 800. The inactive b takes neither height
    // nor spacing, which puts c at 800 - 100 - 10 = 690.
    EXPECT_EQ(top(a), 800);
    EXPECT_EQ(top(c), 690);
    c.transform().setAsFirstSibling();
    screen.app.step();
    EXPECT_EQ(top(c), 800);
    EXPECT_EQ(top(a), 690);
}

TEST(ui, InputFieldTakesTypedTextWithinItsLimit) {
    Screen screen;
    GameObject& field = screen.widget("roomCode", {0, 0});
    auto& input = field.addComponent<engine::InputField>();
    input.characterLimit = 3;
    std::string ended;
    input.onEndEdit = [&](const std::string& text) { ended = text; };
    GameObject& hint = screen.widget("placeholder", {0, 0}, &field.transform());
    input.placeholder = &hint.addComponent<engine::Text>();
    screen.app.step();
    EXPECT_TRUE(hint.activeSelf());
    screen.tap({500, 500});
    ASSERT_TRUE(input.isFocused());
    auto& keys = engine::input(screen.app);
    // Four characters arrive in one frame and the limit of 3 has to cut the surplus, keeping the
    // first ones.
    keys.typeText("1234");
    screen.app.step();
    EXPECT_EQ(input.text, "123");
    // Down and up come before the same frame, and two frames follow: the key must erase exactly
    // one character, neither missed nor repeated.
    keys.keyDown(engine::Key::Backspace);
    keys.keyUp(engine::Key::Backspace);
    screen.app.runFrames(2);
    EXPECT_EQ(input.text, "12");
    EXPECT_FALSE(hint.activeSelf());
    // A tap on empty canvas takes the focus away, and that is what hands the finished text to
    // onEndEdit.
    screen.tap({50, 50});  // elsewhere
    EXPECT_FALSE(input.isFocused());
    EXPECT_EQ(ended, "12");
}

TEST(ui, AlphaTweenAndEffectiveAlpha) {
    Screen screen;
    GameObject& overlay = screen.widget("ready", {0, 0});
    auto& group = overlay.addComponent<engine::CanvasGroup>();
    group.alpha = 0;
    engine::tweenAlpha(group, 1, 0.3).setEase(engine::Ease::Linear);
    screen.app.runFor(0.15);
    // Halfway through a linear 0.3 s tween the alpha is 0.5. The tolerance of 0.06 equals 0.018 s
    // of it, room for time advancing in whole frames.
    EXPECT_NEAR(group.alpha, 0.5, 0.06);
    // Now 0.35 s in, past the end, so the alpha must be exactly the target and not merely near it.
    screen.app.runFor(0.2);
    EXPECT_EQ(group.alpha, 1);
    group.alpha = 0.5f;
    auto* image = overlay.getComponent<engine::Image>();
    image->color.a = 0.5f;
    EXPECT_FLOAT_EQ(engine::effectiveAlpha(*image), 0.25f);
}

namespace {

// Shoelace formula: the cross products of neighbouring corners add up to twice the signed area.
// The sign depends on the winding, which differs with the fill direction, hence the absolute
// value. An empty polygon gives 0.
float areaOf(const std::vector<Vec2>& polygon) {
    float twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// Tests p against each triangle of the fan around its first point. It is inside when the three
// side values share a sign, in either winding, and a point on an edge counts as inside. Fewer than
// three points cover nothing.
bool fanCovers(const std::vector<Vec2>& fan, Vec2 p) {
    auto side = [](Vec2 a, Vec2 b, Vec2 q) {
        return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    };
    // Written as i + 1 < size because size is unsigned: size - 1 would wrap round for an empty
    // fan.
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
        const float s1 = side(fan[0], fan[i], p), s2 = side(fan[i], fan[i + 1], p),
                    s3 = side(fan[i + 1], fan[0], p);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
    }
    return false;
}

}  // namespace

TEST(ui, FillPolygonCutsTheImageByMethodOriginAndDirection) {
    using engine::FillMethod;
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        // Points in the image's unit square with y up, one that must lie in the filled part and
        // one that must not. Together they pin down origin and direction, which the area alone
        // can't tell.
        Vec2 shown, hidden;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, engine::kOriginLeft, true, 0.25f, {0.1f, 0.5f}, {0.3f, 0.5f}},
        {FillMethod::Horizontal, engine::kOriginRight, true, 0.25f, {0.9f, 0.5f}, {0.7f, 0.5f}},
        {FillMethod::Vertical, engine::kOriginTop, true, 0.5f, {0.5f, 0.9f}, {0.5f, 0.4f}},
        {FillMethod::Radial360, engine::kOrigin360Top, true, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
        {FillMethod::Radial360,
         engine::kOrigin360Bottom,
         false,
         0.25f,
         {0.75f, 0.25f},
         {0.25f, 0.25f}},
        // Past half a turn the shape is no longer convex; the fan from the centre still covers it.
        {FillMethod::Radial360,
         engine::kOrigin360Left,
         true,
         0.75f,
         {0.75f, 0.25f},
         {0.25f, 0.25f}},
    };
    Screen screen;
    // One image serves every case, so a case has to set all four fill fields or it would inherit
    // values from the one before.
    engine::Image& image = *screen.widget("timer", {0, 0}).getComponent<engine::Image>();
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.fillAmount = c.amount;
        const std::vector<Vec2> fan = engine::fillPolygon(image);
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin "
                                        << c.origin << " amount " << c.amount);
        // The whole image has area 1 in these coordinates, so the polygon's area must equal the
        // fill amount, a quarter for 0.25.
        EXPECT_NEAR(areaOf(fan), c.amount, 1e-4f);
        EXPECT_TRUE(fanCovers(fan, c.shown));
        EXPECT_FALSE(fanCovers(fan, c.hidden));
    }
    image.fillAmount = 0;
    EXPECT_TRUE(engine::fillPolygon(image).empty());
    image.fillAmount = 3;  // clamped: the whole rectangle
    EXPECT_NEAR(areaOf(engine::fillPolygon(image)), 1, 1e-6f);
}
