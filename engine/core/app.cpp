/*
 * Drives an app frame by frame and owns the objects, components, scenes, routines and extensions
 * that take part. A component enters through attach, is woken by activate, waits in a queue for
 * start, and is then reached through per-callback lists until release blanks its slots. User code
 * runs in the middle of these loops, so memory is freed late: destroys are queued, dead components
 * leave null gaps, and Refs are asked again after a callback. The frame's last steps free what is
 * due, load a requested scene and close the gaps. Callbacks run under a Scope, so that
 * App::current() names this App.
 */
#include "engine/core/app.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <type_traits>

#include "engine/core/scheduler.h"

namespace engine {
namespace {

// One pointer per thread, so Apps stepped on different threads do not disturb each other's notion
// of the current App.
thread_local App* gCurrent = nullptr;
// Absorbs rounding in summed doubles. Sixty additions of 1/60 may land a hair below 1.0, and
// without the slack a one-second run could take a 61st frame.
constexpr double kTimeSlack = 1e-9;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Linear search, first match wins. The const_cast lets const and non-const callers share it; the
// returned pointer goes into the vector and is invalid once the table grows.
template <class T>
T* lookup(const std::vector<std::pair<std::string, T>>& table, std::string_view name) {
    for (const auto& [key, value] : table) {
        if (key == name) return const_cast<T*>(&value);
    }
    return nullptr;
}

// Collects an object and its descendants, parents before children. Raw pointers suit callers that
// run no callbacks while gathering; Refs suit those whose callbacks may free members of the list
// before it is walked.
template <class Out>
void collectTree(GameObject& object, std::vector<Out>& out) {
    if constexpr (std::is_pointer_v<Out>) {
        out.push_back(&object);
    } else {
        out.emplace_back(object);
    }
    for (Transform* child : object.transform().children()) collectTree(child->gameObject(), out);
}

}  // namespace

namespace detail {
std::size_t nextTypeId() {
    // Ids are shared by the whole process, so the tables an App indexes by them can have unused
    // entries. Atomic, because Apps on several threads may ask for ids at once.
    static std::atomic<std::size_t> next{0};
    return next++;
}
}  // namespace detail

// --- context

App::App(AppConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      screenWidth_(config_.screenWidth),
      screenHeight_(config_.screenHeight),
      scheduler_(std::make_unique<detail::Scheduler>(*this)) {
    time_.fixedDeltaTime_ = config_.fixedDeltaTime;
    // The first App on a thread becomes current by itself; a later one does not displace it.
    if (!gCurrent) gCurrent = this;
}

App::~App() {
    teardown();
    // The Scope inside teardown puts back the pointer it found, which may be this App, so it has
    // to be cleared afterwards.
    forgetCurrent();
}

void App::teardown() {
    Scope scope(*this);
    // Every onDisable/onDestroy runs while the extensions still exist; then the extensions go,
    // and only then the objects' memory.
    std::vector<Ref<GameObject>> everything;
    for (Transform* root : std::vector<Transform*>(roots_))
        collectTree(root->gameObject(), everything);
    // Two passes: the onDisable calls run across the whole app before the first onDestroy, so an
    // onDisable handler can still reach components on other objects.
    for (auto& object : everything) {
        GameObject* alive = object.get();
        if (!alive || !alive->activeInHierarchy_) continue;
        // Indexed with the size read again each round, because a callback may add components and
        // reallocate the vector.
        for (std::size_t i = 0; i < alive->components_.size(); ++i) {
            deactivate(*alive->components_[i]);
        }
    }
    for (auto& object : everything) {
        GameObject* alive = object.get();
        if (!alive) continue;
        for (std::size_t i = 0; i < alive->components_.size(); ++i) {
            release(*alive->components_[i]);
        }
    }
    scheduler_->stopAll();
    // Hooks and fixed-step systems may refer to extensions, so they are dropped before the
    // extensions are deleted.
    hooks_.clear();
    fixedSystems_.clear();
    for (auto it = extensionOrder_.rbegin(); it != extensionOrder_.rend(); ++it) {
        Extension& extension = extensions_[*it];
        extension.destroy(extension.object);
        extension.object = nullptr;
    }
    // The non-owning pointers go before the objects they point to, and the scheduler is still
    // there while those objects are destructed.
    roots_.clear();
    for (ComponentList& list : lists_) list.items.clear();
    objects_.clear();
    scheduler_.reset();
}

App* App::current() {
    return gCurrent;
}
void App::makeCurrent() {
    gCurrent = this;
}

App::Scope::Scope(App& app) : previous_(gCurrent) {
    gCurrent = &app;
}
App::Scope::~Scope() {
    gCurrent = previous_;
}

void App::forgetCurrent() {
    if (gCurrent == this) gCurrent = nullptr;
}

// Rethrows to recover the type: a std::exception gives its message, anything else a generic line.
// The pointer must not be null, as std::rethrow_exception requires.
void App::reportException(std::string_view what, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log_.error(std::string(what) + ": exception: " + e.what());
    } catch (...) {
        log_.error(std::string(what) + ": unknown exception");
    }
}

void App::setScreenSize(int width, int height) {
    // Clamped to at least one pixel, so (0, 720) becomes 1 x 720 and a division by either side
    // stays defined.
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

// --- frame loop

void App::step() {
    double seconds = config_.frameSeconds;
    if (config_.clock == ClockMode::Real) {
        const double now = steadySeconds();
        // The first real-time frame has no earlier reading (lastRealSeconds_ starts at -1), so it
        // uses frameSeconds instead of the time since the clock's epoch.
        if (lastRealSeconds_ >= 0) seconds = now - lastRealSeconds_;
        lastRealSeconds_ = now;
    }
    step(seconds);
}

void App::step(double seconds) {
    Scope scope(*this);
    // Runs first, so that the callbacks of this frame see its new time and delta.
    advanceClock(seconds);
    runHooks(FramePhase::Input);
    runStarts();
    runFixedSteps();
    runStarts();
    forEachUpdating(Component::kUpdate, [](Component& c) { c.update(); });
    scheduler_->runFrame();
    scheduler_->runInvokes();
    runHooks(FramePhase::Animate);
    forEachUpdating(Component::kLateUpdate, [](Component& c) { c.lateUpdate(); });
    runHooks(FramePhase::Render);
    scheduler_->runEndOfFrame();
    runDestroys();
    runSceneLoad();
    // Comes after the frame's passes over the lists, because moving entries during a pass would
    // make it skip components.
    compactComponentLists();
}

void App::runFrames(int frames) {
    for (int i = 0; i < frames; ++i) step();
}

void App::runFor(double seconds) {
    // Measured in unscaled time, so a time scale of 0 does not hang the loop. Whole frames are
    // run: at 1/60 s per frame, runFor(0.06) takes four frames and advances about 0.067 s.
    const double end = time_.unscaledTime_ + seconds;
    while (time_.unscaledTime_ + kTimeSlack < end) step();
}

bool App::runUntil(const std::function<bool()>& pred, double timeoutSeconds) {
    const double end = time_.unscaledTime_ + timeoutSeconds;
    while (true) {
        {
            Scope scope(*this);
            // Tested before the timeout, so a timeout of 0 still evaluates pred once, and a
            // condition met by the last frame counts.
            if (pred()) return true;
        }
        if (time_.unscaledTime_ + kTimeSlack >= end) return false;
        step();
    }
}

ClockState App::clockState() const {
    return {time_.time_,      time_.unscaledTime_,  time_.fixedTime_,    time_.timeScale_,
            time_.accumulator_, time_.frameCount_, time_.fixedStepCount_};
}

// The delta times are not part of the state and keep their old values until the next advanceClock.
// The accumulator is included because it decides in which frame the next fixed step falls.
void App::restoreClock(const ClockState& state) {
    time_.time_ = state.time;
    time_.unscaledTime_ = state.unscaledTime;
    time_.fixedTime_ = state.fixedTime;
    time_.timeScale_ = state.timeScale;
    time_.accumulator_ = state.accumulator;
    time_.frameCount_ = state.frameCount;
    time_.fixedStepCount_ = state.fixedStepCount;
}

void App::advanceClock(double unscaledSeconds) {
    const double unscaled = std::max(unscaledSeconds, 0.0);
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = unscaled;
    time_.unscaledTime_ += unscaled;
    // The cap applies before the time scale and leaves unscaled time alone. With the defaults, a 2
    // s stall at scale 0.5 adds 2 s of unscaled time but min(2, 1/3) * 0.5 = 0.167 s of scaled
    // time, which is eight fixed steps from an empty accumulator.
    const double scaled = std::min(unscaled, config_.maximumDeltaTime) * time_.timeScale_;
    time_.deltaTime_ = scaled;
    time_.time_ += scaled;
    time_.accumulator_ += scaled;
}

void App::runHooks(FramePhase phase) {
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].first == phase) guarded("frame hook", hooks_[i].second);
    }
}

