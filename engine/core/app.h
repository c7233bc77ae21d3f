// The engine's App: everything one running module has, with no process-wide state, so that
// several Apps (two clients of one match) can run side by side in one process.
//
// Frame order (App::step):
//   1. clock: frame count, delta times (scaled by the time scale)
//   2. input phase: FramePhase::Input hooks in registration order (input sampling, UI event
//      dispatch, frame pumps such as HTTP and relay polling)
//   3. pending start() calls
//   4. fixed steps (0.02 s of scaled time each, from an accumulator; none while the time
//      scale is 0), each: fixedUpdate of every component, then each fixed-step system's
//      step(dt), then each system's deliverEvents() (contact callbacks), then routines
//      waiting for fixedStep()
//   5. pending start() calls of components enabled during the fixed steps
//   6. update
//   7. routines (time waits, nextFrame, until, awaited handles and routines)
//   8. delayed calls (invoke)
//   9. FramePhase::Animate hooks (tweens, animators)
//  10. lateUpdate
//  11. FramePhase::Render hooks (the frontend draws here)
//  12. routines waiting for endOfFrame()
//  13. deferred destroys that are due, then a requested scene load
// An exception that escapes any callback ends that one call with an error line in the log;
// the frame goes on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

enum class ClockMode {
    Virtual,  // every frame advances exactly frameSeconds: tests and the simulator
    Real,     // frames advance by the time that really passed: the desktop app
};

struct AppConfig {
    std::string name = "app";  // shown in echoed log lines
    ClockMode clock = ClockMode::Virtual;
    double frameSeconds = 1.0 / 60;
    double fixedDeltaTime = 0.02;
    // A frame never advances scaled time by more than this (a stall must not run hundreds of
    // fixed steps at once).
    double maximumDeltaTime = 1.0 / 3;
    std::uint64_t seed = 1;
    std::string assetsFolder;          // read-only assets
    std::string persistentDataFolder;  // stored settings, caches; tests use a temp folder
    int screenWidth = 1080;
    int screenHeight = 1920;
};

