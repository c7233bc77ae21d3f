// Tweens: scale, move, rotate, values and paths over time with the standard easing curves.
//
//   tweens(app).scale(panel, Vec3(1), 0.3).setEase(Ease::InExpo).setOnComplete([&] {...});
//
// Tweens advance in the App's animate phase (after delayed calls, before lateUpdate), on
// scaled time unless setIgnoreTimeScale. The starting value is taken when the tween starts,
// after its delay. A tween whose object is destroyed ends silently (no completion call).
// Without setEase a tween eases out exponentially, the convention of the games' screens.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/core/app.h"

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The curve at t in [0, 1] (clamped); 0 at 0 and 1 at 1, overshooting between for back and
// elastic.
float ease(Ease curve, float t);
std::span<const Ease> allEases();
const char* easeName(Ease curve);

class Tweener;

// Chained settings of one tween; harmless after the tween has ended.
class TweenRef {
public:
    TweenRef(Tweener& tweener, int id) : tweener_(&tweener), id_(id) {}
    int id() const { return id_; }

    TweenRef& setEase(Ease curve);
    TweenRef& setDelay(double seconds);
    TweenRef& setOnComplete(std::function<void()> onComplete);
    // Runs on unscaled time: goes on while the time scale is 0.
    TweenRef& setIgnoreTimeScale(bool ignore = true);
    // There and back `cycles` times (-1: for ever; no completion call then).
    TweenRef& setLoopPingPong(int cycles = -1);

private:
    Tweener* tweener_;
    int id_;
};

class Tweener {
public:
    explicit Tweener(App& app);
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    TweenRef scale(GameObject& object, Vec3 to, double seconds);
    TweenRef move(GameObject& object, Vec3 worldTo, double seconds);
    TweenRef moveLocal(GameObject& object, Vec3 localTo, double seconds);
    // Euler angles in degrees, interpolated angle by angle from the current ones.
    TweenRef rotate(GameObject& object, Vec3 worldEulerTo, double seconds);
    TweenRef rotateLocal(GameObject& object, Vec3 localEulerTo, double seconds);
    // Adds `degrees` about the object's own `axis`.
    TweenRef rotateAround(GameObject& object, Vec3 axis, float degrees, double seconds);
    // World points from the current position through each point in turn, at even speed.
    TweenRef moveAlongPath(GameObject& object, std::vector<Vec3> points, double seconds);
    // Calls onValue with the eased value every frame; `owner` (may be null) ties the tween to
    // an object for cancel(object) and silent end on destroy.
    TweenRef value(GameObject* owner, float from, float to, double seconds,
                   std::function<void(float)> onValue);
    TweenRef value(GameObject* owner, Vec3 from, Vec3 to, double seconds,
                   std::function<void(Vec3)> onValue);

    // Cancelled tweens stop where they are, without their completion call.
    void cancel(GameObject& object);
    void cancel(int id);
    void cancelAll();
    void pause(int id);
    void resume(int id);
    bool isTweening(const GameObject& object) const;
    bool isTweening(int id) const;
    std::size_t count() const;

private:
    friend class TweenRef;
    enum class Kind {
        Scale,
        Move,
        MoveLocal,
        Rotate,
        RotateLocal,
        RotateAround,
        Path,
        Float,
        Vector
    };
    struct Tween {
        int id;
        Kind kind;
        Ref<GameObject> target;
        bool hasTarget;
        Vec3 from{0}, to{0}, axis{0};
        float degrees = 0;
        Quat base{1, 0, 0, 0};
        std::vector<Vec3> path;
        std::vector<float> distances;  // along the path, from its start
        std::function<void(float)> onFloat;
        std::function<void(Vec3)> onVector;
        std::function<void()> onComplete;
        double duration, delay = 0, elapsed = 0;
        Ease curve = Ease::OutExpo;
        bool realTime = false, started = false, paused = false, done = false;
        int cycles = 0;  // ping-pong cycles left; -1 for ever, 0 when not looping
        bool backward = false;
    };

    TweenRef add(Kind kind, GameObject* object, double seconds);
    Tween* find(int id);
    const Tween* find(int id) const;
    void advance();
    bool step(Tween& tween, double dt);  // true when finished
    void begin(Tween& tween);
    void apply(Tween& tween, float eased);

    App& app_;
    std::vector<Tween> tweens_;
    std::vector<int> ids_;  // tweens_[i].id, kept beside it as a compact list to search
    int nextId_ = 0;
};

inline Tweener& tweens(App& app) {
    return app.extension<Tweener>();
}

}  // namespace engine
