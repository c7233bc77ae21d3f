// The rules of one ball: durations, result codes, the nearest tile and the shot directions.
#include <glm/geometric.hpp>

#include "games/superover/superover.h"

namespace superover {

// The base time that BowlerRun() scales its run-up, flight and fielding by; a faster class
// shortens them all.
double bowlingDuration(BallSpeed speed) {
    switch (speed) {
        case BallSpeed::SLOW:
            return 1.0;
        case BallSpeed::MEDIUM:
            return 0.8;
        case BallSpeed::FAST:
            return 0.6;
    }
    return 1.0;
}

// "DOT" and "W" are handled first because hitRuns() would turn either into 6.
int resultCode(const std::string& outcome) {
    if (outcome == "DOT") return 0;
    if (outcome == "W") return kWicket;
    return hitRuns(outcome);
}

// Turns the digit character into its number, "3" into 3. Any text other than "1" to "4" counts as
// 6, so callers must rule out non-scoring outcomes themselves.
int hitRuns(const std::string& outcome) {
    for (const char* runs : {"1", "2", "3", "4"}) {
        if (outcome == runs) return runs[0] - '0';
    }
    return 6;
}

// Returns -1 for an empty list. On equal distances the later tile wins, because the comparison
// includes equality: a marker exactly midway between tiles 2 and 3 selects 3.
int closestTile(std::span<const Vec3> tiles, Vec3 marker) {
    int best = -1;
    float bestDistance = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const float distance = glm::distance(tiles[i], marker);
        if (best < 0 || distance <= bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

// Sixes and fours: draws i and j, then x to the left for i below 6 (else to the right), then y
// from `usual` for j below 6, else from `rare`.
Vec2 boundaryDirection(engine::Random& random, shell::MinMax usual, shell::MinMax rare) {
    // Ten equally likely values split at 6 give a 60 to 40 choice, made separately for the side
    // and for the height.
    const int i = random.range(0, 10);
    const int j = random.range(0, 10);
    const float x = i < 6 ? random.range(-1.0f, -0.8f) : random.range(0.8f, 1.0f);
    const shell::MinMax& y = j < 6 ? usual : rare;
    return {x, random.range(y.Min, y.Max)};
}

}  // namespace

Vec2 get6ShotDirection(engine::Random& random) {
    return boundaryDirection(random, {-0.2f, 0.8f}, {-0.8f, -0.6f});
}

Vec2 get4ShotDirection(engine::Random& random) {
    return boundaryDirection(random, {-0.8f, 0.5f}, {-1.0f, -0.8f});
}

// Direction times strength, both random within limits set by the outcome. Sixes are the strongest,
// with factors of 65 to 69.
Vec2 shotVelocity(const std::string& outcome, engine::Random& random) {
    // Drawn even for sixes and fours, which do not use it; moving it would shift the later draws
    // of a seeded generator.
    const auto a = static_cast<float>(random.range(25, 30));
    if (outcome == "6") {
        const auto m = static_cast<float>(random.range(65, 70));
        return get6ShotDirection(random) * m;
    }
    if (outcome == "4") {
        const auto m = static_cast<float>(random.range(30, 35));
        return get4ShotDirection(random) * m;
    }
    const bool placed = outcome == "2" || outcome == "3";
    const float x = placed ? random.range(0.7f, 1.0f) : random.range(0.1f, 1.0f);
    const int k = random.range(0, 10);
    const float y = placed ? random.range(-1.0f, -0.7f) : random.range(-1.0f, 0.3f);
    // x is drawn positive and gets its side here, left in six cases of ten. With x 0.8, k 3, y
    // -0.9 and a 25 the velocity is (-20, -22.5).
    return Vec2(x * (k <= 5 ? -1.0f : 1.0f), y) * a;
}

}  // namespace superover
