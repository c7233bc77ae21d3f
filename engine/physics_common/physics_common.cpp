/*
 * Turns each step's touching body pairs into begin and end changes, and carries contact events to
 * the components of the objects involved. TouchingPairs holds the sorted pairs of its last update
 * and compares the next list with them. ContactDeliveries works in two phases: add follows
 * userData to the objects at once and keeps Refs to them, deliver calls the components later. The
 * BodyOwners behind the events must therefore still exist when add runs, but not when deliver
 * does.
 */
#include "engine/physics_common/physics_common.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "engine/core/app.h"

namespace engine::physics_common {

std::vector<TouchingPairs::Change> TouchingPairs::update(std::span<const BodyPair> found) {
    // Compares order too: the same pairs in another order take the full path below and still yield
    // no change.
    if (lastFoundValid_ && std::ranges::equal(found, lastFound_)) return {};
    lastFound_.assign(found.begin(), found.end());
    lastFoundValid_ = true;
    order_.resize(found.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // The first place of each pair must come first: a stable order, without the buffer that
    // std::stable_sort allocates on every call.
    std::sort(order_.begin(), order_.end(), [&](std::size_t l, std::size_t r) {
        // With P < Q, a found list of P, Q, P gives the order 0, 2, 1, so P is reported with place
        // 0.
        return found[l] < found[r] || (found[l] == found[r] && l < r);
    });
    now_.clear();
    std::vector<Change> changes;
    for (std::size_t i : order_) {
        // Sorting has put equal pairs side by side, so comparing with the last one kept drops
        // every repeat.
        if (!now_.empty() && now_.back() == found[i]) continue;
        now_.push_back(found[i]);
        if (!std::binary_search(touching_.begin(), touching_.end(), found[i]))
            changes.push_back({found[i], true, i});
    }
    for (const BodyPair& pair : touching_)
        if (!std::binary_search(now_.begin(), now_.end(), pair)) changes.push_back({pair, false});
    // now_ becomes the sorted set for the next update's binary searches; the old buffer is kept
    // for reuse.
    touching_.swap(now_);
    return changes;
}

void TouchingPairs::forget(std::uint32_t index) {
    std::erase_if(touching_, [index](const BodyPair& p) { return p.a == index || p.b == index; });
    // Otherwise an identical next list would return early, and a pair just erased would never be
    // reported as entering again.
    lastFoundValid_ = false;
}

namespace {

Vec3 lift(Vec3 v) {
    return v;
}
Vec3 lift(Vec2 v) {
    return Vec3(v, 0.0f);
}

}  // namespace

template <class Vec>
struct ContactDeliveries<Vec>::Delivery {
    ContactType type;
    bool enter;
    Ref<GameObject> a;
    Ref<GameObject> b;
    Vec point;
    Vec normal;            // from b to a
    Vec relativeVelocity;  // of a against b
};

template <class Vec>
ContactDeliveries<Vec>::ContactDeliveries() = default;
template <class Vec>
ContactDeliveries<Vec>::~ContactDeliveries() = default;

template <class Vec>
void ContactDeliveries<Vec>::add(std::span<const ContactEvent<Vec>> events) {
    for (const ContactEvent<Vec>& e : events)
        pending_.push_back({e.type, e.enter, BodyOwner::objectOf(e.userA),
                            BodyOwner::objectOf(e.userB), e.point, e.normal, e.relativeVelocity});
}

template <class Vec>
void ContactDeliveries<Vec>::deliver(App& app, const ContactCallbacks& on) {
    // Handlers run from a local list, so contacts added meanwhile wait in pending_ for the next
    // delivery.
    std::vector<Delivery> deliveries = std::move(pending_);
    pending_.clear();
    // The side flips the vectors for b: a normal of (0, 1, 0) reaches a unchanged and b as (0, -1,
    // 0).
    auto tell = [&](const Delivery& d, GameObject& self, GameObject& other, float side) {
        Collision collision{&other, lift(d.point), lift(d.normal * side),
                            lift(d.relativeVelocity * side)};
        app.forEachEnabledComponent(self, [&](Component& c) {
            if (d.type == ContactType::Trigger) {
                (c.*(d.enter ? on.triggerEnter : on.triggerExit))(other);
            } else {
                (c.*(d.enter ? on.collisionEnter : on.collisionExit))(collision);
            }
        });
    };
    for (const Delivery& d : deliveries) {
        GameObject* a = d.a.get();
        GameObject* b = d.b.get();
        if (!a || !b) continue;
        tell(d, *a, *b, 1.0f);
        tell(d, *b, *a, -1.0f);
    }
}

// The template bodies and Delivery are defined only here, so another Vec needs its own
// instantiation.
template class ContactDeliveries<Vec3>;
template class ContactDeliveries<Vec2>;

void warnNoBody(const Component& part, const char* kind) {
    part.app().log().warning(std::string(kind) + " on \"" + part.gameObject().name() +
                             "\" has no body: inactive, disabled or still being built");
}

}  // namespace engine::physics_common
