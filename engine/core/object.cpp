/*
 * Keeps the scene tree's poses and parent links, and passes component work on to the App. Local
 * poses are the stored truth; a world pose is cached, marked dirty down the tree on a change and
 * rebuilt from the parent on the next read. Root objects have no parent, so their sibling list
 * belongs to the App. Changes of parent or of the active flag end in App::refreshActive, while
 * routines and delayed calls go to the App's scheduler.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/app.h"
#include "engine/core/scheduler.h"

namespace engine {

namespace detail {
const LifeToken& lifeOf(const Transform& transform) {
    return transform.gameObject().lifeToken();
}

// One slot per thread. addComponent points it at the owner during construction and then restores
// the previous value, so a component constructor that adds further components still nests
// correctly.
GameObject*& constructingObject() {
    thread_local GameObject* object = nullptr;
    return object;
}
}  // namespace detail

namespace {

// Scale applies first, then rotation, then translation: unrotated, with scale 2 and position x =
// 5, the local point x = 1 lands at x = 7.
glm::mat4 localMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1), t.localScale());
}

bool invertible(const glm::mat4& m) {
    // The determinant is the volume factor: a uniform scale of 0.001 gives about 1e-9 and passes,
    // 0.00001 gives about 1e-15 and counts as having no inverse.
    return std::abs(glm::determinant(m)) > 1e-12f;
}

}  // namespace

// --- Transform

const Transform::World& Transform::recomputeWorld() const {
    if (parent_) {
        // Recurses up to the nearest clean ancestor, so the parent is clean before this transform
        // is, as invalidate relies on. The new World also starts with inverseKnown false, which
        // drops the inverse of the old matrix.
        const World& above = parent_->world();
        world_ = {above.matrix * localMatrix(*this), above.rotation * localRotation_,
                  above.scale * localScale_};
    } else {
        world_ = {localMatrix(*this), localRotation_, localScale_};
    }
    worldDirty_ = false;
    return world_;
}

const glm::mat4* Transform::inverseWorld() const {
    world();
    World& w = world_;  // the cache, kept with the clean matrix it inverts
    if (!w.inverseKnown) {
        w.hasInverse = invertible(w.matrix);
        if (w.hasInverse) w.inverse = glm::inverse(w.matrix);
        w.inverseKnown = true;
    }
    return w.hasInverse ? &w.inverse : nullptr;
}

void Transform::invalidate() {
    if (worldDirty_) return;
    worldDirty_ = true;
    ++poseVersion_;
    for (Transform* child : children_) child->invalidate();
}

Vec3 Transform::position() const {
    // Uses the parent's matrix alone, so reading a position leaves this transform's own cache
    // untouched.
    return parent_ ? Vec3(parent_->world().matrix * glm::vec4(localPosition_, 1)) : localPosition_;
}

void Transform::setPosition(Vec3 position) {
    if (!parent_) {
        setLocalPosition(position);
        return;
    }
    // Under a parent scaled to zero every world point is the parent's: keep the local one.
    if (const glm::mat4* toParent = parent_->inverseWorld())
        setLocalPosition(Vec3(*toParent * glm::vec4(position, 1)));
}

Quat Transform::rotation() const {
    return parent_ ? parent_->world().rotation * localRotation_ : localRotation_;
}

void Transform::setRotation(Quat rotation) {
    // World rotation is parent times local, so the parent's inverse goes on the left: under a
    // parent yawed 90 degrees, a world yaw of 120 is stored as 30.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
}

Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->world().scale * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(Vec3 localPoint) const {
    return Vec3(world().matrix * glm::vec4(localPoint, 1));
}

Vec3 Transform::inverseTransformPoint(Vec3 worldPoint) const {
    const glm::mat4* toLocal = inverseWorld();
    return toLocal ? Vec3(*toLocal * glm::vec4(worldPoint, 1)) : Vec3(0);
}

void Transform::lookAt(Vec3 worldPoint, Vec3 up) {
    const Vec3 direction = worldPoint - position();
    if (glm::length(direction) > 1e-6f) setRotation(lookRotation(direction, up));
}

// The walk starts at this transform itself, so it counts as its own child; setParent relies on
// that to refuse an object as its own parent.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* at = this; at; at = at->parent_) {
        if (at == &ancestor) return true;
    }
    return false;
}

Transform& Transform::root() {
    Transform* at = this;
    while (at->parent_) at = at->parent_;
    return *at;
}

std::vector<Transform*>& Transform::siblings() const {
    return parent_ ? parent_->children_ : object_->app().roots_;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) {
        object_->app().log().error("setParent: \"" + object_->name() +
                                   "\" cannot become a child of its own descendant");
        return;
    }
    // Read the world pose while parent_ is still the old one, since all three values are worked
    // out through it.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossyScale();

    // siblings() picks its list by parent_, so the removal has to come before the assignment and
    // the insertion after it.
    std::erase(siblings(), this);
    parent_ = parent;
    siblings().push_back(this);
    invalidate();

    if (worldPositionStays) {
        setPosition(worldPosition);
        setRotation(worldRotation);
        if (parent_) {
            const Vec3 parentScale = parent_->lossyScale();
            for (int axis = 0; axis < 3; ++axis) {
                // A world scale of 6 under a parent scale of 2 becomes a local 3. An axis on which
                // the parent is zero keeps its local scale, avoiding a division by zero.
                if (parentScale[axis] != 0)
                    localScale_[axis] = worldScale[axis] / parentScale[axis];
            }
        } else {
            localScale_ = worldScale;
        }
        // localScale_ was written directly, without the setter, so the cached pose has to be
        // marked here.
        invalidate();
    }
    object_->app().refreshActive(*object_);
}

Transform* Transform::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->object_->name() != head) continue;
        if (slash == std::string_view::npos) return child;
        // A failed search below one match goes on to the next sibling of the same name: "Arm/Hand"
        // is found under the second "Arm" if the first has no "Hand".
        if (Transform* found = child->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    const auto& list = siblings();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::setSiblingIndex(int index) {
    auto& list = siblings();
    std::erase(list, this);
    // The index counts positions after the removal: in A, B, C, moving A to 1 gives B, A, C.
    // Values out of range go to the nearest end, which setAsLastSibling uses.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Transform::setAsLastSibling() {
    setSiblingIndex(static_cast<int>(siblings().size()));
}

// --- GameObject

GameObject::GameObject(App& app, std::string name)
    : app_(&app), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    app_->refreshActive(*this);
}

void GameObject::dontDestroyOnLoad() {
    transform_.root().gameObject().survives_ = true;
}

bool GameObject::survivesSceneLoad() const {
    // Reads the mark at the current root, where dontDestroyOnLoad sets it, so an object moved to
    // another tree follows that tree's root.
    const Transform* at = &transform_;
    while (at->parent()) at = at->parent();
    return at->gameObject().survives_;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    components_.push_back(std::move(component));
    app_->attach(*this, components_.back());
}

// --- Component

Component::Component() : object_(detail::constructingObject()) {
    assert(object_ && "components are made with GameObject::addComponent");
}

Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes; no callback runs.
    if (!object_->activeInHierarchy()) return;
    App& owner = app();
    App::Scope scope(owner);
    if (enabled) {
        owner.activate(*this);
    } else if (awoken_) {
        // A component that never had its awake gets no onDisable. Subscriptions are dropped after
        // the callback, so they are still in place while it runs.
        owner.guarded("onDisable", [&] { onDisable(); });
        enabledSubscriptions_.clear();
    }
}

RoutineHandle Component::startRoutine(Routine routine) {
    if (!object_->activeInHierarchy() || isDestroying()) {
        app().log().warning("startRoutine: \"" + object_->name() +
                            "\" is inactive or being destroyed; the routine does not run");
        return {};
    }
    return app().scheduler().start(std::move(routine), this);
}

void Component::stopRoutine(RoutineHandle handle) {
    app().scheduler().stop(handle);
}

void Component::stopAllRoutines() {
    // The handles are moved out first, so the loop walks a local list that changes to routines_
    // cannot disturb.
    auto handles = std::move(routines_);
    routines_.clear();
    for (RoutineHandle handle : handles) app().scheduler().stop(handle);
}

bool Component::isRunning(RoutineHandle handle) const {
    return app().scheduler().isRunning(handle);
}

void Component::invoke(std::string name, double delay, std::function<void()> call) {
    // A rate of 0 asks the scheduler for a single call.
    app().scheduler().invoke(*this, std::move(name), delay, 0, std::move(call));
}

void Component::invokeRepeating(std::string name, double delay, double rate,
                                std::function<void()> call) {
    // Zero would mean a single call, as invoke passes it. Written as a negation, the test also
    // turns away NaN.
    if (!(rate > 0)) {
        app().log().error("invokeRepeating \"" + name + "\": the rate must be positive");
        return;
    }
    app().scheduler().invoke(*this, std::move(name), delay, rate, std::move(call));
}

void Component::cancelInvoke(std::string_view name) {
    // An empty name is what the overload without arguments passes to cover every call, so here it
    // is ignored rather than cancelling them all. isInvoking keeps the same rule.
    if (!name.empty()) app().scheduler().cancelInvoke(*this, name);
}

void Component::cancelInvoke() {
    app().scheduler().cancelInvoke(*this, {});
}

bool Component::isInvoking(std::string_view name) const {
    return !name.empty() && app().scheduler().isInvoking(*this, name);
}

bool Component::isInvoking() const {
    return app().scheduler().isInvoking(*this, {});
}

void Component::registerMessage(std::string method,
                                std::function<void(const std::string&)> handler) {
    // Each name has one handler: registering it again replaces the earlier one in place.
    for (auto& [name, existing] : messages_) {
        if (name == method) {
            existing = std::move(handler);
            return;
        }
    }
    messages_.emplace_back(std::move(method), std::move(handler));
}

bool Component::hasMessage(std::string_view method) const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const auto& entry) { return entry.first == method; });
}

}  // namespace engine
