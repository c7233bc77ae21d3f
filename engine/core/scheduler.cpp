/*
 * Steps coroutines and runs delayed calls for the frame loop. start gives a routine a slot and
 * runs it to its first wait, which await_transform records in the promise through beginWait. The
 * phase runs then walk order_, ask ready about each recorded wait and resume what is due, until
 * finish frees the slot and destroys the frame. Delayed calls are kept apart in calls_ and run by
 * runInvokes. Stopping a routine that is on the call stack, or cancelling a call, only sets a mark
 * that is acted on later.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/core/app.h"

namespace engine {

// Waits begun inside a frame never end in that same frame's routine phase: a routine that
// waits always gives the frame back at least once, like a phone engine's coroutines.
constexpr double kTimeSlack = 1e-9;  // sums of frame deltas drift by a few ulps

detail::Suspend Routine::promise_type::await_transform(WaitSeconds wait) {
    scheduler->beginWait(this->wait, detail::WaitKind::Scaled, wait.seconds);
    return {false};
}

detail::Suspend Routine::promise_type::await_transform(WaitRealtime wait) {
    scheduler->beginWait(this->wait, detail::WaitKind::Real, wait.seconds);
    return {false};
}

detail::Suspend Routine::promise_type::await_transform(NextFrame) {
    scheduler->beginWait(wait, detail::WaitKind::Frame, 0);
    return {false};
}

detail::Suspend Routine::promise_type::await_transform(FixedStep) {
    scheduler->beginWait(wait, detail::WaitKind::Fixed, 0);
    return {false};
}

detail::Suspend Routine::promise_type::await_transform(EndOfFrame) {
    scheduler->beginWait(wait, detail::WaitKind::EndOfFrame, 0);
    return {false};
}

detail::Suspend Routine::promise_type::await_transform(RoutineHandle other) {
    if (!scheduler->isRunning(other)) return {true};
    scheduler->beginWait(wait, detail::WaitKind::Routine, 0);
    wait.other = other;
    return {false};
}

// start runs the child up to its first suspension, so if it ends there the parent does not
// suspend. The child stands after its parent in order_: when it ends in a frame phase, the parent
// was already checked and goes on one frame later.
detail::Suspend Routine::promise_type::await_transform(Routine&& child) {
    return await_transform(scheduler->start(std::move(child), owner));
}

void Routine::promise_type::waitPoll(const void* target, bool (*poll)(const void*)) {
    scheduler->beginWait(wait, detail::WaitKind::Poll, 0);
    wait.target = target;
    wait.poll = poll;
}

namespace detail {

Scheduler::~Scheduler() {
    stopAll();
}

double Scheduler::now() const {
    return app_.time().time();
}
double Scheduler::realNow() const {
    return app_.time().unscaledTime();
}

RoutineHandle Scheduler::start(Routine routine, Component* owner) {
    Routine::Handle handle = routine.release();
    if (!handle) return {};
    handle.promise().scheduler = this;
    handle.promise().owner = owner;

    const SlotTable::Id slot = slots_.add();
    const RoutineHandle id{slot.index, slot.generation};
    slots_[slot.index] = Slot{id, handle};
    order_.push_back(id);
    if (owner) {
        std::erase_if(owner->routines_, [&](RoutineHandle old) { return !isRunning(old); });
        owner->routines_.push_back(id);
    }
    // Comes last because the body may start or stop routines at once, so the slot, order_ and the
    // owner's list must be complete.
    resume(id);
    return id;
}

bool Scheduler::isRunning(RoutineHandle handle) const {
    return slots_.find(slotOf(handle)) != nullptr;
}

void Scheduler::stop(RoutineHandle handle) {
    Slot* slot = slots_.find(slotOf(handle));
    if (!slot) return;
    // A coroutine that is executing must not be destroyed. resume sees the mark once control
    // returns to it and finishes the routine then.
    if (slot->running) {
        slot->doomed = true;
    } else {
        finish(handle);
    }
}

void Scheduler::stopAll() {
    // The ids are copied first because finish destroys frames, whose destructors may start or stop
    // routines during the walk. stop ignores an id that went stale meanwhile.
    std::vector<RoutineHandle> running;
    slots_.forEach([&](std::uint32_t, Slot& slot) { running.push_back(slot.id); });
    for (const RoutineHandle id : running) stop(id);
}

void Scheduler::uncount(WaitState& wait) {
    if (!wait.counted) return;
    wait.counted = false;
    --(wait.kind == WaitKind::Fixed ? fixedWaiters_ : endWaiters_);
}

void Scheduler::beginWait(WaitState& wait, WaitKind kind, double seconds) {
    // Must precede the change of kind, which tells uncount which counter to lower.
    uncount(wait);
    wait.kind = kind;
    if (kind == WaitKind::Fixed || kind == WaitKind::EndOfFrame) {
        wait.counted = true;
        ++(kind == WaitKind::Fixed ? fixedWaiters_ : endWaiters_);
    }
    wait.poll = nullptr;
    wait.target = nullptr;
    const Time& time = app_.time();
    switch (kind) {
        case WaitKind::Fixed:
            wait.stamp = time.fixedStepCount();
            break;
        case WaitKind::EndOfFrame:
            // Waiting from inside the end-of-frame phase means the next frame's.
            wait.stamp = time.frameCount() * 2 + (inEndOfFrame_ ? 1 : 0);
            break;
        default:
            wait.stamp = time.frameCount();
            break;
    }
    if (kind == WaitKind::Scaled) wait.deadline = now() + seconds;
    if (kind == WaitKind::Real) wait.deadline = realNow() + seconds;
}

bool Scheduler::ready(const WaitState& wait, Phase phase) const {
    const Time& time = app_.time();
    switch (wait.kind) {
        case WaitKind::Fixed:
            return phase == Phase::Fixed && time.fixedStepCount() > wait.stamp;
        case WaitKind::EndOfFrame:
            // Example in frame 10: a wait begun before this phase has stamp 20, and 20 < 21 lets
            // it end in the same frame. Begun inside the phase it has stamp 21, which fails now
            // and passes in frame 11, where the bound is 23.
            return phase == Phase::EndOfFrame && wait.stamp < time.frameCount() * 2 + 1;
        default:
            break;
    }
    // The remaining kinds need a later frame: stamped in frame 10, they can end from frame 11 on,
    // even with a deadline already met.
    if (phase != Phase::Frame || time.frameCount() <= wait.stamp) return false;
    switch (wait.kind) {
        case WaitKind::Frame:
            return true;
        case WaitKind::Scaled:
            return now() + kTimeSlack >= wait.deadline;
        case WaitKind::Real:
            return realNow() + kTimeSlack >= wait.deadline;
        case WaitKind::Poll:
            return wait.poll(wait.target);
        case WaitKind::Routine:
            return !isRunning(wait.other);
        default:
            return false;
    }
}

void Scheduler::runFixed() {
    runPhase(Phase::Fixed);
}
void Scheduler::runFrame() {
    runPhase(Phase::Frame);
}

void Scheduler::runEndOfFrame() {
    inEndOfFrame_ = true;
    runPhase(Phase::EndOfFrame);
    inEndOfFrame_ = false;
}

void Scheduler::runPhase(Phase phase) {
    // Routines started during the phase land past count and are not visited; start has already run
    // them once. Indexing still works when order_ reallocates.
    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const RoutineHandle id = order_[i];
        const Slot* slot = slots_.find(slotOf(id));
        if (!slot || slot->running) continue;
        bool due = false;
        app_.guarded("routine wait", [&] { due = ready(slot->handle.promise().wait, phase); });
        if (due) resume(id);
    }
    // Compacted only after the loop, because erasing earlier would shift the indexes it walks.
    if (orderStale_) {
        std::erase_if(order_, [&](RoutineHandle id) { return !isRunning(id); });
        orderStale_ = false;
    }
}

void Scheduler::resume(RoutineHandle id) {
    Slot& slot = slots_[id.slot];  // slots keep their address while the table grows
    Routine::Handle handle = slot.handle;
    uncount(handle.promise().wait);
    // While this is set, stop only marks the slot, so slot and handle are still good when the
    // coroutine gives control back.
    slot.running = true;
    {
        App::Scope scope(app_);
        handle.resume();  // exceptions land in the promise, never here
    }
    slot.running = false;
    if (handle.done() || slot.doomed) finish(id);
}

void Scheduler::finish(RoutineHandle id) {
    Routine::Handle handle = slots_[id.slot].handle;
    uncount(handle.promise().wait);
    orderStale_ = true;
    slots_.remove(slotOf(id));
    std::exception_ptr error = handle.promise().error;
    // The slot is free before the frame goes, so whatever its destructors stop or start sees
    // a consistent table.
    handle.destroy();
    if (error) app_.reportException("routine", error);
}

void Scheduler::invoke(Component& owner, std::string name, double delay, double rate,
                       std::function<void()> call) {
    // Each Call has its own allocation, so the pointers runInvokes collects stay good when a call
    // schedules more.
    calls_.push_back(std::make_unique<Call>(
        Call{&owner, std::move(name), now() + delay, rate, std::move(call), nextSequence_++}));
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view name) {
    for (auto& call : calls_) {
        // Only marked, because runInvokes may be holding pointers to these entries; it erases them
        // at its end.
        if (call->owner == &owner && (name.empty() || call->name == name)) call->cancelled = true;
    }
}

bool Scheduler::isInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& call) {
        return !call->cancelled && call->owner == &owner && (name.empty() || call->name == name);
    });
}

void Scheduler::runInvokes() {
    const double time = now() + kTimeSlack;
    // Collected before anything runs, so a call scheduled by another waits for the next
    // runInvokes, even with zero delay.
    std::vector<Call*> due;
    for (auto& call : calls_) {
        if (!call->cancelled && call->due <= time) due.push_back(call.get());
    }
    std::sort(due.begin(), due.end(), [](const Call* a, const Call* b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    App::Scope scope(app_);
    for (Call* call : due) {
        if (call->cancelled) continue;  // an earlier call cancelled it
        if (call->rate > 0) {
            // Counts from the due time, not from now, so lateness does not add up. With due 1.0
            // and rate 0.5, a pass at 2.2 runs the call once and leaves 1.5, so the next pass runs
            // it again.
            call->due += call->rate;
        } else {
            call->cancelled = true;
        }
        app_.guarded("invoke " + call->name, [&] { call->call(); });
    }
    std::erase_if(calls_, [](const auto& call) { return call->cancelled; });
}

}  // namespace detail
}  // namespace engine
