/*
 * Builds the super over match and its practice variant from one set of field measurements. Both
 * scenes go through buildScene: sounds first, then the play area on a canvas of its own, then the
 * framework's stage with the boards, the controller and the preloader. The play area's builders
 * each draw one part and store its transforms, animators and texts in the shared superover_playUI,
 * often in lists whose order carries meaning. Small components then turn animator state into
 * movement on each update. The practice scene adds a waiting screen and a hint on top of the
 * finished match.
 */
#include "scenes/superover/superover_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "engine/sound/sound.h"
#include "engine/ui/ui.h"
#include "games/superover/superover.h"
#include "match/screens/screens.h"
#include "shell/kit/kit.h"
#include "shell/launch/launch.h"

namespace scenes {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using superover::superover_gameUIController;
using superover::superover_playUI;
using shell::kit::label;

template <class T>
using Ref = engine::Ref<T>;

// Links the registration at the end to the controller's animatePrefab, which looks the score
// labels up by this name.
constexpr const char* kLabelTemplate = "superover_animateLbl";

const Color kOutfield = Color::fromBytes(46, 125, 50);
const Color kStripe = Color::fromBytes(56, 142, 60);
const Color kPitch = Color::fromBytes(214, 192, 142);
const Color kChalk = Color::fromBytes(250, 250, 245);
const Color kWood = Color::fromBytes(236, 205, 150);

// --- pictures painted in code, white for the images to tint

// A disc.
const engine::Sprite& discSprite() {
    // Painted on the first call and kept for the rest of the program, so the returned reference
    // stays valid and each disc shares one picture.
    static const engine::Sprite disc =
        shell::kit::Painter(64, 64).circle({32, 32}, 31, Color::white()).sprite("disc");
    return disc;
}

// A rounded square for nine-slice panels, lit from above: corners of 16 pixels.
const engine::Sprite& roundedSprite() {
    // The fill runs from white to a grey of 205, about 80 percent, so a tinted panel keeps its own
    // hue and just darkens along the shading.
    static const engine::Sprite rounded =
        shell::kit::Painter(48, 48)
            .rect({0, 0}, {48, 48}, 16, Color::white(), Color::fromBytes(205, 205, 205))
            .sprite("rounded");
    return rounded;
}

// --- widgets

GameObject& widget(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size) {
    return shell::kit::widget(app, name, parent, at, size);
}

engine::Image& box(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                   Color colour) {
    auto& image = widget(app, name, parent, at, size).addComponent<engine::Image>();
    image.color = colour;
    // Pictures must not catch taps: the play area's handler sits on the parent, and a stripe or
    // tile that took the ray would stand in its way. rounded and disc inherit this by starting
    // from here.
    image.raycastTarget = false;
    return image;
}

engine::Image& rounded(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                       Color colour) {
    engine::Image& image = box(app, name, parent, at, size, colour);
    image.sprite = roundedSprite();
    // Equal to the corner size painted in roundedSprite. Of the 48 pixels 16 stay on each side and
    // the middle 16 stretch, so corners keep their shape at other sizes; change both together.
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom = 16;
    return image;
}

engine::Image& disc(App& app, const std::string& name, Transform& parent, Vec2 at, float size,
                    Color colour) {
    engine::Image& image = box(app, name, parent, at, {size, size}, colour);
    image.sprite = discSprite();
    return image;
}

// A place without a picture: a widget that draws nothing and lends its transform as a target.
// Having it in the scene lets the play screen read positions in the same space as the things it
// moves.
Ref<Transform> point(App& app, const std::string& name, Transform& parent, Vec2 at) {
    return widget(app, name, parent, at, {1, 1}).transform();
}

// --- looks that follow the game's animators

// Legs that step in turn while the figure's animator float "moving" is above 0.
class Stride : public engine::Component {
public:
    Ref<engine::Animator> animator;
    std::vector<Ref<Transform>> legs;
    // Height of the legs at rest, relative to the figure. figure() places the legs with the same
    // value, so they do not jump on the first update.
    float restY = -28;

protected:
    void update() override {
        const bool moving = animator && animator->getFloat("moving") > 0;
        // The swing reaches 8 units either way and repeats about every 0.35 seconds (2 pi / 18).
        // It follows the App's clock, so figures that move at the same time step in the same
        // rhythm.
        const auto step = static_cast<float>(std::sin(app().time().time() * 18) * 8);
        for (std::size_t i = 0; i < legs.size(); ++i) {
            if (!legs[i]) continue;
            // Even legs take the step as it is and odd legs its opposite: at a step of 5 the first
            // leg is at -23 and the second at -33. When the figure stops, both go straight back to
            // restY.
            const float side = i % 2 == 0 ? 1.0f : -1.0f;
            const Vec3 at = legs[i]->localPosition();
            legs[i]->setLocalPosition({at.x, restY + (moving ? side * step : 0), 0});
        }
    }
};

// Stumps standing for "idle", scattered with the bails off for "out".
class StumpsPose : public engine::Component {
public:
    Ref<engine::Animator> animator;
    std::vector<Ref<Transform>> stumps;
    std::vector<Ref<Transform>> bails;

protected:
    void update() override {
        // The pose is worked out afresh from the clip's name on each update, so returning to
        // "idle" puts the stumps back up with no reset step. A missing animator counts as
        // standing.
        const bool out = animator && animator->currentClip() == "out";
        // Knocked back: the stumps spread and lean away (drawn shorter), the bails fly off.
        for (std::size_t i = 0; i < stumps.size(); ++i) {
            if (!stumps[i]) continue;
            // Subtracting 1 centres a set of three: x is -11, 0 and 11 when standing and -20, 0
            // and 20 when out. Another number of stumps would sit off centre.
            const float x = (static_cast<float>(i) - 1) * (out ? 20.0f : 11.0f);
            stumps[i]->setLocalPosition({x, out ? 6.0f : 0.0f, 0});
            stumps[i]->setLocalScale({1, out ? 0.6f : 1.0f, 1});
        }
        for (std::size_t i = 0; i < bails.size(); ++i) {
            if (!bails[i]) continue;
            const float side = i == 0 ? -1.0f : 1.0f;
            // Index 0 flies left and the other one right, from 6 to 34 units out and from height
            // 26 up to 48. At 26 a bail 4 high rests on stumps whose tops are at 24.
            bails[i]->setLocalPosition({side * (out ? 34.0f : 6.0f), out ? 48.0f : 26.0f, 0});
        }
    }
};

engine::Animator& movingAnimator(GameObject& figure) {
    auto& animator = figure.addComponent<engine::Animator>();
    // The clip carries no pictures; it gives the animator a state to be in. What shows is decided
    // by the "moving" value that Stride reads, which starts at 0 so the legs stand still.
    animator.addClip({"idle", 1, true, {}, ""});
    animator.setFloat("moving", 0);
    return animator;
}

// A figure seen from above and a little behind: two legs, body, head.
GameObject& figure(App& app, const std::string& name, Transform& parent, Vec2 at, Color shirt,
                   Color head) {
    GameObject& root = widget(app, name, parent, at, {60, 90});
    auto& stride = root.addComponent<Stride>();
    stride.animator = movingAnimator(root);
    // Siblings draw in the order they are made, so the legs come first and the body covers their
    // tops: at rest they reach up to -13 while the body starts at -16. The head goes over both.
    for (float side : {-1.0f, 1.0f}) {
        stride.legs.emplace_back(
            box(app, "leg", root.transform(), {side * 10, stride.restY}, {12, 30}, kChalk)
                .transform());
    }
    rounded(app, "body", root.transform(), {0, 6}, {46, 44}, shirt);
    disc(app, "head", root.transform(), {0, 32}, 28, head);
    return root;
}

// --- the clips, read once per App

struct OvrinClips {
    explicit OvrinClips(App& app) : folder(app.config().assetsFolder) {}
    // Returns null when no assets folder is set or the file cannot be loaded, so callers may end
    // up with a source that has no clip. A failed load leaves an empty entry, which makes the next
    // request for that name try again; a loaded clip is shared from then on.
    std::shared_ptr<const engine::AudioClip> get(const std::string& name) {
        if (folder.empty()) return nullptr;
        auto& clip = loaded[name];
        if (!clip) {
            engine::sound::Probed probed = engine::sound::load(folder + "/sounds/" + name);
            if (probed.ok()) clip = std::make_shared<const engine::AudioClip>(std::move(probed.clip));
        }
        return clip;
    }
    std::string folder;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> loaded;
};

void buildSounds(App& app) {
    // The cache belongs to the App and not to the scene, so building the match again after the
    // practice reuses the clips already read.
    OvrinClips& clips = app.extension<OvrinClips>();
    GameObject& object = app.createObject("audioManager");
    auto& player = object.addComponent<shell::audioManager>();
    // Makes a child object named after its file, with one source on it. Separate sources let the
    // music, the bat, the wicket and the applause sound at the same time.
    auto source = [&](const char* clip, bool loop) {
        auto& made =
            app.createObject(clip, &object.transform()).addComponent<engine::AudioSource>();
        made.clip = clips.get(clip);
        made.loop = loop;
        return Ref<engine::AudioSource>(made);
    };
    player.bgAudioSource = source("music_game.ogg", true);
    player.bgAudioSource->playOnAwake = true;
    player.batHitAudioSource = source("bat_hit.wav", false);
    player.wicketAudioSource = source("stumps_1.wav", false);
    player.applauseAudioSource = source("applause_short.wav", false);
    // The first entry is the clip its source already holds; asking for it again costs no second
    // read, since the cache returns the same one.
    player.wicketClips = {clips.get("stumps_1.wav"), clips.get("stumps_2.wav")};
    player.applauseClips = {clips.get("applause_short.wav"), clips.get("applause_medium.wav"),
                            clips.get("applause_big.wav")};
}

// --- the play screen

Color tileColour(const std::string& outcome) {
    // The text is compared exactly, in the spelling the field's tiles use. Anything not listed
    // here, "W" included, drops through to the dark red at the end.
    if (outcome == "DOT") return Color::fromBytes(96, 110, 124);
    if (outcome == "1") return Color::fromBytes(41, 128, 205);
    if (outcome == "2") return Color::fromBytes(0, 150, 136);
    if (outcome == "3") return Color::fromBytes(123, 84, 190);
    if (outcome == "4") return Color::fromBytes(245, 148, 20);
    if (outcome == "6") return Color::fromBytes(226, 36, 98);
    return Color::fromBytes(160, 20, 20);  // "W"
}

// The canvas of the play screen, below the framework's "Canvas": its transform scale makes one
// world unit `stageUnitsPerWorldUnit` stage units (the canvas still covers the whole screen).
GameObject& buildPlayStage(App& app, const OvrinField& f) {
    // Order -1 places this canvas beneath canvases of a higher order, so boards and buttons can
    // lie over the field.
    GameObject& canvas = engine::createCanvas(app, "PlayCanvas", -1);
    const float stageScale = static_cast<float>(app.screenWidth()) / match::screens::kStageWidth;
    // The two scales multiply. With a screen twice as wide as the stage and 100 stage units to a
    // world unit, the canvas gets 1/200 and the stage below it 2, so one stage unit measures 1/100
    // of a world unit. The screen's width cancels out, and world speeds mean the same on every
    // display.
    canvas.transform().setLocalScale(Vec3(1 / (stageScale * f.stageUnitsPerWorldUnit)));
    GameObject& stage = engine::createWidget(app, "PlayStage", &canvas.transform());
    auto& rect = *stage.getComponent<engine::RectTransform>();
    // The width is fixed and the height follows the screen: 1600 pixels at a scale of 2 give 800
    // stage units. Taller screens show more ground instead of stretching it.
    rect.setSize({match::screens::kStageWidth, static_cast<float>(app.screenHeight()) / stageScale});
    stage.transform().setLocalScale(Vec3(stageScale, stageScale, 1));
    return stage;
}

void buildGround(App& app, const OvrinField& f, Transform& area) {
    // Read from the laid-out rectangle, so the area must have been stretched over the stage before
    // this runs.
    const float height = area.gameObject().getComponent<engine::RectTransform>()->size().y;
    box(app, "outfield", area, {0, 0}, {match::screens::kStageWidth, height}, kOutfield);
    // Stepping by 2 leaves a gap as wide as a stripe: centres lie at -550, -330, -110, 110, 330
    // and 550, each stripe 110 high, with the outfield's green showing between them.
    for (int band = -5; band <= 5; band += 2) {
        box(app, "stripe", area, {0, static_cast<float>(band) * 110}, {700, 110}, kStripe);
    }
    // A box is placed by its centre, so the two ends are turned into a middle and a height: a top
    // of 300 and a bottom of -200 give 50 and 500.
    const float middle = (f.pitchTop + f.pitchBottom) / 2;
    rounded(app, "pitch", area, {0, middle}, {f.pitchWidth, f.pitchTop - f.pitchBottom}, kPitch);
    for (float y : {f.battingCreaseY, f.bowlingCreaseY}) {
        box(app, "crease", area, {0, y}, {f.pitchWidth + 40, 4}, kChalk);
    }
    // The bowler's stumps at the far end of the pitch, for the eye.
    for (int i = -1; i <= 1; ++i) {
        box(app, "farStump", area, {static_cast<float>(i) * 9, f.bowlingCreaseY - 16}, {5, 18},
            kWood);
    }
}

void buildStumps(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    GameObject& set = widget(app, "stumps", area, {0, f.stumpsY}, {40, 60});
    auto& animator = set.addComponent<engine::Animator>();
    // StumpsPose compares against the clip name "out", so renaming it here would leave the stumps
    // standing. The clips hold no pictures of their own.
    animator.addClip({"idle", 1, true, {}, ""});
    animator.addClip({"out", 1, false, {}, ""});
    animator.addTransition("idle", "idle");
    animator.addTransition("out", "out");
    auto& pose = set.addComponent<StumpsPose>();
    pose.animator = animator;
    // Left to right, because StumpsPose derives each stump's place from its index; the bails below
    // go left first for the same reason. The starting places equal the standing pose.
    for (int i = -1; i <= 1; ++i) {
        pose.stumps.emplace_back(
            box(app, "stump", set.transform(), {static_cast<float>(i) * 11, 0}, {6, 48}, kWood)
                .transform());
    }
    for (float side : {-1.0f, 1.0f}) {
        pose.bails.emplace_back(box(app, "bail", set.transform(), {side * 6, 26}, {12, 4},
                                    Color::fromBytes(200, 150, 90))
                                    .transform());
    }
    // The same animator drives the pose, so the play screen changes its state and never has to
    // touch the stumps themselves.
    play.batsmanStumpAnimator = animator;
}

void buildPeople(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    GameObject& bowler =
        figure(app, "bowler", area, f.bowlerStart, Color::fromBytes(25, 80, 170),
               Color::fromBytes(140, 90, 60));
    // Order matters: the bowler's own transform comes first, followed by the place of release. The
    // point is a child of the area and not of the bowler, so it stays put during the run-up.
    play.bowlerTrans = {bowler.transform(), point(app, "releasePoint", area, f.bowlerRelease)};

    GameObject& batsman = figure(app, "batsman", area, f.batsmanCrease,
                                 Color::fromBytes(235, 235, 240), Color::fromBytes(20, 50, 120));
    // The bat, held down in front of the batsman towards the bowler.
    box(app, "blade", batsman.transform(), {-26, -30}, {10, 36}, kWood);
    // The blade reaches up to -12 and the handle starts there, so the two join without a gap. Both
    // hang on the batsman and run along with him.
    box(app, "handle", batsman.transform(), {-26, -6}, {4, 12}, Color::fromBytes(40, 40, 40));
    // The batsman himself comes first, then his three destinations in the order after the shot,
    // far crease, near end. Like the bowler's point they belong to the area, so they do not move
    // with him.
    play.batsmanTrans = {batsman.transform(), point(app, "afterShot", area, f.batsmanAfterShot),
                         point(app, "farCrease", area, f.batsmanFarCrease),
                         point(app, "nearEnd", area, f.batsmanNearEnd)};
}

void buildBall(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    engine::Image& ball = disc(app, "ball", area, f.ballHand, 20, Color::fromBytes(200, 24, 30));
    // A scale of zero hides the ball while its object stays active. It remains unseen until its
    // scale is raised; the lofted ball starts the same way.
    ball.transform().setLocalScale(Vec3(0));
    auto& trail = ball.gameObject().addComponent<engine::TrailRenderer>();
    trail.time = 0.25;
    engine::Image& lofted = disc(app, "loftedBall", area, f.ballHand, 30,
                                 Color::fromBytes(230, 40, 40));
    lofted.transform().setLocalScale(Vec3(0));
    auto& line = lofted.gameObject().addComponent<engine::LineRenderer>();
    line.setPositionCount(2);
    // Mixed contents by index: 0 is the ball, 1 the bat point, 2 the stumps point and 3 the lofted
    // ball. Inserting an entry would shift the meaning of those after it.
    play.ballTrans = {ball.transform(), point(app, "batPoint", area, f.ballBat),
                      point(app, "stumpsPoint", area, f.ballStumps), lofted.transform()};
    play.ballTrail = trail;
    play.loftedLine = line;
}

void buildRow(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    namespace kit = shell::kit;
    float width = f.tileSpacing * static_cast<float>(f.tiles.size() - 1);
    float narrowest = f.tiles.empty() ? 0 : f.tiles.front().width;
    for (const OvrinField::RunTile& tile : f.tiles) {
        // For tiles 100, 60 and 80 wide with a spacing of 10, the two gaps give 20, the loop
        // brings the width to 260, and the narrowest ends at 60.
        width += tile.width;
        narrowest = std::min(narrowest, tile.width);
    }
    // The sweep and the row together sit in the middle of the stage.
    const float rowX = f.sweepLeadIn / 2;
    kit::panel(app, "rowBack", area, {rowX - f.sweepLeadIn / 2, f.rowY},
               {width + f.sweepLeadIn + 24, f.tileHeight + 28}, kit::Surface::Inset);
    // The run-in plays the dot ball beside it: it is drawn as a faint part of that tile.
    Color runIn = tileColour(f.tiles.empty() ? "DOT" : f.tiles.front().outcome);
    runIn.a = 0.4f;
    // The run-in ends where the row begins. With a row 260 wide and a lead-in of 80, rowX is 40:
    // the run-in covers -170 to -90 and the row -90 to 170, so the pair is centred on 0.
    rounded(app, "runIn", area, {rowX - width / 2 - f.sweepLeadIn / 2, f.rowY},
            {f.sweepLeadIn, f.tileHeight}, runIn);
    GameObject& row = widget(app, "runRow", area, {rowX, f.rowY}, {width, f.tileHeight});
    auto& layout = row.addComponent<superover::superover_runLayout>();
    layout.spacing = f.tileSpacing;
    for (const OvrinField::RunTile& run : f.tiles) {
        engine::Image& tile = rounded(app, run.outcome, row.transform(), {0, 0},
                                      {run.width, f.tileHeight}, tileColour(run.outcome));
        engine::Text& text =
            label(app, "text", tile.transform(), {0, 0}, {run.width - 6, f.tileHeight - 10},
                  kit::TextStyle::Digit, run.outcome);
        if (run.outcome.size() > 1) text.resizeTextMaxSize = text.fontSize = 28;  // "DOT"
        // The play screen and the layout both refer to the same tile objects, filled in the same
        // order, so neither list owns a copy that could drift from the other.
        play.runsObj.emplace_back(tile.gameObject());
        layout.tiles.emplace_back(tile.gameObject());
    }
    play._runGrp = layout;
    // The bat marker hovers over the row, its toe pointing at the tile below it.
    GameObject& marker = widget(app, "batMarker", row.transform(), {0, f.markerLift}, {30, 90});
    rounded(app, "blade", marker.transform(), {0, -6}, {26, 62}, kWood);
    box(app, "handle", marker.transform(), {0, 36}, {8, 20}, Color::fromBytes(30, 30, 30));
    box(app, "toe", marker.transform(), {0, -40}, {14, 8}, Color::fromBytes(255, 214, 0));
    play.batObj = marker;
    // The tiles are all made at the row's centre, so they are placed here, after the list and the
    // spacing are complete.
    layout.layout();
    // From before the row's first tile to over its last one, whatever the shuffle puts there.
    const float start = -width / 2 - f.sweepLeadIn, end = width / 2 - narrowest / 2;
    // Outside the row, whose siblings the shuffle moves.
    play.boundaryPoints = {point(app, "sweepStart", area, {rowX + start, f.rowY + f.markerLift}),
                           point(app, "sweepEnd", area, {rowX + end, f.rowY + f.markerLift})};
    // The marker is a child of the row, so this position leaves out rowX, while the sweep's points
    // lie in the area and include it. For the 260-wide row with a lead-in of 80, start is -210
    // here and -170 in the area: the same spot. The end, 130 - 30 = 100, is 30 short of the right
    // edge and so falls on a last tile of 60 or more.
    marker.transform().setLocalPosition({start, f.markerLift, 0});
}

void buildSpeedIndicator(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    namespace kit = shell::kit;
    const float y = f.trackerY;
    // The track runs 20 units past each end of the tracker's path. The tracker's radius is 17, so
    // it stays inside even at the ends.
    kit::panel(app, "track", area, {0, y}, {2 * f.trackerHalfWidth + 40, 26},
               kit::Surface::Inset);
    engine::Image& tracker = disc(app, "tracker", area, {-f.trackerHalfWidth, y}, 34,
                                  Color::fromBytes(200, 24, 30));
    // The moving disc first, then the place where its run ends; it starts at the opposite end of
    // the track.
    play.ballTrackerTrans = {tracker.transform(),
                             point(app, "trackerEnd", area, {f.trackerHalfWidth, y})};
    // Unseen until the first ball draws its class, which colours it.
    engine::Image& badge = rounded(app, "speedBadge", area, {0, y - 64}, {240, 64},
                                   Color::fromBytes(0, 0, 0, 0));
    play.ballTrackTxt = label(app, "speedText", badge.transform(), {0, 0}, {220, 56},
                              kit::TextStyle::Button);
}

void buildReadyOverlay(App& app, const OvrinField& f, Transform& area, superover_playUI& play) {
    namespace kit = shell::kit;
    GameObject& overlay = widget(app, "ready", area, {0, f.readyY}, {620, 120});
    auto& group = overlay.addComponent<engine::CanvasGroup>();
    // Hidden through the group's alpha, which fades panel and text as one. An invisible group
    // would still catch taps, so blocksRaycasts is off and they pass to the play area beneath.
    group.alpha = 0;
    group.blocksRaycasts = false;
    kit::panel(app, "back", overlay.transform(), {0, 0}, {620, 120}, kit::Surface::Card);
    play.readyTxt = label(app, "readyText", overlay.transform(), {0, 0}, {580, 100},
                          kit::TextStyle::Heading);
    play._readyRect = group;
}

superover_playUI& buildPlayArea(App& app, const OvrinField& f) {
    GameObject& stage = buildPlayStage(app, f);
    GameObject& area = engine::createWidget(app, "playArea", &stage.transform());
    // Must come before buildGround, which takes the outfield's height from this rectangle.
    area.getComponent<engine::RectTransform>()->stretch();
    // Taps anywhere on the play screen reach its handler.
    area.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 0);
    // The handler sits on the same object as the transparent image, since that is the object a tap
    // hits.
    auto& play = area.addComponent<superover_playUI>();
    play._slowBallSpeed = f.slow;
    play._mediumBallSpeed = f.medium;
    play._fastBallSpeed = f.fast;
    play.RoundStart = f.roundStart;
    Transform& at = area.transform();
    // The calls run from back to front, because later children draw over earlier ones: ground,
    // stumps, people, ball, row, speed indicator and, over them, the ready message. Moving a call
    // changes what covers what.
    buildGround(app, f, at);
    buildStumps(app, f, at, play);
    buildPeople(app, f, at, play);
    buildBall(app, f, at, play);
    buildRow(app, f, at, play);
    buildSpeedIndicator(app, f, at, play);
    buildReadyOverlay(app, f, at, play);
    return play;
}

