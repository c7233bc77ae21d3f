// Routines: C++20 coroutines stepped by the App's frame loop.
//
//   engine::Routine blink() {
//       while (true) {
//           co_await engine::waitSeconds(0.5);   // scaled time: stops while time scale is 0
//           ...
//       }
//   }
//   handle = startRoutine(blink());
//
// A routine can co_await: waitSeconds, waitRealtime, nextFrame, fixedStep, endOfFrame,
// until(pred), a RoutineHandle or a fresh Routine (runs it and waits for its end), and any
// object with `bool isDone() const` (an HTTP request, a relay operation). Conditions and
// isDone() are checked first when awaited (no wait when already true), then once per frame
// in the routine phase, right after every update(). When a routine dies (stopped, its object
// deactivated or destroyed, its App gone) its frame is destroyed at once, which destroys
// whatever it was awaiting: an awaited handle's destructor cancels its work.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace engine {

class Component;

// Names one started routine; stays valid (and reports not running) after the routine ended.
struct RoutineHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0: no routine
    bool valid() const { return generation != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

struct WaitSeconds {
    double seconds;
};
struct WaitRealtime {
    double seconds;
};
struct NextFrame {};
struct FixedStep {};
struct EndOfFrame {};

// Scaled seconds: stands still while the time scale is 0.
inline WaitSeconds waitSeconds(double seconds) {
    return {seconds};
}
// Unscaled seconds: runs on while play is paused.
inline WaitRealtime waitRealtime(double seconds) {
    return {seconds};
}
inline NextFrame nextFrame() {
    return {};
}
// Resumes after the next fixed step, after its physics contacts were delivered.
inline FixedStep fixedStep() {
    return {};
}
// Resumes after lateUpdate and rendering, before deferred destroys and scene loads.
inline EndOfFrame endOfFrame() {
    return {};
}

template <class Pred>
struct Until {
    mutable Pred pred;
    bool isDone() const { return static_cast<bool>(pred()); }
};
template <class Pred>
Until<std::decay_t<Pred>> until(Pred&& pred) {
    return {std::forward<Pred>(pred)};
}

template <class T>
concept Pollable = requires(const T& awaited) {
    { awaited.isDone() } -> std::convertible_to<bool>;
};

namespace detail {

class Scheduler;

enum class WaitKind : std::uint8_t { Frame, Scaled, Real, Fixed, EndOfFrame, Poll, Routine };

struct WaitState {
    WaitKind kind = WaitKind::Frame;
    std::uint64_t stamp = 0;  // frame or fixed-step count when the wait began
    double deadline = 0;      // seconds on the waited clock
    bool (*poll)(const void*) = nullptr;
    const void* target = nullptr;
    RoutineHandle other;
    bool counted = false;  // included in the scheduler's count of fixed/end-of-frame waiters
};

struct Suspend {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    // A routine that was never started is thrown away without running.
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

struct Routine::promise_type {
    detail::WaitState wait;
    detail::Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    detail::Suspend await_transform(WaitSeconds wait);
    detail::Suspend await_transform(WaitRealtime wait);
    detail::Suspend await_transform(NextFrame);
    detail::Suspend await_transform(FixedStep);
    detail::Suspend await_transform(EndOfFrame);
    detail::Suspend await_transform(RoutineHandle other);
    detail::Suspend await_transform(Routine&& child);

    template <Pollable T>
    detail::Suspend await_transform(T&& awaited) {
        if (awaited.isDone()) return {true};
        using Plain = std::remove_reference_t<T>;
        // The awaited object outlives the suspension: it is a local or a temporary of the
        // co_await expression, both kept in the coroutine frame.
        waitPoll(&awaited, [](const void* target) {
            return static_cast<bool>(static_cast<const Plain*>(target)->isDone());
        });
        return {false};
    }

private:
    void waitPoll(const void* target, bool (*poll)(const void*));
};

}  // namespace engine
