// Weak references to scene objects and components: they test false once the object is gone.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <memory>

namespace engine {

class Transform;

namespace detail {
struct Life {
    bool alive = true;
};
using LifeToken = std::shared_ptr<const Life>;
}  // namespace detail

// Base of everything a Ref can point at: objects and components. Its life token turns false
// when the engine destroys it (at the end of the frame of the destroy request), just before
// its memory goes.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    const detail::LifeToken& lifeToken() const { return life_; }

protected:
    Object() : life_(std::make_shared<detail::Life>()) {}
    ~Object() = default;
    void markDead() { std::const_pointer_cast<detail::Life>(life_)->alive = false; }

private:
    detail::LifeToken life_;
};

namespace detail {
inline const LifeToken& lifeOf(const Object& object) {
    return object.lifeToken();
}
// A transform lives exactly as long as its object.
const LifeToken& lifeOf(const Transform& transform);
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target) {
        if (target) life_ = detail::lifeOf(*target);
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    // Null once the target has been destroyed.
    T* get() const { return life_ && life_->alive ? target_ : nullptr; }
    T* operator->() const {
        T* target = get();
        assert(target && "Ref used after its object was destroyed");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Ref;
    T* target_ = nullptr;
    detail::LifeToken life_;
};

}  // namespace engine