// Spends the accumulator in whole steps and carries the rest over. With 1/60 s frames and 0.02 s
// steps, the first frame runs none (0.0167), the second runs one and keeps 0.0133, and six frames
// give five steps. fixedDeltaTime must be above 0 for the loop to end.
void App::runFixedSteps() {
    const double dt = time_.fixedDeltaTime_;
    while (time_.accumulator_ + kTimeSlack >= dt) {
        time_.accumulator_ -= dt;
        ++time_.fixedStepCount_;
        time_.fixedTime_ += dt;
        // From here until the step ends, Time reports the fixed clock, which has already moved to
        // the end of this step.
        time_.inFixedStep_ = true;
        // Starts components enabled by an earlier step of the same frame, so that they join this
        // step's fixedUpdate.
        runStarts();
        forEachUpdating(Component::kFixedUpdate, [](Component& c) { c.fixedUpdate(); });
        for (std::size_t i = 0; i < fixedSystems_.size(); ++i) {
            guarded("fixed step", [&] { fixedSystems_[i]->step(dt); });
        }
        // A separate loop, so the systems have finished moving before a contact callback can look
        // at them.
        for (std::size_t i = 0; i < fixedSystems_.size(); ++i) {
            guarded("contact events", [&] { fixedSystems_[i]->deliverEvents(); });
        }
        scheduler_->runFixed();
        time_.inFixedStep_ = false;
    }
    // The slack can let a step begin up to 1e-9 early and leave a tiny negative remainder.
    if (time_.accumulator_ < 0) time_.accumulator_ = 0;
}