// --- the framework's side: boards, labels, back button

GameObject& labelTemplate(App& app) {
    GameObject& root = engine::createWidget(app, "animateLbl", nullptr);
    root.getComponent<engine::RectTransform>()->sizeDelta = {500, 220};
    auto& animate = root.addComponent<superover::superover_animateLbl>();
    // These texts lie on top of each other and start inactive, so one can be switched on at a
    // time. There is no "5": indices 0 to 4 match their number, but "6" is index 5, "START" 6,
    // "GO" 7 and "OUT" 8.
    for (const char* text : {"0", "1", "2", "3", "4", "6", "START", "GO", "OUT"}) {
        engine::Text& shown = label(app, text, root.transform(), {0, 0}, {500, 220},
                                    shell::kit::TextStyle::Digit, text);
        shown.resizeTextMaxSize = shown.fontSize = 130;
        // The std::string makes this a comparison of the text; two plain character pointers would
        // be compared by address.
        shown.color = std::string(text) == "OUT" ? Color::fromBytes(255, 70, 60)
                                                 : shell::kit::palette::kGold;
        shown.gameObject().setActive(false);
        animate.lblObjs.emplace_back(shown.gameObject());
    }
    return root;
}

void buildBoards(App& app, const OvrinField& f, Transform& stage,
                 superover_gameUIController& game) {
    namespace kit = shell::kit;
    GameObject& card =
        kit::panel(app, "scoreCard", stage, {0, f.boardY}, {380, 76}, kit::Surface::Card);
    game.scoreCardRect = card;
    // An empty widget at the card's starting place. As a sibling and not a child it stays there if
    // the card is moved.
    game.scoreCardRef = widget(app, "scoreCardRef", stage, {0, f.boardY}, {10, 10});
    game.overLbl =
        label(app, "overLbl", card.transform(), {-90, 0}, {170, 50}, kit::TextStyle::Caption);
    game.overTxt =
        label(app, "overTxt", card.transform(), {80, 0}, {190, 58}, kit::TextStyle::Value);
    game._gamePlayers = match::screens::buildScoreRows<match::Superover>(app, stage);
}

