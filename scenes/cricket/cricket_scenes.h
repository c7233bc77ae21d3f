// Zandor's scenes: the match scene "swipecricketGame" and the challenge scene
// "swipecricketChallenge": the shared batting field with the scoring zones, rings around the
// pitch's centre.
#pragma once

#include <vector>

#include "scenes/cricket/batting_field.h"
#include "shell/records/records.h"

namespace engine {
class App;
}

namespace scenes {

// A ring of the field between two radii around the pitch's centre.
struct ScoringZone {
    const char* tag;
    float innerRadius;
    float outerRadius;
};

struct ZandorField : BattingField {
    ZandorField() { boundaryRadius = 45.5f; }
    // The outermost zone begins at the rope, far enough that only a well-timed hit clears it.
    std::vector<ScoringZone> zones{
        {"RUN1_2", 15.0f, 42.9f}, {"RUN_3", 42.9f, 45.5f}, {"RUN_4", 45.5f, 90.0f}};
    int zoneSegments = 24;     // boxes per ring
    float zoneHeight = 60.0f;  // the zones reach above any lofted ball
};

// Thirty levels, easy to hard, mixing the three kinds of target.
std::vector<shell::Challenge> zandorChallengeLevels();

// Registers "swipecricketGame", "swipecricketChallenge" and the result label template.
void registerCricketScenes(engine::App& app, const ZandorField& field = {});

}  // namespace scenes
