// Pogwick's scenes: the match scene "pogwickGame" and the challenge scene "pogwickChallenge":
// the shared batting field with scoring pads, each printed with its value, a boundary trigger
// along the rope, the ball's glow and the batter with his four swings.
#pragma once

#include <vector>

#include "scenes/cricket/batting_field.h"
#include "shell/records/records.h"

namespace engine {
class App;
}

namespace scenes {

// A flat pad on the grass: the runs it adds, where its centre lies and its size in metres.
struct ScoringPad {
    int value = 1;
    FielderSpot at;
    float width = 4;  // across the line from the pitch's centre
    float depth = 4;  // along it
};

struct PogwickField : BattingField {
    PogwickField();

    // Pads in two arcs in front of the batter: the near arc pays little, the far one more, so
    // that a ball can bounce from a 2 to a 4 and on over the rope.
    std::vector<ScoringPad> pads;
    float padHeight = 0.06f;
    float padBounciness = 0.3f;
    int boundarySegments = 48;
    float boundaryHeight = 40;  // the trigger reaches above any lofted ball
    float glowSize = 0.5f;      // metres across
    // The single shot record's pitching box (x beyond -0.5 makes a leg-side marker).
    cricket::shotUtility pitchingBox;
};

// Twenty-four levels, easy to hard, over the three kinds of target, against run sums.
std::vector<shell::Challenge> pogwickChallengeLevels();

// Registers "pogwickGame", "pogwickChallenge" and the result label template.
void registerPogwickScenes(engine::App& app, const PogwickField& field = {});

}  // namespace scenes
