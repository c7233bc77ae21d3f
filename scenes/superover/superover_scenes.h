// Ovrin's scenes: the match scene "superoverGame" and the practice scene "superoverTutorial",
// with every value a level designer sets on the play screen.
//
// The play screen is a portrait stage 700 units wide (as the framework's screens), seen from
// above: the batsman's stumps at the top of the pitch, the bowler running up from below, the
// row of run tiles under the pitch and the speed indicator at the bottom. Its canvas is scaled
// so that one world unit (marker speeds, the ball's 2D body) spans `stageUnitsPerWorldUnit`
// stage units on every screen size.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "shell/behaviours/behaviours.h"

namespace engine {
class App;
}

namespace scenes {

struct OvrinField {
    float stageUnitsPerWorldUnit = 35;  // the stage is 20 world units wide

    // Marker speeds per class, world units per second. The sweep is 15.8 units each way and a
    // tile 2.6 units wide: about 250, 160 and 110 ms over a tile.
    shell::MinMax slow{10, 13};
    shell::MinMax medium{15, 19};
    shell::MinMax fast{22, 26};
    int roundStart = 3;

    // The tiles, in their order before the first shuffle; the first stays first.
    std::vector<std::string> tiles{"DOT", "1", "2", "3", "4", "6", "W"};
    float tileWidth = 88, tileHeight = 104, tileSpacing = 4;
    float rowY = -330;

    // The pitch, in stage units from the stage's centre.
    float pitchTop = 345, pitchBottom = -130, pitchWidth = 150;
    float battingCreaseY = 262, bowlingCreaseY = -88;
    float stumpsY = 292;
    // The bowler's run-up and release, the ball's hand, bat and stumps points, the batsman's
    // crease, after-shot, far-crease and near-end points.
    engine::Vec2 bowlerStart{-24, -236}, bowlerRelease{-24, -112};
    engine::Vec2 ballHand{-10, -84}, ballBat{12, 232}, ballStumps{0, 286};
    engine::Vec2 batsmanCrease{30, 250}, batsmanAfterShot{44, 232}, batsmanFarCrease{30, -96},
        batsmanNearEnd{30, 250};
    float trackerY = -468, trackerHalfWidth = 250;
    float boardY = 420;  // the over board, just below the score rows
};

// Registers "superoverGame", "superoverTutorial" and the result label template.
void registerSuperoverScenes(engine::App& app, const OvrinField& field = {});

}  // namespace scenes
