// Scene objects: GameObject with its Transform, and the Component base class.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class App;
class Component;
class GameObject;

// What a physics module hands to onCollisionEnter/Exit. The 2D variants use x and y only.
struct Collision {
    GameObject* other = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 relativeVelocity{0};
};

// Position, rotation and scale relative to the parent, and the object's place among its
// siblings (sibling order is also the UI's drawing order: later siblings draw on top).
class Transform {
public:
    GameObject& gameObject() const { return *object_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 position) {
        localPosition_ = position;
        invalidate();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat rotation) {
        localRotation_ = rotation;
        invalidate();
    }
    Vec3 localEulerAngles() const { return toEuler(localRotation_); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(fromEuler(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 scale) {
        localScale_ = scale;
        invalidate();
    }

    Vec3 position() const;
    void setPosition(Vec3 position);
    Quat rotation() const;
    void setRotation(Quat rotation);
    Vec3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(Vec3 degrees) { setRotation(fromEuler(degrees)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    // Changes whenever the world pose may have changed: a local pose, the parent or the pose
    // of an ancestor. Never 0, so a reader can keep 0 for "not read yet". A reader that finds
    // the same number again can keep what it worked out from the pose last time.
    std::uint64_t poseVersion() const {
        world();  // only a clean pose counts its next change
        return poseVersion_;
    }

    Vec3 transformPoint(Vec3 localPoint) const;
    Vec3 inverseTransformPoint(Vec3 worldPoint) const;
    Vec3 transformDirection(Vec3 localDirection) const { return rotation() * localDirection; }

    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    // Turns about the object's own axes by Euler degrees.
    void rotate(Vec3 degrees) { setLocalRotation(localRotation_ * fromEuler(degrees)); }
    void lookAt(Vec3 worldPoint, Vec3 up = kUp);

    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, like a designer dragging an object to a new parent.
    // Reparenting under one's own descendant is refused with a log line.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& child(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name, or a path of names separated by "/".
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& ancestor) const;

    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

private:
    friend class GameObject;
    friend class App;
    explicit Transform(GameObject& object) : object_(&object) {}
    std::vector<Transform*>& siblings() const;
    // The world pose, worked out from the parent's on first use after a change of this
    // transform or of any ancestor: each step of the chain multiplies exactly as a fresh walk
    // up the parents would, so cached and fresh values are the same to the bit.
    struct World {
        glm::mat4 matrix{1};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        // glm's inverse of `matrix`, worked out on first use: children placed in world space
        // (tweens, physics) ask for their parent's every frame, and most parents stand still.
        glm::mat4 inverse{1};
        bool inverseKnown = false;
        bool hasInverse = false;
    };
    const World& world() const { return worldDirty_ ? recomputeWorld() : world_; }
    const World& recomputeWorld() const;
    // The inverse of the world matrix; null when it has none (an axis scaled to zero).
    const glm::mat4* inverseWorld() const;
    // Marks this transform and every descendant for recomputation. A dirty transform's
    // descendants are all dirty (a clean one needs a clean parent), so marking stops there.
    void invalidate();

    GameObject* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable World world_;
    mutable bool worldDirty_ = true;
    std::uint64_t poseVersion_ = 1;
};

class GameObject : public Object {
public:
    ~GameObject();

    App& app() const { return *app_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // The object (always its root: a whole tree survives or none of it) is kept when the next
    // scene loads.
    void dontDestroyOnLoad();
    bool survivesSceneLoad() const;
    // A destroy without delay was requested; the object goes at the end of the frame.
    bool isDestroying() const { return destroying_; }

    // Created in place; awake and onEnable run at once when the object is active (or when the
    // enclosing App::build ends), start before the component's first update.
    template <class T, class... Args>
    T& addComponent(Args&&... args);

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // This object first, then its descendants depth-first in sibling order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class App;
    friend class Transform;
    GameObject(App& app, std::string name);
    void attach(std::unique_ptr<Component> component);
    template <class F>
    void forEachInTree(bool includeInactive, F&& visit) const;

    App* app_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool survives_ = false;
    bool destroying_ = false;
    std::size_t slot_ = 0;  // index in the App's object table
};

class Component : public Object {
public:
    virtual ~Component();

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    App& app() const { return object_->app(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
    bool isDestroying() const { return destroying_ || object_->isDestroying(); }

    // Routines belong to their component: they stop when its object is deactivated or the
    // component is destroyed (disabling the component alone leaves them running). Starting
    // one on an inactive object is refused with a log line and an invalid handle.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();
    bool isRunning(RoutineHandle handle) const;

    // Delayed calls on scaled time, named so they can be cancelled. They go on while the object
    // is inactive and end with the component.
    void invoke(std::string name, double delay, std::function<void()> call);
    // First call after `delay`, then every `rate` seconds (rate must be positive).
    void invokeRepeating(std::string name, double delay, double rate, std::function<void()> call);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;
    bool isInvoking() const;

    // A method the host (or a test) can reach by App::sendMessage(objectName, method, arg).
    void registerMessage(std::string method, std::function<void(const std::string&)> handler);
    bool hasMessage(std::string_view method) const;

    // Subscribes now and unsubscribes at the next onDisable; call it from onEnable.
    template <class... Args, class F>
    void subscribeWhileEnabled(Event<Args...>& event, F&& listener) {
        enabledSubscriptions_.push_back(event.subscribe(std::forward<F>(listener)));
    }

    // Contact callbacks, called by the physics modules on every enabled component of the
    // objects involved, after each fixed step.
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(GameObject&) {}
    virtual void onTriggerExit(GameObject&) {}
    virtual void onCollisionEnter2D(const Collision&) {}
    virtual void onCollisionExit2D(const Collision&) {}
    virtual void onTriggerEnter2D(GameObject&) {}
    virtual void onTriggerExit2D(GameObject&) {}

protected:
    Component();

    // Lifecycle, in this order: awake (once, when the object is first active), onEnable,
    // start (once, before the first fixedUpdate or update), then every frame fixedUpdate
    // (per fixed step), update, lateUpdate; onDisable when disabled or deactivated;
    // onDestroy last (only for components that had their awake).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The app went to the background (true) or came back (false).
    virtual void onApplicationPause(bool) {}
    virtual void onApplicationQuit() {}

private:
    friend class App;
    friend class GameObject;
    friend class detail::Scheduler;

    // The App's lists of components: every component is on kEvery, and on the list of each
    // per-frame call its type overrides. A scene holds hundreds of components and most leave
    // these calls to Component, so the frame loop walks only those that do not. Where the
    // override cannot be seen from here (declared private or protected), the call is kept.
    enum List : std::uint8_t { kEvery, kFixedUpdate, kUpdate, kLateUpdate, kListCount };
    using Call = void (Component::*)();
    template <class T>
    static constexpr std::uint8_t listsOf = (1 << kEvery) |
                                            (requires {
                                                { &T::fixedUpdate } -> std::same_as<Call>;
                                            }
                                                 ? 0
                                                 : 1 << kFixedUpdate) |
                                            (requires {
                                                { &T::update } -> std::same_as<Call>;
                                            }
                                                 ? 0
                                                 : 1 << kUpdate) |
                                            (requires {
                                                { &T::lateUpdate } -> std::same_as<Call>;
                                            }
                                                 ? 0
                                                 : 1 << kLateUpdate);
    bool isOn(List list) const { return lists_ & (1 << list); }

    GameObject* object_;
    std::vector<RoutineHandle> routines_;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messages_;
    std::vector<Subscription> enabledSubscriptions_;
    std::array<std::size_t, kListCount> slots_{};  // index in each App list it is on
    std::uint8_t lists_ = (1 << kListCount) - 1;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool awakeDeferred_ = false;  // created inside App::build: awake waits for its end
    bool destroying_ = false;
};

namespace detail {
// Lets Component's constructor find its object before the derived constructor runs.
GameObject*& constructingObject();
}  // namespace detail

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
    GameObject* previous = std::exchange(detail::constructingObject(), this);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    detail::constructingObject() = previous;
    component->lists_ = Component::listsOf<T>;
    T& result = *component;
    attach(std::move(component));
    return result;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& component : components_) {
        if (auto* match = dynamic_cast<T*>(component.get())) return match;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_) {
        if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
    }
    return found;
}

template <class F>
void GameObject::forEachInTree(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return;
    visit(*this);
    for (Transform* child : transform_.children()) {
        child->gameObject().forEachInTree(includeInactive, visit);
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    forEachInTree(includeInactive, [&](const GameObject& object) {
        if (!found) found = object.getComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    forEachInTree(includeInactive, [&](const GameObject& object) {
        for (T* match : object.getComponents<T>()) found.push_back(match);
    });
    return found;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* at = &transform_; at; at = at->parent()) {
        if (T* match = at->gameObject().getComponent<T>()) return match;
    }
    return nullptr;
}

}  // namespace engine
