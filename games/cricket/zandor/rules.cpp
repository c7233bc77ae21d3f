// The swipe-to-shot table, the named shots' timing table and the batter's swing.
#include "games/cricket/zandor/zandor.h"

namespace cricket {
namespace {

struct BandRow {
    float runWaitTime;
    float offsetMin, offsetMax;  // added to the force to give the bat speed
    float angleMin, angleMax;
};

// Forces of 8 or more draw k (whole 0..9) first: k <= 4 plays the lower row.
constexpr BandRow kDrive{2.3f, -6, -2, 15, 25};
constexpr BandRow kLoft{3.5f, -3, 3, 25, 35};
constexpr BandRow kHardDrive{2.5f, -6, -2, 15, 30};
constexpr BandRow kHardLoft{4.0f, -3, 5, 35, 45};

SwingBand play(const BandRow& row, float force, engine::Random& random) {
    const float offset = random.range(row.offsetMin, row.offsetMax);
    const float angle = random.range(row.angleMin, row.angleMax);
    return {row.runWaitTime, force + offset, angle};
}

}  // namespace

SwingBand drawSwingBand(float force, engine::Random& random) {
    if (force < 4) return {2.5f, force, random.range(1.0f, 10.0f)};
    if (force < 8) return play({3.0f, -5, 2, 8, 15}, force, random);
    const bool lofted = random.range(0, 10) >= 5;
    if (force < 14) return play(lofted ? kLoft : kDrive, force, random);
    return play(lofted ? kHardLoft : kHardDrive, force, random);
}

NamedShot chooseNamedShot(float z, engine::Random& random) {
    struct Row {
        int hitMin, hitMax, batMin, batMax;
    };
    const ShotTiming timing = shotTimingAt(z);
    Row row{10, 29, 5, 14};
    if (timing == ShotTiming::Early) {
        row = {40, 59, 10, 14};
    } else if (timing == ShotTiming::Good) {
        row = {20, 39, 15, 24};
    } else if (timing == ShotTiming::Best) {
        row = {10, 29, 25, 34};
    }
    NamedShot shot;
    shot.hitAngle = random.range(row.hitMin, row.hitMax + 1);
    shot.batAngle = random.range(row.batMin, row.batMax + 1);
    shot.shotTiming = timingFactor<cricket_GS>(timing);
    return shot;
}

std::string batterSwing(bool offSide, float force) {
    return std::string(offSide ? "offside_" : "legside_") + (force >= 8 ? "1" : "2");
}

}  // namespace cricket
