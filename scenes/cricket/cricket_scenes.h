// Zandor's scenes: the match scene "swipecricketGame" and the challenge scene
// "swipecricketChallenge", with every value a level designer sets on the field.
//
// The field, in metres: the batter's stumps stand at z = 17, the bowler's at z = -3.12 (a
// 20.12 m pitch), the ball travels towards +z and the batting camera looks back down the pitch
// from behind the batter. The scoring zones are rings around the pitch's centre.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "games/cricket/batting/batting.h"
#include "shell/records/records.h"

namespace engine {
class App;
}

namespace scenes {

// A shot family's pitching box (x and z drawn, y from the lower corner).
inline cricket::shotUtility pitchingBox(std::string name, engine::Vec3 min, engine::Vec3 max) {
    cricket::shotUtility box;
    box._shotName = std::move(name);
    box._minRange = min;
    box._maxRange = max;
    return box;
}

// A fielder's place: metres from the pitch's centre and degrees from straight down the ground
// behind the bowler (positive towards +x, negative towards -x).
struct FielderSpot {
    float radius = 0;
    float bearing = 0;
};

// A ring of the field between two radii around the pitch's centre.
struct ScoringZone {
    const char* tag;
    float innerRadius;
    float outerRadius;
};

struct ZandorField {
    // --- pitch
    float batterStumpsZ = 17.0f;
    float bowlerStumpsZ = -3.12f;
    float stumpHeight = 0.71f;
    float stumpGap = 0.114f;  // between stump centres
    float stumpThickness = 0.036f;
    float pitchWidth = 3.05f;
    float fieldCentreZ = 6.94f;  // the middle of the pitch

    // --- the delivery
    engine::Vec3 releasePoint{0.3f, 2.1f, -1.8f};
    float swingStartZ = 11.0f;  // reachMinLimit
    float hitLineZ = 15.6f;     // reachMaxLimit, in front of the batter's stumps
    float ballSpeed = 24.0f;    // m/s
    float bounceScalar = 0.06f;
    float ballRadius = 0.08f;  // before the ball's scale of 1.3
    float ballDrag = 0.2f;     // fraction of speed lost per second, rolling and flying
    float ballBounciness = 0.35f;
    // Where deliveries pitch: yorkers, full, good length and short balls.
    std::vector<cricket::shotUtility> pitchingBoxes{
        pitchingBox("yorker", {-0.15f, 0, 14.0f}, {0.2f, 0, 14.8f}),
        pitchingBox("full", {-0.3f, 0, 11.6f}, {0.3f, 0, 13.6f}),
        pitchingBox("goodLength", {-0.45f, 0, 8.6f}, {0.35f, 0, 11.6f}),
        pitchingBox("short", {-0.5f, 0, 5.5f}, {0.4f, 0, 8.6f}),
    };
    // Run-ups in the bowler's local z; the release comes at the end of the run.
    cricket::ballingEnum spin{-7.5f, -3.6f, 0.9f};
    cricket::ballingEnum fast{-15.0f, -3.6f, 1.5f};
    double spinReleaseSeconds = 1.05;
    double fastReleaseSeconds = 1.65;
    int roundStart = 3;

    // --- the swipe: longer swipes reach the hard rows of the swing table
    float swipeForceMax = 16;

    // --- scoring zones and boundary
    std::vector<ScoringZone> zones{
        {"RUN1_2", 15.0f, 31.0f}, {"RUN_3", 31.0f, 33.0f}, {"RUN_4", 33.0f, 90.0f}};
    int zoneSegments = 24;     // boxes per ring
    float zoneHeight = 60.0f;  // the zones reach above any lofted ball
    int ropeSegments = 48;     // pieces of the boundary rope, for the eye

    // --- fielders: nine, in three layouts (attacking ring, balanced, deep)
    std::vector<std::vector<FielderSpot>> layouts{
        {{13, -20},
         {13, 20},
         {14, -60},
         {14, 60},
         {14, -95},
         {14, 95},
         {28, -25},
         {28, 25},
         {28, 70}},
        {{13, -15},
         {13, 15},
         {15, -55},
         {15, 55},
         {28, -95},
         {28, 95},
         {28, -20},
         {28, 20},
         {28, -60}},
        {{14, -25},
         {14, 25},
         {14, -90},
         {28, -55},
         {28, 55},
         {28, -100},
         {28, 100},
         {28, -15},
         {28, 15}},
    };
    float fielderCatchRadius = 1.35f;  // arms' reach around the fielder's chest
    float fielderChestHeight = 1.3f;
    float fielderBodyRadius = 0.35f;
    float fielderHeight = 1.8f;
    // The bowler after the run: his body, and the reach in which he catches a straight hit.
    float bowlerSide = 0.55f;  // x of the bowling arm's shoulder line
    engine::Vec3 bowlerBody{0.6f, 1.9f, 0.5f};
    engine::Vec3 bowlerReach{1.6f, 2.6f, 1.2f};
    // The keeper stops what passes the stumps; he takes no catches.
    float keeperBehindStumps = 3.5f;

    // --- cameras
    engine::Vec3 battingCamPosition{0.0f, 2.9f, 23.0f};
    engine::Vec3 battingCamTarget{0.0f, 1.0f, 4.0f};
    float battingFieldOfView = 52;
    engine::Vec3 followCamPosition{0.0f, 16.0f, 30.0f};
    float followFieldOfView = 60;

    std::vector<std::string> kits{"kit_blue", "kit_orange", "kit_green", "kit_maroon"};
};

// Thirty levels, easy to hard, mixing the three kinds of target.
std::vector<shell::Challenge> zandorChallengeLevels();

// Registers "swipecricketGame", "swipecricketChallenge" and the result label template.
void registerCricketScenes(engine::App& app, const ZandorField& field = {});

}  // namespace scenes
