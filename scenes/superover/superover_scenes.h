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

    // Marker speeds per class, world units per second. Fast enough that even a careful tap
    // lands on the six only now and then: the sweep is about 18 units each way, the six's
    // stretch about 1.5 units, so about 43, 26 and 21 ms over it.
    shell::MinMax slow{31, 40};
    shell::MinMax medium{54, 68};
    shell::MinMax fast{68, 80};
    int roundStart = 3;

    // A run tile: its outcome and its width in stage units. The marker picks the nearest tile,
    // so each tile owns the stretch halfway to its neighbours: narrow big hits, wide dots and
    // wickets, so that a tap at random scores well below the bot.
    struct RunTile {
        std::string outcome;
        float width = 88;
    };
    // The tiles, in their order before the first shuffle; the first stays first.
    std::vector<RunTile> tiles{{"DOT", 95}, {"1", 70}, {"2", 65}, {"3", 60},
                               {"4", 45},   {"6", 30}, {"W", 65}, {"W", 65}};
    float tileHeight = 104, tileSpacing = 4;
    // The sweep starts this far before the row, over the dot ball that always stays first: a
    // tap that is no aim at all lands there.
    float sweepLeadIn = 150;
    float rowY = -360;
    float markerLift = 92;  // the bat hovers over the row, its toe on the tiles' top edge

    // The pitch, in stage units from the stage's centre.
    float pitchTop = 345, pitchBottom = -90, pitchWidth = 150;
    float battingCreaseY = 262, bowlingCreaseY = -50;
    float stumpsY = 292;
    float labelsY = 150;  // result and countdown labels, over the pitch
    float readyY = 40;    // the ready overlay, below the batsman
    float hintY = -520;   // the practice hint, under the row and pointing up at it
    // The bowler's run-up and release, the ball's hand, bat and stumps points, the batsman's
    // crease, after-shot, far-crease and near-end points.
    engine::Vec2 bowlerStart{-24, -190}, bowlerRelease{-24, -72};
    engine::Vec2 ballHand{-10, -46}, ballBat{12, 232}, ballStumps{0, 286};
    engine::Vec2 batsmanCrease{48, 246}, batsmanAfterShot{60, 228}, batsmanFarCrease{48, -60},
        batsmanNearEnd{48, 246};
    float trackerY = -486, trackerHalfWidth = 230;
    float boardY = 420;  // the over board, just below the score rows
};

// Registers "superoverGame", "superoverTutorial" and the result label template.
void registerSuperoverScenes(engine::App& app, const OvrinField& field = {});

}  // namespace scenes