void App::runStarts() {
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {  // start() may add more
        Component* component = pendingStarts_[i].get();
        // A component that is inactive now is dropped from the queue; activate queues it again
        // when it is next enabled, since started_ is still false. The started_ test also makes
        // duplicate entries harmless.
        if (!component || component->started_ || !component->isActiveAndEnabled()) continue;
        // Set before the call, so a start() that throws is not tried again.
        component->started_ = true;
        guarded("start", [&] { component->start(); });
    }
    pendingStarts_.clear();
}

template <class Fn>
void App::forEachUpdating(Component::List list, Fn&& fn) {
    // Components added during the pass wait for their start() anyway.
    const std::vector<Component*>& items = lists_[list].items;
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = items[i];
        if (!component || !component->started_ || !component->isActiveAndEnabled()) continue;
        try {
            fn(*component);
        } catch (...) {
            // Reported under the object's name; the pass then goes on with the next component.
            reportException(component->gameObject().name(), std::current_exception());
        }
    }
}

void App::setApplicationPaused(bool paused) {
    // A window system can say "restored" without a "minimised" before it: that is no return
    // from anywhere, and a screen that counted it would count the whole run as time away.
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    Scope scope(*this);
    const std::vector<Component*>& every = lists_[Component::kEvery].items;
    for (std::size_t i = 0; i < every.size(); ++i) {
        Component* component = every[i];
        // Tests awoken_ and the object's activity, not the component's own enabled flag, so a
        // disabled component on an active object is told as well.
        if (component && component->awoken_ && component->gameObject().activeInHierarchy()) {
            guarded("onApplicationPause", [&] { component->onApplicationPause(paused); });
        }
    }
}

