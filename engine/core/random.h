// Seeded random source, one per App, so a run replays exactly from its seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void reseed(std::uint64_t seed) { engine_.seed(seed); }

    // The whole state as text, and back: a replay starts exactly where a run was. False (and
    // nothing changed) for text that is not such a state.
    std::string state() const;
    bool restore(const std::string& state);

    // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Real number in [minInclusive, maxInclusive], both ends reachable.
    float range(float minInclusive, float maxInclusive);
    // Real number in [0, 1], both ends reachable.
    double value();

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
