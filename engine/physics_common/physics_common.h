// What the 3D (Bullet) and 2D (Box2D) physics share: on the world side body ids (slots of the
// core's SlotTable) and the step-to-step comparison of touching pairs; on the object side the
// bodies of scene objects and the contact callbacks delivered after each step. It names engine
// objects without including them, so the worlds' headers stay free of the App.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/slot_table.h"

namespace engine {
class App;
class Component;
class GameObject;
struct Collision;
}  // namespace engine

namespace engine::physics_common {

// --- world side

// Collision: solid shapes of both bodies touch. Trigger: a trigger shape of one body overlaps a
// solid shape of the other (two triggers never report each other).
enum class ContactType { Collision, Trigger };

template <class Vec>
struct ContactEvent {
    ContactType type = ContactType::Collision;
    bool enter = true;  // false: exit
    std::uint64_t userA = 0;
    std::uint64_t userB = 0;
    // Enter events of collisions only: a contact point, the world normal pointing from B to A,
    // and the velocity of A relative to B as the step began (before the bounce).
    Vec point{0.0f};
    Vec normal{0.0f};
    Vec relativeVelocity{0.0f};
};

// Two bodies by slot index, the lower first, so that either order names one pair.
struct BodyPair {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    ContactType type = ContactType::Collision;

    static BodyPair of(std::uint32_t x, std::uint32_t y, ContactType type) {
        return x < y ? BodyPair{x, y, type} : BodyPair{y, x, type};
    }
    auto operator<=>(const BodyPair&) const = default;
};

// The pairs that touch, compared step by step. Engines report contacts per shape pair and
// let them flicker or restart outside the step; a pair that touches at the end of two steps
// in a row touches all along.
class TouchingPairs {
public:
    struct Change {
        BodyPair pair;
        bool enter = true;      // false: exit
        std::size_t found = 0;  // enters: where the pair first stands in update's `found`
    };

    // Takes the pairs touching now (a pair may stand several times, once per contact) and
    // returns the pairs that began, then those that ended, each in pair order.
    std::vector<Change> update(std::span<const BodyPair> found);
    // The body's pairs end without an exit: no exit names a destroyed body.
    void forget(std::uint32_t index);

private:
    std::vector<BodyPair> touching_;  // sorted, as of the last update
    // The last update's pairs as found: most steps find the same in the same order, and then
    // nothing began or ended. Not valid once a body was forgotten.
    std::vector<BodyPair> lastFound_;
    bool lastFoundValid_ = false;
    // Kept from step to step, so that a step allocates nothing.
    std::vector<std::size_t> order_;
    std::vector<BodyPair> now_;
};

// --- object side

// The part of a physics system's entry for one object that the world sees: every body's
// userData points at its owner, so contacts and queries lead back to objects.
struct BodyOwner {
    GameObject* object = nullptr;
    int parts = 0;  // the object's enabled parts (rigid body, colliders) that joined

    std::uint64_t userData() const { return reinterpret_cast<std::uintptr_t>(this); }
    static GameObject& objectOf(std::uint64_t userData) {
        return *reinterpret_cast<const BodyOwner*>(static_cast<std::uintptr_t>(userData))->object;
    }
};

// One Entry (derived from BodyOwner) per object with a body: made when the object's first part
// joins, dropped when its last part leaves. Entries stay in joining order, which is the order
// bodies are brought up to date in.
template <class Entry>
class ObjectBodies {
public:
    Entry* find(const GameObject& object) const {
        auto found = byObject_.find(&object);
        return found == byObject_.end() ? nullptr : found->second;
    }

    // Counts one more part of `object`; true with the entry made for its first part, which
    // the caller gives a body.
    std::pair<Entry&, bool> join(GameObject& object) {
        if (Entry* known = find(object)) {
            known->parts += 1;
            return {*known, false};
        }
        Entry& entry = *entries_.emplace_back(std::make_unique<Entry>());
        entry.object = &object;
        entry.parts = 1;
        byObject_[&object] = &entry;
        return {entry, true};
    }

    // Counts one part fewer; hands back the entry, taken out, when that was the last part.
    std::unique_ptr<Entry> leave(const GameObject& object) {
        auto found = byObject_.find(&object);
        if (found == byObject_.end() || --found->second->parts > 0) return nullptr;
        Entry* entry = found->second;
        byObject_.erase(found);
        std::unique_ptr<Entry> gone;
        for (auto& held : entries_)
            if (held.get() == entry) gone = std::move(held);
        std::erase(entries_, nullptr);  // the place it left
        return gone;
    }

    template <class F>
    void forEach(F&& fn) const {
        for (const auto& entry : entries_) fn(*entry);
    }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const GameObject*, Entry*> byObject_;
};

// The component callbacks of one kind of physics (3D or 2D).
struct ContactCallbacks {
    void (Component::*collisionEnter)(const Collision&);
    void (Component::*collisionExit)(const Collision&);
    void (Component::*triggerEnter)(GameObject&);
    void (Component::*triggerExit)(GameObject&);
};

// Contacts of the steps since the last delivery, kept apart from the world so that handlers
// may change bodies, kinds and objects freely. Vec: glm::vec3 or glm::vec2 (lifted to z = 0),
// the two made in physics_common.cpp.
template <class Vec>
class ContactDeliveries {
public:
    ContactDeliveries();
    ~ContactDeliveries();
    ContactDeliveries(const ContactDeliveries&) = delete;
    ContactDeliveries& operator=(const ContactDeliveries&) = delete;

    // Events of a world whose bodies' userData are BodyOwners.
    void add(std::span<const ContactEvent<Vec>> events);
    // Every enabled component of both objects hears of each contact, with the other object and
    // the contact seen from its side. A contact whose object is gone is dropped.
    void deliver(App& app, const ContactCallbacks& callbacks);

private:
    struct Delivery;
    std::vector<Delivery> pending_;
};

// The warning of a rigid body's call made while it has no body; `kind` names the component.
void warnNoBody(const Component& part, const char* kind);

}  // namespace engine::physics_common