void App::quit() {
    if (quitRequested_) return;
    // Set before the callbacks, so a handler that calls quit() again returns at once.
    quitRequested_ = true;
    Scope scope(*this);
    const std::vector<Component*>& every = lists_[Component::kEvery].items;
    for (std::size_t i = 0; i < every.size(); ++i) {
        Component* component = every[i];
        if (component && component->awoken_ && component->gameObject().activeInHierarchy()) {
            guarded("onApplicationQuit", [&] { component->onApplicationQuit(); });
        }
    }
}

// --- objects

GameObject& App::createObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& created = *object;
    // The object remembers its index in objects_, which lets freeObject remove it without a
    // search.
    created.slot_ = objects_.size();
    objects_.push_back(std::move(object));
    if (parent) {
        created.transform_.parent_ = parent;
        parent->children_.push_back(&created.transform_);
        // Taken straight from the parent, because no refreshActive runs here: an object created
        // under an inactive parent starts inactive.
        created.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    } else {
        roots_.push_back(&created.transform_);
    }
    return created;
}

// Enters the component in the lists it takes part in, even on an inactive object; the loops filter
// by state. Its awake comes now, at the end of the outermost build, or when the object first
// becomes active.
void App::attach(GameObject& object, std::unique_ptr<Component>& component) {
    Component& added = *component;
    for (std::size_t list = 0; list < lists_.size(); ++list) {
        if (!added.isOn(static_cast<Component::List>(list))) continue;
        // Lets release find the entry directly; compactComponentLists must keep it current.
        added.slots_[list] = lists_[list].items.size();
        lists_[list].items.push_back(&added);
    }
    if (buildDepth_ > 0) {
        added.awakeDeferred_ = true;
        built_.emplace_back(added);
        return;
    }
    if (object.activeInHierarchy()) {
        Scope scope(*this);
        activate(added);
    }
}

void App::build(const std::function<void()>& fn) {
    Scope scope(*this);
    ++buildDepth_;
    guarded("build", fn);
    // Nested builds only lower the depth, so one started by instantiate inside a scene builder
    // leaves its awakes to the outermost build. A builder that throws still gets here, and what it
    // had made is woken.
    if (--buildDepth_ > 0) return;
    // Moved out first, because an awake may call build again and fill built_ anew.
    auto built = std::move(built_);
    built_.clear();
    // The flags are cleared in a pass of their own: activate refuses a deferred component, and an
    // awake below may switch on another object from the same build.
    for (auto& ref : built) {
        if (Component* component = ref.get()) component->awakeDeferred_ = false;
    }
    for (auto& ref : built) {
        Component* component = ref.get();
        if (component && component->gameObject().activeInHierarchy()) activate(*component);
    }
}

// Brings a component into play: awake once in its life, onEnable on each activation, and a place
// in the start queue until it has started. start() itself waits for the next runStarts.
void App::activate(Component& component) {
    if (!component.awoken_) {
        if (component.awakeDeferred_) return;
        // Set before the call, so awake is not repeated if it throws or leads back here.
        component.awoken_ = true;
        guarded("awake", [&] { component.awake(); });
    }
    if (!component.isActiveAndEnabled()) return;  // awake may have switched it off
    guarded("onEnable", [&] { component.onEnable(); });
    if (!component.started_) pendingStarts_.emplace_back(component);
}

void App::deactivate(Component& component) {
    // Only a component that is awake and enabled gets onDisable, which keeps it paired with
    // onEnable.
    if (component.awoken_ && component.enabled_) {
        guarded("onDisable", [&] { component.onDisable(); });
        component.enabledSubscriptions_.clear();
    }
    // Outside the condition, so routines of a component that was already disabled stop too.
    component.stopAllRoutines();
}

