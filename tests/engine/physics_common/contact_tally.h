// Counts contact events while stepping a world: shared by the world tests of both physics modules.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/physics_common/physics_common.h"

namespace physics_test {

inline constexpr float kStep = 0.02f;  // the App's fixed step

struct Tally {
    int enters = 0;
    int exits = 0;
};

// Steps the world, counting the events of one pair and type; `each` runs after every step.
template <class World>
Tally run(World& world, int steps, engine::physics_common::ContactType type, std::uint64_t a,
          std::uint64_t b, const std::function<void(int)>& each = {}) {
    Tally tally;
    for (int i = 0; i < steps; ++i) {
        world.step(kStep);
        for (const auto& e : world.events()) {
            bool pair = (e.userA == a && e.userB == b) || (e.userA == b && e.userB == a);
            if (pair && e.type == type) (e.enter ? tally.enters : tally.exits) += 1;
        }
        if (each) each(i);
    }
    return tally;
}

}  // namespace physics_test
