// Pogwick's swing and pad rules.
#include "games/cricket/pogwick/pogwick.h"

namespace cricket {

int padValue(const std::string& tag) {
    // "BOUNCERUN" is nine characters; the value follows it.
    if (tag.find(kPadTag) == std::string::npos || tag.size() < 10) return -1;
    const char digit = tag[9];
    return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

float drawAngleOfHit(engine::Random& random) {
    const int k = random.range(0, 100);
    return static_cast<float>(k <= 19 ? random.range(50, 70) : random.range(30, 50));
}

std::string swingTrigger(bool offSide, float angleOfHit) {
    return std::string(offSide ? "offside_" : "legside_") + (angleOfHit > 35 ? "1" : "2");
}

float drawBatSpeed(float force, engine::Random& random) {
    return force + random.range(30.0f, 40.0f);
}

}  // namespace cricket
