/*
 * Turns the raw 64-bit output of one Mersenne Twister into whole numbers, reals and a saved text
 * state. Each draw advances the shared engine_, so the number and order of calls decide what later
 * calls return; an empty integer range draws nothing.
 */
#include "engine/core/random.h"

#include <limits>
#include <sstream>

namespace engine {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Rejection keeps every value equally likely whatever the span.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // The largest multiple of span that fits. For span 6 the maximum leaves remainder 3, so the
    // top four raw values are redrawn.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t draw = engine_();
    while (draw >= limit) draw = engine_();
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

float Random::range(float minInclusive, float maxInclusive) {
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * value());
}

double Random::value() {
    // 53 random bits over 2^53 - 1 so that both 0 and 1 can come out.
    constexpr double kTop = static_cast<double>((std::uint64_t{1} << 53) - 1);
    return static_cast<double>(engine_() >> 11) / kTop;
}

std::string Random::state() const {
    std::ostringstream out;
    out << engine_;
    return out.str();
}

bool Random::restore(const std::string& state) {
    std::istringstream in(state);
    // Parsed into a separate engine so that a failed read leaves engine_ as it was.
    std::mt19937_64 read;
    in >> read;
    if (in.fail()) return false;
    engine_ = read;
    return true;
}

}  // namespace engine