// Recomputes the effective state from the object's own flag and its parent's state, then passes a
// change down. A child with activeSelf_ true under an inactive parent stays inactive until the
// parent's refresh reaches it.
void App::refreshActive(GameObject& object) {
    Scope scope(*this);
    const Transform* parent = object.transform_.parent();
    const bool active = object.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // With no change here the descendants are already right, so the walk stops.
    if (active == object.activeInHierarchy_) return;
    // Stored before the callbacks, which may read it or re-enter this method.
    object.activeInHierarchy_ = active;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& component = *object.components_[i];
        if (active) {
            activate(component);
        } else {
            deactivate(component);
        }
        // A callback may have flipped the object again; its own refresh covered the rest.
        if (object.activeInHierarchy_ != active) return;
    }
    // Walks a copy, because a callback may reparent children and change the real list.
    for (Transform* child : std::vector<Transform*>(object.transform_.children_)) {
        refreshActive(child->gameObject());
    }
}

// Only queues the request: the object stays usable until runDestroys. The due time is on the
// scaled clock, so a 0.5 s delay asked for at 2.0 falls due at 2.5 and waits longer if time is
// slowed. Asking twice is harmless, as the second Ref reads null by then.
void App::destroy(GameObject& object, double delay) {
    if (delay <= 0) object.destroying_ = true;
    pendingDestroys_.push_back({Ref<GameObject>(object), {}, time_.time_ + std::max(delay, 0.0)});
}

void App::destroy(Component& component, double delay) {
    if (delay <= 0) component.destroying_ = true;
    pendingDestroys_.push_back({{}, Ref<Component>(component), time_.time_ + std::max(delay, 0.0)});
}

void App::runDestroys() {
    // onDestroy may ask for more destroys; those that are due go in this same pass.
    for (int round = 0; round < 64 && !pendingDestroys_.empty(); ++round) {
        std::vector<PendingDestroy> due;
        // Due entries are moved out before anything is destroyed, because the callbacks push to
        // pendingDestroys_.
        std::erase_if(pendingDestroys_, [&](PendingDestroy& entry) {
            if (entry.due > time_.time_ + kTimeSlack) return false;
            due.push_back(std::move(entry));
            return true;
        });
        if (due.empty()) return;
        for (auto& entry : due) {
            if (GameObject* object = entry.object.get()) destroyNow(*object);
            if (Component* component = entry.component.get()) destroyNow(*component);
        }
    }
}

// Disables the whole subtree, then runs its onDestroy calls, and frees memory only after that. The
// tree is held as Refs because those callbacks may destroy members of it.
void App::destroyNow(GameObject& object) {
    Scope scope(*this);
    std::vector<Ref<GameObject>> tree;
    collectTree(object, tree);
    for (auto& ref : tree) {
        GameObject* member = ref.get();
        if (!member || !member->activeInHierarchy_) continue;
        for (std::size_t i = 0; i < member->components_.size(); ++i) {
            deactivate(*member->components_[i]);
        }
    }
    for (auto& ref : tree) {
        GameObject* member = ref.get();
        if (!member) continue;
        for (std::size_t i = 0; i < member->components_.size(); ++i) {
            release(*member->components_[i]);
        }
    }
    if (!object.lifeToken()->alive) return;
    // What is under the object now goes with it (callbacks may have moved children).
    std::vector<GameObject*> doomed;
    collectTree(object, doomed);
    // Only the top object is unlinked; the links below it disappear together with the subtree.
    std::erase(object.transform_.siblings(), &object.transform_);
    for (GameObject* member : doomed) {
        // Catches components that arrived during the callbacks; release returns at once for those
        // already dead.
        for (auto& component : member->components_) release(*component);
        member->markDead();
    }
    // Children first, so that no object outlives its parent even briefly.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) freeObject(**it);
}

// Swaps the last object into the freed slot. Removing slot 1 of four moves the object from slot 3
// to slot 1, whose slot_ must be rewritten or its own removal would free the wrong object. The
// order of objects_ therefore means nothing.
void App::freeObject(GameObject& object) {
    const std::size_t slot = object.slot_;
    std::swap(objects_[slot], objects_.back());
    objects_[slot]->slot_ = slot;
    objects_.pop_back();
}