// Seconds as doubles. deltaTime() is the fixed step inside fixed steps, else the frame's
// scaled delta.
class Time {
public:
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    double unscaledTime() const { return unscaledTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double fixedDeltaTime() const { return fixedDeltaTime_; }
    double fixedTime() const { return fixedTime_; }
    double timeScale() const { return timeScale_; }
    std::uint64_t frameCount() const { return frameCount_; }
    std::uint64_t fixedStepCount() const { return fixedStepCount_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class App;
    double time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDeltaTime_ = 0;
    double fixedDeltaTime_ = 0.02, fixedTime_ = 0, timeScale_ = 1, accumulator_ = 0;
    std::uint64_t frameCount_ = 0, fixedStepCount_ = 0;
    bool inFixedStep_ = false;
};

// Everything the clock holds, so a replay can start at the moment a run was.
struct ClockState {
    double time = 0, unscaledTime = 0, fixedTime = 0, timeScale = 1, accumulator = 0;
    std::uint64_t frameCount = 0, fixedStepCount = 0;
};

enum class FramePhase { Input, Animate, Render };

// A module that steps inside every fixed step (the physics worlds). step advances the
// simulation; deliverEvents then hands the step's contacts to the components.
class FixedStepSystem {
public:
    virtual ~FixedStepSystem() = default;
    virtual void step(double dt) = 0;
    virtual void deliverEvents() = 0;
};

// Builds a scene's objects. Runs inside App::build, so every awake waits for its end and
// sees the values the builder set.
using SceneBuilder = std::function<void(App&)>;
// Builds one template instance and returns its root.
using TemplateBuilder = std::function<GameObject&(App&)>;

namespace detail {
std::size_t nextTypeId();
template <class T>
std::size_t typeId() {
    static const std::size_t id = nextTypeId();
    return id;
}
class Scheduler;
}  // namespace detail

class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App being stepped (or whose callbacks run, or that was made current last).
    static App* current();
    void makeCurrent();
    // Makes an App current for a scope and restores the previous one.
    class Scope {
    public:
        explicit Scope(App& app);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        App* previous_;
    };

    const AppConfig& config() const { return config_; }
    Log& log() { return log_; }
    Random& random() { return random_; }

    // --- frame loop and time
    void step();
    void step(double seconds);  // one frame of exactly `seconds` of unscaled time
    void runFrames(int frames);
    // Steps until `seconds` of unscaled time have passed.
    void runFor(double seconds);
    // Steps until pred() holds (checked before each frame); false after timeoutSeconds of
    // unscaled time.
    bool runUntil(const std::function<bool()>& pred, double timeoutSeconds);
    const Time& time() const { return time_; }
    ClockState clockState() const;
    void restoreClock(const ClockState& state);
    double timeScale() const { return time_.timeScale_; }
    void setTimeScale(double scale) { time_.timeScale_ = scale < 0 ? 0 : scale; }
    // onApplicationPause(paused) on every active component.
    void setApplicationPaused(bool paused);
    // onApplicationQuit on every active component; the frontend ends its loop.
    void quit();
    bool quitRequested() const { return quitRequested_; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height);

    // --- objects
    GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);
    // At the end of the frame, or `delay` scaled seconds later. Children go with their parent.
    void destroy(GameObject& object, double delay = 0);
    void destroy(Component& component, double delay = 0);
    // Active objects only, depth-first in sibling order from the roots.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent() const;
    template <class T>
    std::vector<T*> findComponents() const;
    const std::vector<Transform*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }

    // Runs fn with awake/onEnable of everything it creates held back until fn returns, then
    // runs them in creation order: builders set their values first, as a scene file would.
    void build(const std::function<void()>& fn);

    // --- templates ("prefabs") by resource path
    void registerTemplate(std::string path, TemplateBuilder builder);
    bool hasTemplate(std::string_view path) const;
    // Logged error and null for an unknown path.
    GameObject* instantiate(std::string_view path, Transform* parent = nullptr);

    // --- scenes
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // At the end of the frame: destroys every object that does not survive scene loads,
    // builds the scene, then fires sceneLoaded; start() follows before the next update.
    // An unknown name is a logged error and changes nothing.
    bool loadScene(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    Event<const std::string&>& sceneLoaded() { return sceneLoaded_; }
    // A scene is about to be built: the old scene's objects are gone, the new ones not made.
    Event<const std::string&>& sceneBuilding() { return sceneBuilding_; }

    // --- host messages: calls the handler registered under `method` on every component of the
    // first active object named `objectName`. Unknown object or method: a log line.
    bool sendMessage(std::string_view objectName, std::string_view method,
                     const std::string& arg = {});

    // --- routines not owned by a component (they live until they end or are stopped)
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    bool isRunning(RoutineHandle handle) const;

    // --- extensions: one T per App, made from App& on first use and destroyed with the App
    // after every component's onDestroy ran and before any object memory is freed, in
    // reverse order of creation.
    template <class T>
    T& extension();
    template <class T>
    T* findExtension() const;
    void addFrameHook(FramePhase phase, std::function<void()> hook);
    // Once per frame in the input phase (HTTP, relay polling).
    void addFramePump(std::function<void()> pump) {
        addFrameHook(FramePhase::Input, std::move(pump));
    }
    void addFixedStepSystem(FixedStepSystem& system);

    // Calls fn(component) on every enabled component of an active object, in order; safe when
    // fn destroys or adds components. An exception from fn ends that call with a log line.
    template <class F>
    void forEachEnabledComponent(GameObject& object, F&& fn);
    // Runs fn, turning an escaping exception into an error line naming `what`.
    template <class F>
    void guarded(std::string_view what, F&& fn) {
        try {
            fn();
        } catch (...) {
            reportException(what, std::current_exception());
        }
    }
    void reportException(std::string_view what, std::exception_ptr error);

    // --- per-App singletons behind Instance<T>
    Component* instanceSlot(std::size_t type) const;
    void setInstanceSlot(std::size_t type, Component* value);

    detail::Scheduler& scheduler() { return *scheduler_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct Extension {
        void* object;
        void (*destroy)(void*);
    };
    void* findExtensionSlot(std::size_t type) const;
    void storeExtension(std::size_t type, void* object, void (*destroy)(void*));

    void advanceClock(double unscaledSeconds);
    void runHooks(FramePhase phase);
    void runStarts();
    void runFixedSteps();
    template <class Fn>
    void forEachUpdating(Component::List list, Fn&& fn);
    void runDestroys();
    void runSceneLoad();
    void loadSceneNow(const std::string& name);

    void attach(GameObject& object, std::unique_ptr<Component>& component);
    void activate(Component& component);
    void deactivate(Component& component);
    void refreshActive(GameObject& object);
    void destroyNow(GameObject& object);
    void destroyNow(Component& component);
    void freeObject(GameObject& object);
    void forgetCurrent();
    void teardown();
    void release(Component& component);
    void compactComponentLists();
    std::vector<Transform*>& siblingsOf(Transform& transform);

    AppConfig config_;
    Log log_;
    Random random_;
    Time time_;
    int screenWidth_;
    int screenHeight_;
    bool quitRequested_ = false;
    bool applicationPaused_ = false;
    double lastRealSeconds_ = -1;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    // Components in creation order, one list per Component::List; null slots (released
    // components) are compacted at frame end.
    struct ComponentList {
        std::vector<Component*> items;
        bool hasGaps = false;
    };
    std::array<ComponentList, Component::kListCount> lists_;
    std::vector<Ref<Component>> pendingStarts_;
    int buildDepth_ = 0;
    std::vector<Ref<Component>> built_;
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroys_;

    std::vector<std::pair<std::string, TemplateBuilder>> templates_;
    std::vector<std::pair<std::string, SceneBuilder>> scenes_;
    std::string activeScene_;
    std::string requestedScene_;
    Event<const std::string&> sceneLoaded_;
    Event<const std::string&> sceneBuilding_;

    std::vector<std::pair<FramePhase, std::function<void()>>> hooks_;
    std::vector<FixedStepSystem*> fixedSystems_;
    std::vector<Extension> extensions_;  // indexed by type id, null where absent
    std::vector<std::size_t> extensionOrder_;
    std::vector<Ref<Component>> instances_;  // indexed by type id
    std::unique_ptr<detail::Scheduler> scheduler_;
};

// The per-App singleton pattern behind the games' `Inst` fields:
//
//   class cricket_GS : public engine::Component {
//   public:
//       static inline const engine::Instance<cricket_GS> Inst{};
//       void awake() override { Inst = this; }
//   };
//   if (cricket_GS::Inst) cricket_GS::Inst->betAmount = 10;
//
// It holds nothing itself: every access goes to App::current(), and it reads null once the
// instance is destroyed.
template <class T>
class Instance {
public:
    T* get() const {
        App* app = App::current();
        return app ? static_cast<T*>(app->instanceSlot(detail::typeId<T>())) : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const {
        T* instance = get();
        assert(instance && "Inst used while no instance exists");
        return instance;
    }
    const Instance& operator=(T* value) const {
        App* app = App::current();
        assert(app && "Inst set outside any App");
        app->setInstanceSlot(detail::typeId<T>(), value);
        return *this;
    }
};

template <class T>
T& App::extension() {
    const std::size_t type = detail::typeId<T>();
    if (void* existing = findExtensionSlot(type)) return *static_cast<T*>(existing);
    T* made = new T(*this);
    storeExtension(type, made, [](void* object) { delete static_cast<T*>(object); });
    return *made;
}

template <class T>
T* App::findExtension() const {
    return static_cast<T*>(findExtensionSlot(detail::typeId<T>()));
}

template <class F>
void App::forEachEnabledComponent(GameObject& object, F&& fn) {
    Scope scope(*this);
    const auto& list = object.components();
    const std::size_t count = list.size();  // components added by fn wait for the next call
    for (std::size_t i = 0; i < count; ++i) {
        Component& component = *list[i];
        if (!component.isActiveAndEnabled() || component.isDestroying()) continue;
        guarded("component callback", [&] { fn(component); });
    }
}

template <class T>
T* App::findComponent() const {
    for (Transform* root : roots_) {
        if (T* found = root->gameObject().getComponentInChildren<T>()) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> App::findComponents() const {
    std::vector<T*> found;
    for (Transform* root : roots_) {
        for (T* match : root->gameObject().getComponentsInChildren<T>()) found.push_back(match);
    }
    return found;
}

}  // namespace engine
