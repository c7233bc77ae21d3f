// Generation-checked ids over a table of owned values: what the routine scheduler and both
// physics worlds hand out instead of pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// Stays valid until its slot is freed; an id of a freed slot is refused, never reused. `Owner`
// only keeps the ids of different tables apart.
template <class Owner>
struct SlotId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: nothing

    explicit operator bool() const { return generation != 0; }
    bool operator==(const SlotId&) const = default;
};

// Owns its Ts, each at a fixed address, behind generation-checked ids. Freed slots are taken
// again (the last freed first) with a new generation.
template <class T, class Owner>
class SlotTable {
public:
    using Id = SlotId<Owner>;

    // A value-initialised T in a free slot.
    Id add() {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.generation = nextGeneration(slot.generation);
        slot.value = std::make_unique<T>();
        live_ += 1;
        return {index, slot.generation};
    }

    // Ignores unknown and stale ids.
    void remove(Id id) {
        if (!find(id)) return;
        Slot& slot = slots_[id.index];
        slot.value.reset();
        slot.generation = nextGeneration(slot.generation);
        free_.push_back(id.index);
        live_ -= 1;
    }

    // Null for unknown and stale ids.
    T* find(Id id) const {
        if (!id || id.index >= slots_.size() || slots_[id.index].generation != id.generation)
            return nullptr;
        return slots_[id.index].value.get();
    }

    // The T in a live slot, by index (what the engines hand back in their contacts).
    T& operator[](std::uint32_t index) const { return *slots_[index].value; }

    std::size_t size() const { return live_; }
    // Bounds every index: for arrays kept by slot.
    std::size_t slotCount() const { return slots_.size(); }

    // fn(index, T&) for every live slot, in index order.
    template <class F>
    void forEach(F&& fn) const {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) fn(static_cast<std::uint32_t>(i), *slots_[i].value);
    }

private:
    // Skips 0, which names nothing, when a much reused slot wraps around.
    static std::uint32_t nextGeneration(std::uint32_t generation) {
        return generation == UINT32_MAX ? 1 : generation + 1;
    }
    struct Slot {
        std::uint32_t generation = 0;
        std::unique_ptr<T> value;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace engine