// Ends a component's life but not its memory, which stays with the object's component list. Safe
// to repeat, since the life token stops a second onDestroy.
void App::release(Component& component) {
    if (!component.lifeToken()->alive) return;
    component.stopAllRoutines();
    scheduler_->cancelInvoke(component, {});
    // A component that never awoke gets no onDestroy. markDead comes afterwards, so Refs to it
    // still resolve inside the handler.
    if (component.awoken_) guarded("onDestroy", [&] { component.onDestroy(); });
    component.markDead();
    for (std::size_t list = 0; list < lists_.size(); ++list) {
        std::vector<Component*>& items = lists_[list].items;
        const std::size_t slot = component.slots_[list];
        if (!component.isOn(static_cast<Component::List>(list)) || slot >= items.size() ||
            items[slot] != &component)
            continue;
        // Blanked, not erased, because a loop further up the stack may be walking this list.
        items[slot] = nullptr;
        lists_[list].hasGaps = true;
    }
}

void App::destroyNow(Component& component) {
    Scope scope(*this);
    if (component.gameObject().activeInHierarchy()) deactivate(component);
    release(component);
    auto& list = component.gameObject().components_;
    // Frees the component, so the reference is dead from here on. It is found by address, since
    // callbacks may have shifted its position.
    std::erase_if(list, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

void App::compactComponentLists() {
    for (std::size_t list = 0; list < lists_.size(); ++list) {
        if (!lists_[list].hasGaps) continue;
        std::vector<Component*>& items = lists_[list].items;
        // Keeps creation order and then renumbers: [A, null, C] becomes [A, C], and C's slot goes
        // from 2 to 1.
        std::erase(items, nullptr);
        for (std::size_t i = 0; i < items.size(); ++i) items[i]->slots_[list] = i;
        lists_[list].hasGaps = false;
    }
}

GameObject* App::find(std::string_view name) const {
    for (Transform* root : roots_) {
        GameObject* found = nullptr;
        root->gameObject().forEachInTree(false, [&](const GameObject& object) {
            // The walk has no early exit, so the !found test keeps the first match from being
            // overwritten by a later one.
            if (!found && object.name() == name) found = const_cast<GameObject*>(&object);
        });
        if (found) return found;
    }
    return nullptr;
}

std::vector<GameObject*> App::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (Transform* root : roots_) {
        root->gameObject().forEachInTree(false, [&](const GameObject& object) {
            if (object.compareTag(tag)) found.push_back(const_cast<GameObject*>(&object));
        });
    }
    return found;
}

GameObject* App::findWithTag(std::string_view tag) const {
    // Gathers the full list of matches to return its first, so the cost is that of findAllWithTag.
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// --- templates and scenes

void App::registerTemplate(std::string path, TemplateBuilder builder) {
    if (auto* existing = lookup(templates_, path)) {
        *existing = std::move(builder);
        return;
    }
    templates_.emplace_back(std::move(path), std::move(builder));
}

bool App::hasTemplate(std::string_view path) const {
    return lookup(templates_, path) != nullptr;
}

GameObject* App::instantiate(std::string_view path, Transform* parent) {
    TemplateBuilder* builder = lookup(templates_, path);
    if (!builder) {
        log_.error("instantiate: no template \"" + std::string(path) + "\"");
        return nullptr;
    }
    Ref<GameObject> root;
    // Parenting happens inside the build, so awake sees the final parent. Within an outer build,
    // the awakes are still pending when this returns.
    build([&] {
        GameObject& made = (*builder)(*this);
        if (parent) made.transform().setParent(parent, false);
        root = made;
    });
    // Null as well when the builder threw before returning a root, or when the root has been
    // destroyed since.
    return root.get();
}

void App::registerScene(std::string name, SceneBuilder builder) {
    if (auto* existing = lookup(scenes_, name)) {
        *existing = std::move(builder);
        return;
    }
    scenes_.emplace_back(std::move(name), std::move(builder));
}

bool App::hasScene(std::string_view name) const {
    return lookup(scenes_, name) != nullptr;
}

bool App::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log_.error("loadScene: no scene \"" + std::string(name) + "\"");
        return false;
    }
    // Only noted here, so the running frame finishes in the old scene. A later request in the same
    // frame replaces this one; an unknown name leaves it standing.
    requestedScene_ = std::string(name);
    return true;
}