superover_gameUIController& buildController(App& app, const OvrinField& f, Transform& stage) {
    auto& game =
        app.createObject("gameUIController").addComponent<superover_gameUIController>();
    // The button's callback outlives this function, so it captures a Ref and tests it: a press
    // after the controller is gone does nothing.
    const Ref<superover_gameUIController> gameRef(game);
    game.winPrefab = match::screens::templatePath<match::Superover>("winUI");
    game.animatePrefab = kLabelTemplate;
    buildBoards(app, f, stage, game);
    // Sized like the root of the label template, 500 by 220, so a label made under it fills its
    // parent.
    game.animateScoreParent = widget(app, "labels", stage, {0, f.labelsY}, {500, 220}).transform();
    const shell::kit::ButtonParts back = shell::kit::button(
        app, "back", stage, {-290, f.boardY}, {76, 76}, shell::kit::Tone::Danger, "\u00d7");
    back.button->onClick = [gameRef] {
        if (gameRef) gameRef->ExitGame();
    };
    game.backBtn = back.object;
    return game;
}

void buildScene(App& app, const OvrinField& f) {
    buildSounds(app);
    buildPlayArea(app, f);
    GameObject& stage = match::screens::buildStage(app);
    buildController(app, f, stage.transform());
    match::screens::buildPreloader<match::Superover>(app);
}

