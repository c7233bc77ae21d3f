// Internal to engine/core: the routine and delayed-call scheduler behind App and Component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/slot_table.h"

namespace engine {
class App;
class Component;
}  // namespace engine

namespace engine::detail {

class Scheduler {
public:
    explicit Scheduler(App& app) : app_(app) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine at once up to its first suspension.
    RoutineHandle start(Routine routine, Component* owner);
    void stop(RoutineHandle handle);
    bool isRunning(RoutineHandle handle) const;
    void stopAll();
    std::size_t runningCount() const { return slots_.size(); }

    void runFixed();
    void runFrame();
    void runEndOfFrame();

    void beginWait(WaitState& wait, WaitKind kind, double seconds);

    void invoke(Component& owner, std::string name, double delay, double rate,
                std::function<void()> call);
    // An empty name cancels every call of the owner.
    void cancelInvoke(const Component& owner, std::string_view name);
    bool isInvoking(const Component& owner, std::string_view name) const;
    void runInvokes();

private:
    struct Slot {
        RoutineHandle id;
        Routine::Handle handle;
        bool running = false;
        bool doomed = false;  // stopped while on the call stack: destroyed once it suspends
    };
    struct Call {
        const Component* owner;
        std::string name;
        double due;
        double rate;  // 0: once
        std::function<void()> call;
        std::uint64_t sequence;
        bool cancelled = false;
    };
    enum class Phase { Fixed, Frame, EndOfFrame };

    void runPhase(Phase phase);
    bool ready(const WaitState& wait, Phase phase) const;
    using SlotTable = engine::SlotTable<Slot, Scheduler>;
    static SlotTable::Id slotOf(RoutineHandle handle) { return {handle.slot, handle.generation}; }
    void resume(RoutineHandle id);
    void finish(RoutineHandle id);
    double now() const;
    double realNow() const;
    void uncount(WaitState& wait);

    App& app_;
    SlotTable slots_;
    std::vector<RoutineHandle> order_;  // start order; stale entries dropped after each phase
    bool inEndOfFrame_ = false;
    bool orderStale_ = false;  // some routine ended since order_ was last compacted
    // Routines waiting for the fixed or end-of-frame phase: when none do, the phase is skipped.
    std::size_t fixedWaiters_ = 0;
    std::size_t endWaiters_ = 0;
    std::vector<std::unique_ptr<Call>> calls_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace engine::detail