void App::runSceneLoad() {
    if (requestedScene_.empty()) return;
    // Cleared before loading, so a loadScene call made by the new scene's callbacks is kept for
    // the next frame.
    const std::string name = std::exchange(requestedScene_, {});
    loadSceneNow(name);
}

void App::loadSceneNow(const std::string& name) {
    Scope scope(*this);
    // A copy, because destroyNow removes entries from roots_. The survival flag is read on roots
    // alone, so a child shares its root's fate.
    for (Transform* root : std::vector<Transform*>(roots_)) {
        Ref<GameObject> object(root->gameObject());
        if (object && !object->survives_) destroyNow(*object);
    }
    // Destroys asked for by onDestroy of the old scene's objects.
    runDestroys();
    activeScene_ = name;
    guarded("sceneBuilding", [&] { sceneBuilding_.emit(name); });
    SceneBuilder builder = *lookup(scenes_, name);  // a copy: the builder may register scenes
    build([&] { builder(*this); });
    log_.info("scene loaded: " + name);
    // By now the awake and onEnable calls of the build have run, while start() is still to come.
    guarded("sceneLoaded", [&] { sceneLoaded_.emit(name); });
}

// --- messages and routines

bool App::sendMessage(std::string_view objectName, std::string_view method,
                      const std::string& arg) {
    Scope scope(*this);
    GameObject* object = find(objectName);
    if (!object) {
        log_.warning("sendMessage: no active object \"" + std::string(objectName) + "\" for " +
                     std::string(method));
        return false;
    }
    bool delivered = false;
    const auto& components = object->components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& component = *components[i];
        for (std::size_t m = 0; m < component.messages_.size(); ++m) {
            if (component.messages_[m].first != method) continue;
            // Set before the call, so a handler that throws still counts as delivered. The loops
            // go on, and further components with the same method are called too.
            delivered = true;
            auto handler = component.messages_[m].second;  // the handler may re-register
            guarded(method, [&] { handler(arg); });
        }
    }
    if (!delivered) {
        log_.warning("sendMessage: \"" + std::string(objectName) + "\" has no method " +
                     std::string(method));
    }
    return delivered;
}

RoutineHandle App::startRoutine(Routine routine) {
    // Without an owner, the routine is not stopped when a component is disabled or destroyed.
    return scheduler_->start(std::move(routine), nullptr);
}

void App::stopRoutine(RoutineHandle handle) {
    scheduler_->stop(handle);
}
bool App::isRunning(RoutineHandle handle) const {
    return scheduler_->isRunning(handle);
}

// --- extensions and instances

void* App::findExtensionSlot(std::size_t type) const {
    return type < extensions_.size() ? extensions_[type].object : nullptr;
}

// The deleter is stored beside the untyped pointer because the type is lost here. An extension is
// recorded after its constructor returns, so one that requests another while being built is listed
// second, and the reverse order in teardown deletes it before the one it uses.
void App::storeExtension(std::size_t type, void* object, void (*destroy)(void*)) {
    if (extensions_.size() <= type) extensions_.resize(type + 1, Extension{nullptr, nullptr});
    extensions_[type] = {object, destroy};
    extensionOrder_.push_back(type);
}

void App::addFrameHook(FramePhase phase, std::function<void()> hook) {
    hooks_.emplace_back(phase, std::move(hook));
}

void App::addFixedStepSystem(FixedStepSystem& system) {
    // Not owned: the system must stay alive until teardown clears this list.
    fixedSystems_.push_back(&system);
}

Component* App::instanceSlot(std::size_t type) const {
    return type < instances_.size() ? instances_[type].get() : nullptr;
}

void App::setInstanceSlot(std::size_t type, Component* value) {
    if (instances_.size() <= type) instances_.resize(type + 1);
    // Held as a Ref, so the slot reads null once the component is destroyed, and a later instance
    // simply takes it over.
    instances_[type] = Ref<Component>(value);
}

}  // namespace engine
