/*
 * Animates objects and plain values over time. The factory methods append a Tween through add()
 * and return a TweenRef, whose setters look the tween up by id each time. Once per frame the
 * Animate hook runs advance(), which sends each live tween through step(): it uses up the delay,
 * captures the start state in begin(), then shapes progress with ease() and writes it out in
 * apply(). Ending a tween only marks it done; advance() removes marked tweens at its end and
 * rebuilds ids_, which must stay parallel to tweens_.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, each touching 1 where it meets the next. Because n1 is d1
// squared, the first reaches 1 at t = 1 / d1; the later ones dip to 0.75, 0.9375 and 0.984375. At
// t = 1 the last gives 0.015625 + 0.984375 = 1.
float outBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

float inPower(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}
// inPower turned about the centre, so it starts fast and slows down: for n = 2, t = 0.25 gives 1 -
// 0.5625 = 0.4375.
float outPower(float t, int n) {
    return 1 - std::pow(1 - t, static_cast<float>(n));
}
float inOutPower(float t, int n) {
    const float p = static_cast<float>(n);
    // The factor 2^(n-1) makes both halves meet at 0.5 when t = 0.5. For n = 2, t = 0.25 gives
    // 0.125 and t = 0.75 gives 0.875.
    return t < 0.5f ? std::pow(2.f, p - 1) * std::pow(t, p) : 1 - std::pow(-2 * t + 2, p) / 2;
}

constexpr Ease kAll[] = {
    Ease::Linear,      Ease::InSine,     Ease::OutSine,      Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,     Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,  Ease::InOutCubic,
    Ease::InQuart,     Ease::OutQuart,   Ease::InOutQuart,   Ease::InQuint,   Ease::OutQuint,
    Ease::InOutQuint,  Ease::InExpo,     Ease::OutExpo,      Ease::InOutExpo, Ease::InCirc,
    Ease::OutCirc,     Ease::InOutCirc,  Ease::InBack,       Ease::OutBack,   Ease::InOutBack,
    Ease::InElastic,   Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

// Indexed by the numeric value of Ease, so the order here has to follow the enum. A new curve
// needs an entry in this table, in kAll and in the switch of ease().
constexpr const char* kNames[] = {
    "linear",      "inSine",    "outSine",    "inOutSine",    "inQuad",   "outQuad",
    "inOutQuad",   "inCubic",   "outCubic",   "inOutCubic",   "inQuart",  "outQuart",
    "inOutQuart",  "inQuint",   "outQuint",   "inOutQuint",   "inExpo",   "outExpo",
    "inOutExpo",   "inCirc",    "outCirc",    "inOutCirc",    "inBack",   "outBack",
    "inOutBack",   "inElastic", "outElastic", "inOutElastic", "inBounce", "outBounce",
    "inOutBounce",
};

}  // namespace

std::span<const Ease> allEases() {
    return kAll;
}
const char* easeName(Ease curve) {
    return kNames[static_cast<int>(curve)];
}

float ease(Ease curve, float t) {
    // The input is held to 0..1, but the result may leave that range: the Back and Elastic curves
    // overshoot on purpose.
    t = std::clamp(t, 0.f, 1.f);
    constexpr float c1 = 1.70158f;
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1;
    constexpr float c4 = 2 * kPi / 3;
    constexpr float c5 = 2 * kPi / 4.5f;
    switch (curve) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return inPower(t, 2);
        case Ease::OutQuad:
            return outPower(t, 2);
        case Ease::InOutQuad:
            return inOutPower(t, 2);
        case Ease::InCubic:
            return inPower(t, 3);
        case Ease::OutCubic:
            return outPower(t, 3);
        case Ease::InOutCubic:
            return inOutPower(t, 3);
        case Ease::InQuart:
            return inPower(t, 4);
        case Ease::OutQuart:
            return outPower(t, 4);
        case Ease::InOutQuart:
            return inOutPower(t, 4);
        case Ease::InQuint:
            return inPower(t, 5);
        case Ease::OutQuint:
            return outPower(t, 5);
        case Ease::InOutQuint:
            return inOutPower(t, 5);
        case Ease::InExpo:
            // The power alone would give 2^-10, about 0.001, at t = 0, so the end point is
            // returned exactly. The other Expo and Elastic curves pin their ends for the same
            // reason.
            return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2
                            : (2 - std::pow(2.f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InBack:
            // Dips below zero before it rises: t = 0.5 gives about 0.338 - 0.425 = -0.088, and t =
            // 1 gives c3 - c1 = 1.
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * (t - 1) * (t - 1);
        case Ease::InOutBack:
            return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                            : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::InOutElastic:
            if (t == 0 || t == 1) return t;
            return t < 0.5f
                       ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                       : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        case Ease::InBounce:
            // The In form is the Out form played from the other end, and InOutBounce joins the two
            // at half size. There t = 0.25 gives (1 - outBounce(0.5)) / 2, about 0.117.
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that is none of the listed curves, which then behaves as linear.
    return t;
}

// --- TweenRef

TweenRef& TweenRef::setEase(Ease curve) {
    // find() gives null once the tween has ended or been cancelled, so the setters on an old
    // TweenRef do nothing and can still be chained.
    if (auto* tween = tweener_->find(id_)) tween->curve = curve;
    return *this;
}

TweenRef& TweenRef::setDelay(double seconds) {
    if (auto* tween = tweener_->find(id_)) tween->delay = std::max(seconds, 0.0);
    return *this;
}

TweenRef& TweenRef::setOnComplete(std::function<void()> onComplete) {
    if (auto* tween = tweener_->find(id_)) tween->onComplete = std::move(onComplete);
    return *this;
}

TweenRef& TweenRef::setIgnoreTimeScale(bool ignore) {
    if (auto* tween = tweener_->find(id_)) tween->realTime = ignore;
    return *this;
}

TweenRef& TweenRef::setLoopPingPong(int cycles) {
    // Zero or less is stored as -1, which step() never counts down, so the tween runs until it is
    // cancelled or its object goes. Zero itself must not be stored, because there it means a
    // single one-way run.
    if (auto* tween = tweener_->find(id_)) tween->cycles = cycles <= 0 ? -1 : cycles;
    return *this;
}

// --- Tweener

Tweener::Tweener(App& app) : app_(app) {
    // The hook captures this, so the tweener must stay at its address for as long as the App can
    // run the Animate phase.
    app.addFrameHook(FramePhase::Animate, [this] { advance(); });
}

TweenRef Tweener::add(Kind kind, GameObject* object, double seconds) {
    Tween tween{};
    // Ids only grow and new tweens go to the back, which keeps ids_ sorted for the search in
    // find().
    tween.id = ++nextId_;
    tween.kind = kind;
    tween.target = Ref<GameObject>(object);
    // Remembers whether there was an object at all. advance() needs this to tell a tween without
    // an owner, which runs on, from one whose object has gone, which ends.
    tween.hasTarget = object != nullptr;
    tween.duration = std::max(seconds, 0.0);
    tweens_.push_back(std::move(tween));
    ids_.push_back(nextId_);
    // The handle carries the id and not a pointer, since elements shift when finished tweens are
    // erased.
    return TweenRef(*this, nextId_);
}

TweenRef Tweener::scale(GameObject& object, Vec3 to, double seconds) {
    TweenRef ref = add(Kind::Scale, &object, seconds);
    // The lookup succeeds because add() has just appended this id. The start value is not read
    // here but in begin(), when the first step past the delay runs.
    find(ref.id())->to = to;
    return ref;
}

TweenRef Tweener::move(GameObject& object, Vec3 worldTo, double seconds) {
    TweenRef ref = add(Kind::Move, &object, seconds);
    find(ref.id())->to = worldTo;
    return ref;
}

TweenRef Tweener::moveLocal(GameObject& object, Vec3 localTo, double seconds) {
    TweenRef ref = add(Kind::MoveLocal, &object, seconds);
    find(ref.id())->to = localTo;
    return ref;
}

TweenRef Tweener::rotate(GameObject& object, Vec3 worldEulerTo, double seconds) {
    TweenRef ref = add(Kind::Rotate, &object, seconds);
    // Angles are blended number by number, not along the shortest arc, so going from 0 to 720 on
    // one axis passes through 360 halfway.
    find(ref.id())->to = worldEulerTo;
    return ref;
}

TweenRef Tweener::rotateLocal(GameObject& object, Vec3 localEulerTo, double seconds) {
    TweenRef ref = add(Kind::RotateLocal, &object, seconds);
    find(ref.id())->to = localEulerTo;
    return ref;
}

TweenRef Tweener::rotateAround(GameObject& object, Vec3 axis, float degrees, double seconds) {
    TweenRef ref = add(Kind::RotateAround, &object, seconds);
    Tween* tween = find(ref.id());
    tween->axis = axis;
    tween->degrees = degrees;
    return ref;
}

TweenRef Tweener::moveAlongPath(GameObject& object, std::vector<Vec3> points, double seconds) {
    TweenRef ref = add(Kind::Path, &object, seconds);
    find(ref.id())->path = std::move(points);
    return ref;
}

TweenRef Tweener::value(GameObject* owner, float from, float to, double seconds,
                        std::function<void(float)> onValue) {
    TweenRef ref = add(Kind::Float, owner, seconds);
    Tween* tween = find(ref.id());
    // A float travels in the x of the vector fields, so that apply() can interpolate every kind
    // with one formula.
    tween->from = Vec3(from, 0, 0);
    tween->to = Vec3(to, 0, 0);
    tween->onFloat = std::move(onValue);
    return ref;
}

TweenRef Tweener::value(GameObject* owner, Vec3 from, Vec3 to, double seconds,
                        std::function<void(Vec3)> onValue) {
    TweenRef ref = add(Kind::Vector, owner, seconds);
    Tween* tween = find(ref.id());
    tween->from = from;
    tween->to = to;
    tween->onVector = std::move(onValue);
    return ref;
}

// A scene with a crowd of looping tweens asks about each of them every frame. Ids grow by one
// with every tween and removal keeps the order, so ids_ stays sorted and a tween sits at most
// (id - first id) places in: exactly there while nothing before it has ended.
const Tweener::Tween* Tweener::find(int id) const {
    if (ids_.empty() || id < ids_.front()) return nullptr;
    const auto last = static_cast<std::size_t>(id - ids_.front());
    // An upper bound for the position. With ids 5, 7, 8, looking for 7 starts at index 2, finds 8,
    // and the binary search below lands on index 1.
    std::size_t index = std::min(last, ids_.size() - 1);
    if (ids_[index] != id) {
        const auto end = ids_.begin() + static_cast<std::ptrdiff_t>(index);
        // Searching only before index is enough, and the result is at most index, so reading ids_
        // there stays in range even when the id is absent.
        index = static_cast<std::size_t>(std::lower_bound(ids_.begin(), end, id) - ids_.begin());
        if (ids_[index] != id) return nullptr;
    }
    const Tween& tween = tweens_[index];
    // A tween marked done may still be stored until advance() sweeps it; to callers it no longer
    // exists.
    return tween.done ? nullptr : &tween;
}

Tweener::Tween* Tweener::find(int id) {
    return const_cast<Tween*>(std::as_const(*this).find(id));
}

void Tweener::cancel(GameObject& object) {
    for (Tween& tween : tweens_) {
        // Only marks, because this may be called from a tween callback while advance() is walking
        // tweens_ by index; erasing here would shift the elements under it. The completion
        // callback is not called from here.
        if (tween.hasTarget && tween.target.get() == &object) tween.done = true;
    }
}

void Tweener::cancel(int id) {
    if (Tween* tween = find(id)) tween->done = true;
}

void Tweener::cancelAll() {
    for (Tween& tween : tweens_) tween.done = true;
}

void Tweener::pause(int id) {
    if (Tween* tween = find(id)) tween->paused = true;
}

void Tweener::resume(int id) {
    if (Tween* tween = find(id)) tween->paused = false;
}

bool Tweener::isTweening(const GameObject& object) const {
    // A paused or still delayed tween counts as running; one marked done does not, even though it
    // is still stored.
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& tween) {
        return !tween.done && tween.hasTarget && tween.target.get() == &object;
    });
}

bool Tweener::isTweening(int id) const {
    return find(id) != nullptr;
}

std::size_t Tweener::count() const {
    // Not simply tweens_.size(), which also includes tweens marked done since the last sweep.
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.done; }));
}

void Tweener::advance() {
    const Time& time = app_.time();
    // Tweens added by callbacks start next frame; indices stay valid, references may not.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (tweens_[i].done || tweens_[i].paused) continue;
        if (tweens_[i].hasTarget && !tweens_[i].target) {
            tweens_[i].done = true;  // its object is gone: end without a word
            continue;
        }
        const double dt = tweens_[i].realTime ? time.unscaledDeltaTime() : time.deltaTime();
        // Stays false unless step() returns normally, so a step that is cut short does not count
        // as completion.
        bool finished = false;
        app_.guarded("tween", [&] { finished = step(tweens_[i], dt); });
        if (!finished) continue;
        // Marked done before the callback runs, so code in the callback that asks about this id
        // already sees it as ended.
        tweens_[i].done = true;
        // Moved into a local so that the function being called does not live in tweens_, which the
        // callback may grow by adding tweens.
        auto onComplete = std::move(tweens_[i].onComplete);
        if (onComplete) app_.guarded("tween completion", onComplete);
    }
    // When nothing was removed, ids_ still matches, because add() appends to both containers.
    // Otherwise it is rebuilt in the same order.
    if (std::erase_if(tweens_, [](const Tween& tween) { return tween.done; }) == 0) return;
    ids_.clear();
    for (const Tween& tween : tweens_) ids_.push_back(tween.id);
}

// Advances one tween by dt and returns true only when it has finished for good. One call completes
// at most one leg, even if dt is longer than the leg.
bool Tweener::step(Tween& tween, double dt) {
    if (tween.delay > 0) {
        tween.delay -= dt;
        if (tween.delay > 0) return false;
        // With a delay of 0.1 and a frame of 0.25, delay becomes -0.15 and 0.15 seconds go to the
        // motion. The negative delay then keeps this block from running again.
        dt = -tween.delay;  // the rest of the frame after the delay ran out
    }
    if (!tween.started) {
        // Runs once, after the delay, so a delayed tween starts from where its object is at that
        // moment and not from where it was when the tween was created.
        begin(tween);
        tween.started = true;
    }
    tween.elapsed += dt;
    // A duration of zero ends the leg at once and also keeps the next line from dividing by zero.
    // The last step uses exactly 1, not a fraction past it.
    const bool legDone = tween.duration <= 0 || tween.elapsed >= tween.duration;
    const float t = legDone ? 1.f : static_cast<float>(tween.elapsed / tween.duration);
    // The way back retraces the same curve in reverse: InQuad at a quarter of the return gives
    // ease(0.75) = 0.5625.
    apply(tween, ease(tween.curve, tween.backward ? 1 - t : t));
    if (!legDone) return false;
    if (tween.cycles == 0) return true;
    // A ping-pong cycle is there and back; the way back ends one cycle.
    if (tween.backward && tween.cycles > 0 && --tween.cycles == 0) return true;
    tween.backward = !tween.backward;
    tween.elapsed = 0;
    return false;
}

void Tweener::begin(Tween& tween) {
    // A value tween without an owner has no transform to read, and its start was already set when
    // it was created.
    if (!tween.hasTarget) return;
    Transform& transform = tween.target->transform();
    switch (tween.kind) {
        case Kind::Scale:
            tween.from = transform.localScale();
            break;
        case Kind::Move:
            tween.from = transform.position();
            break;
        case Kind::MoveLocal:
            tween.from = transform.localPosition();
            break;
        case Kind::Rotate:
            tween.from = transform.eulerAngles();
            break;
        case Kind::RotateLocal:
            tween.from = transform.localEulerAngles();
            break;
        case Kind::RotateAround:
            // The starting rotation is kept so that each frame turns from it afresh, rather than
            // adding small turns whose rounding would build up.
            tween.base = transform.localRotation();
            break;
        case Kind::Path: {
            // The object's own position becomes the first point, so path holds at least one point
            // from here on. distances[i] is the length travelled up to path[i]: from the origin
            // through (3,0,0) to (3,4,0) it is 0, 3, 7.
            tween.path.insert(tween.path.begin(), transform.position());
            tween.distances.assign(1, 0.f);
            for (std::size_t i = 1; i < tween.path.size(); ++i) {
                tween.distances.push_back(tween.distances.back() +
                                          glm::distance(tween.path[i - 1], tween.path[i]));
            }
            break;
        }
        case Kind::Float:
        case Kind::Vector:
            break;
    }
}

void Tweener::apply(Tween& tween, float eased) {
    // The eased factor can lie outside 0..1, so the value may pass its start or its target for a
    // while.
    const Vec3 value = tween.from + (tween.to - tween.from) * eased;
    // The callback kinds return before the target is used, which is what lets them run without an
    // owner.
    if (tween.kind == Kind::Float) {
        if (tween.onFloat) tween.onFloat(value.x);
        return;
    }
    if (tween.kind == Kind::Vector) {
        if (tween.onVector) tween.onVector(value);
        return;
    }
    Transform& transform = tween.target->transform();
    switch (tween.kind) {
        case Kind::Scale:
            transform.setLocalScale(value);
            break;
        case Kind::Move:
            transform.setPosition(value);
            break;
        case Kind::MoveLocal:
            transform.setLocalPosition(value);
            break;
        case Kind::Rotate:
            transform.setEulerAngles(value);
            break;
        case Kind::RotateLocal:
            transform.setLocalEulerAngles(value);
            break;
        case Kind::RotateAround:
            // Multiplying on the right turns about the axis in the object's own starting frame.
            // The angle is scaled and not the rotation, so 360 degrees makes a full turn.
            transform.setLocalRotation(tween.base * angleAxis(tween.degrees * eased, tween.axis));
            break;
        case Kind::Path: {
            const float total = tween.distances.back();
            // Position is chosen by length, not by point count, so speed does not depend on how
            // the points are spaced. With distances 0, 3, 7 and eased 0.5, at is 3.5, which picks
            // segment 2 and f = 0.125, giving (3, 0.5, 0).
            const float at = total * eased;
            std::size_t segment = 1;
            while (segment + 1 < tween.path.size() && tween.distances[segment] < at) ++segment;
            // Covers an empty point list, where only the start is stored, and points that all
            // coincide. Either way there is no segment to measure along.
            if (tween.path.size() < 2 || total <= 0) {
                transform.setPosition(tween.path.back());
                break;
            }
            const float start = tween.distances[segment - 1];
            const float length = tween.distances[segment] - start;
            // A repeated point makes a segment of length zero; taking its end avoids dividing by
            // zero.
            const float f = length > 0 ? (at - start) / length : 1.f;
            transform.setPosition(lerp(tween.path[segment - 1], tween.path[segment], f));
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