// The practice match: the same screen with the waiting screen, and a hint under the tile row
// (over the speed indicator, so that the bowler's run-up stays in sight) that the first tap,
// the first ball or the back key takes away.
void buildPractice(App& app, const OvrinField& f) {
    buildScene(app, f);
    // Found by name and used without a check, so buildScene has to run first and its stage must be
    // called "Stage".
    Transform& stage = app.find("Stage")->transform();
    auto& waiting = match::screens::buildWaitingScreen<match::Superover>(app, stage);
    auto& tutorial = app.createObject("tutorial").addComponent<match::superover_tutorialUI>();
    tutorial._waitingUI = waiting;
    GameObject& hint =
        shell::kit::panel(app, "hint", stage, {0, f.hintY}, {560, 150}, shell::kit::Surface::Card);
    engine::Text& text = label(app, "hintText", hint.transform(), {0, -18}, {520, 90},
                               shell::kit::TextStyle::Body);
    // Without a launcher instance the lookup is skipped and the hint keeps its empty text, so the
    // scene can still be built on its own.
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        launcher->localizeText(text, launcher->_localData.OvrinMsg, false);
    }
    label(app, "arrow", hint.transform(), {0, 46}, {80, 44}, shell::kit::TextStyle::Heading,
          "\u25b2")
        .color = shell::kit::palette::kGold;
    // Taps go through the hint to the play screen.
    for (engine::Graphic* graphic : hint.getComponentsInChildren<engine::Graphic>(true)) {
        // Runs after the text and the arrow are added, because a graphic added later would catch
        // taps again. The true argument includes inactive children in the search.
        graphic->raycastTarget = false;
    }
    tutorial.animatePanel = hint;
    // Built complete but switched off; the tutorial holds it as animatePanel and decides when it
    // appears.
    hint.setActive(false);
    // The waiting screen draws over the hint and the boards.
    waiting.transform().setAsLastSibling();
}

}  // namespace

void registerSuperoverScenes(App& app, const OvrinField& field) {
    // The check lets this function run again on the same App without registering the label
    // template twice.
    if (!app.hasTemplate(kLabelTemplate)) app.registerTemplate(kLabelTemplate, labelTemplate);
    // Each scene's callback captures its own copy of the field, because it runs long after the
    // caller's object may be gone. Later changes to that object do not reach scenes already
    // registered.
    app.registerScene("superoverGame", [field](App& a) { buildScene(a, field); });
    app.registerScene("superoverTutorial", [field](App& a) { buildPractice(a, field); });
}

}  // namespace scenes
