// A small typed event for the app-wide notices screens exchange. Listeners hold a
// Subscription; dropping it unsubscribes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// Delivers typed notices to listeners whose lifetime is tied to a handle. Event keeps its entries
// in a shared list, and each Subscription holds a weak pointer to that list plus an id, through
// this base that hides the argument types. Dropping the handle blanks its entry, and blanked
// entries are erased once no emit is running.
class ListenerListBase {
public:
    virtual ~ListenerListBase() = default;
    virtual void remove(std::uint64_t id) = 0;
};
}  // namespace detail

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerListBase> list, std::uint64_t id)
        : list_(std::move(list)), id_(id) {}
    // The member defaults run first, so the reset() inside the assignment finds an empty list and
    // does nothing.
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset() {
        // The lock fails once the list is gone, so a Subscription may outlive its Event.
        if (auto list = list_.lock()) list->remove(id_);
        list_.reset();
        id_ = 0;
    }
    bool active() const { return !list_.expired() && id_ != 0; }

private:
    std::weak_ptr<detail::ListenerListBase> list_;
    std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener) {
        // Ids start at 1, which leaves 0 to mean no subscription.
        const std::uint64_t id = ++list_->nextId;
        list_->entries.push_back({id, std::move(listener)});
        return Subscription(list_, id);
    }

    // Listeners added while the event runs wait for the next emit; removed ones are skipped.
    void emit(Args... args) {
        auto list = list_;  // a listener may destroy the event itself
        ++list->emitting;
        // Entries are not erased while emitting is above 0, so indices hold: if A at 0 removes B
        // at 1, C is still found at 2.
        const std::size_t count = list->entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (list->entries[i].listener) list->entries[i].listener(args...);
        }
        if (--list->emitting == 0) list->compact();
    }

    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const auto& entry : list_->entries) n += entry.listener ? 1 : 0;
        return n;
    }

private:
    struct List : detail::ListenerListBase {
        struct Entry {
            std::uint64_t id;
            Listener listener;
        };
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
        // Depth of nested emits; only the outermost one compacts.
        int emitting = 0;

        void remove(std::uint64_t id) override {
            for (auto& entry : entries) {
                if (entry.id == id) entry.listener = nullptr;
            }
            if (emitting == 0) compact();
        }
        void compact() {
            std::erase_if(entries, [](const Entry& entry) { return !entry.listener; });
        }
    };
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace engine
