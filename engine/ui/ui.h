// UI widgets as components, their layout on screen, and pointer dispatch (click, drag).
//
// A UI tree hangs under an object with a Canvas, which covers the whole screen (pixels, origin
// bottom-left). Every widget object carries a RectTransform. Its transform's local x and y are
// the anchored position (pixels from the anchor reference point to the pivot) and its local
// scale scales it about its pivot, so position and scale tweens move and grow widgets. Sibling
// order is drawing order: later siblings draw, and are hit, on top.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/picture/texture.h"
#include "engine/tween/tween.h"

namespace engine {

struct ScreenRect {
    Vec2 min{0};
    Vec2 max{0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y &&
               max.x > min.x && max.y > min.y;
    }
};

class Canvas : public Component {
public:
    int sortingOrder = 0;  // canvases with a higher order draw and hit on top

protected:
    void onEnable() override;
    void onDisable() override;
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    // Size beyond the anchors' span (the whole size when both anchors coincide).
    Vec2 sizeDelta{100, 100};

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 position);
    // Sets sizeDelta so that the rectangle gets this size under its current parent.
    void setSize(Vec2 size);
    Vec2 size() const;
    // Stretches over the whole parent.
    void stretch();
    // On screen, with every scale on the way applied; zero-sized under a scale of 0.
    ScreenRect screenRect() const;

private:
    struct Frame {
        Vec2 rectMin, rectMax;  // own rectangle in own units, pivot at the origin
        Vec2 origin;            // screen point of the pivot
        Vec2 scale;             // screen pixels per own unit
    };
    Frame frame() const;
    Vec2 parentSize() const;
};

// A widget that draws and can be hit by the pointer.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// Where a fill starts (Image::fillOrigin); a radial sweep starts at that edge's middle.
inline constexpr int kOriginLeft = 0, kOriginRight = 1;  // FillMethod::Horizontal
inline constexpr int kOriginBottom = 0, kOriginTop = 1;  // FillMethod::Vertical
inline constexpr int kOrigin360Bottom = 0, kOrigin360Right = 1, kOrigin360Top = 2,
                     kOrigin360Left = 3;  // FillMethod::Radial360

class Image : public Graphic {
public:
    Sprite sprite;
    float fillAmount = 1;  // 0..1 of the picture shown (timers, progress bars)
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;  // the radial sweep's direction as seen on screen
    // Nine-slice borders in sprite pixels: the corners keep their size, the edges stretch along
    // and the middle both ways (rounded panels of any size). All zero: the sprite stretches
    // whole. A partly filled image is drawn unsliced.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

    bool isSliced() const {
        return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0;
    }
};

// The shown part of a filled image as a polygon in fractions of its rectangle (x right, y up,
// 0..1) that its first point sees whole, so it draws as a triangle fan from there; empty at
// fill 0, the whole rectangle at fill 1. The same fractions index the sprite: a fill cuts the
// picture, it does not squeeze it.
std::vector<Vec2> fillPolygon(const Image& image);

class RawImage : public Graphic {
public:
    std::shared_ptr<const Texture> texture;
};

// Where a text block sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    std::string text;
    std::string font;  // font name; empty: the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    // Centred unless a screen says otherwise: most of the module's labels are.
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1;  // times the font's own line height
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;  // smallest size auto-fit may choose
    int resizeTextMaxSize = 40;  // largest size auto-fit may choose
    bool supportRichText = true;

    bool isBold() const {
        return fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    }
    bool isItalic() const {
        return fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    }
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Outline : public Component {
public:
    Color effectColor = Color::black();
    Vec2 effectDistance{1, -1};
};

// Lays its active children out from the top down, in sibling order.
class VerticalLayoutGroup : public Component {
public:
    float spacing = 0;
    float paddingTop = 0;
    float paddingLeft = 0;
    void layout();

protected:
    void onEnable() override;
    void onDisable() override;
};

inline constexpr int kMousePointer = -1;

struct PointerEvent {
    Vec2 position{0};
    Vec2 pressPosition{0};
    Vec2 delta{0};                  // since the previous event of this press
    int pointerId = kMousePointer;  // the finger of a touch, or kMousePointer
};

// Interfaces a component takes on to receive pointer events on its object (or, when the object
// itself has none, on the nearest ancestor that does).
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& event) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& event) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent& event) = 0;
    virtual void onEndDrag(const PointerEvent&) {}
};

class Button : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    std::function<void()> onClick;
    // The screens' pattern: one handler per screen, each button hands it its own string.
    void sendOnClick(std::function<void(const std::string&)> handler, std::string value);
    // Interactable here and in every enclosing canvas group, and active.
    bool isInteractable() const;
    void onPointerClick(const PointerEvent& event) override;
};

class InputField : public Component, public PointerClickHandler {
public:
    std::string text;
    Text* textComponent = nullptr;  // shows the text when set
    Text* placeholder = nullptr;    // shown while the text is empty
    int characterLimit = 0;         // 0: no limit; counts characters, not bytes
    bool interactable = true;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    bool isFocused() const { return focused_; }
    void activate();
    void deactivate();
    void setText(std::string value);
    void onPointerClick(const PointerEvent& event) override;

protected:
    void update() override;

private:
    void refresh();
    bool focused_ = false;
};

// Pointer dispatch for one App: runs in the input phase, after Input has sampled the frame.
// Every finger is a pointer of its own (its press, drag and release reach the widget it began
// on, several at once); the mouse is one more, unless a finger is driving it.
class UiEvents {
public:
    explicit UiEvents(App& app);

    // Graphics under the point that take raycasts, top-most first.
    std::vector<GameObject*> raycastAll(Vec2 screenPoint) const;
    GameObject* topMost(Vec2 screenPoint) const;
    // Movement in pixels before a press turns into a drag.
    float dragThreshold = 10;
    InputField* focusedField() const { return focused_.get(); }

private:
    friend class Canvas;
    friend class InputField;
    friend class VerticalLayoutGroup;
    struct Press {
        Ref<GameObject> pressed;
        Ref<GameObject> dragTarget;
        bool dragging = false;
        PointerEvent current;
    };
    void dispatch();
    void follow(int pointerId, Vec2 position, bool down, bool up);
    void layout();
    void press(int pointerId, Vec2 position);
    void move(Press& held, Vec2 position);
    void release(Press& held, Vec2 position);
    template <class Handler>
    Handler* handlerFor(GameObject* object) const;

    App& app_;
    std::vector<Press> presses_;  // the pointers held down, in the order they landed
    Ref<InputField> focused_;
    // The groups that are enabled in an active tree, kept by the groups themselves so that
    // layout never walks the scene. Their order does not matter: a group places its children
    // from their sizes alone.
    std::vector<VerticalLayoutGroup*> layoutGroups_;
    // Likewise the enabled canvases of active trees, in the order they were enabled.
    std::vector<Canvas*> canvases_;
};

inline UiEvents& uiEvents(App& app) {
    return app.extension<UiEvents>();
}

// Creates an object with a RectTransform under `parent` (a canvas or another widget).
GameObject& createWidget(App& app, std::string name, Transform* parent);
// Canvas object covering the screen.
GameObject& createCanvas(App& app, std::string name = "Canvas", int sortingOrder = 0);
// The group's alpha from its current value to `to`.
TweenRef tweenAlpha(CanvasGroup& group, float to, double seconds);
// The alpha a widget is drawn with: its colour's times every enclosing canvas group's.
float effectiveAlpha(const Graphic& graphic);

}  // namespace engine
