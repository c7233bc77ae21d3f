/*
 * Assembles a complete playable batting scene in code: ground, stumps, fielding side, bowler,
 * ball, umpire, batter, stadium, cameras, swipe input, score boards and first-game help.
 * BattingScene<G>::build runs the builders one after another and wires what they return into the
 * match controller, the ball controller and the delivery manager. Order matters: the fielders come
 * before the bowler because they create the shirt painter he joins, and the boards come before the
 * help that points at them. Callbacks that outlive the build hold Ref handles and test them before
 * use. The helpers at the end (thing, look, widget, label) create nearly all the objects and are
 * shared with other scenes.
 */
#include "scenes/cricket/batting_field.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "match/screens/screens.h"
#include "scenes/figures/figures.h"
#include "shell/behaviours/behaviours.h"
#include "shell/kit/kit.h"
#include "shell/launch/launch.h"

namespace scenes {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::MeshShape;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

template <class T>
using Ref = engine::Ref<T>;

namespace {

constexpr float kPi = 3.14159265f;

// --- the clips, read once per App

// A clip file decoded once per process: the assets never change while it runs, and a process
// may play match after match, each in an App of its own.
std::shared_ptr<const engine::AudioClip> decodedClip(const std::string& path) {
    // Guards the map below, which App instances on different threads may reach at the same time.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const engine::AudioClip>> decoded;
    {
        // The lock covers just the lookup and is released before the file is decoded, so a slow
        // load does not hold up callers that want other clips.
        const std::lock_guard lock(mutex);
        if (const auto found = decoded.find(path); found != decoded.end()) return found->second;
    }
    engine::sound::Probed probed = engine::sound::load(path);
    // A failed load is not stored here, so a later call with the same path tries the file again.
    if (!probed.ok()) return nullptr;
    auto clip = std::make_shared<const engine::AudioClip>(std::move(probed.clip));
    const std::lock_guard lock(mutex);
    // Two threads that miss together both decode the file. The emplace keeps whichever entry came
    // first and returns it, so both callers still end up sharing one clip and the second copy is
    // dropped.
    return decoded.emplace(path, std::move(clip)).first->second;
}

// The clips one App has asked for, by file name, in front of the process-wide cache. It lives as
// an extension of the App, so repeated lookups neither build a path nor take the lock.
struct FieldClips {
    explicit FieldClips(App& app) : folder(app.config().assetsFolder) {}
    std::shared_ptr<const engine::AudioClip> get(const std::string& name) {
        // Without an assets folder the result is null, and the audio sources are then built with
        // no clip.
        if (folder.empty()) return nullptr;
        for (const auto& [known, clip] : loaded) {
            if (known == name) return clip;
        }
        // With the folder "assets", "bat_hit.wav" is read from "assets/sounds/bat_hit.wav". A null
        // result is remembered as well, so this App does not try a missing file twice.
        auto clip = decodedClip(folder + "/sounds/" + name);
        loaded.emplace_back(name, clip);
        return clip;
    }
    std::string folder;
    std::vector<std::pair<std::string, std::shared_ptr<const engine::AudioClip>>> loaded;
};

// Creates the audio manager with one child source per kind of sound, then hands it the clip
// variants it can choose from. The variants repeat the sources' file names on purpose: FieldClips
// returns the same shared clip for them.
void buildSounds(App& app) {
    FieldClips& clips = app.extension<FieldClips>();
    GameObject& object = app.createObject("audioManager");
    auto& player = object.addComponent<shell::audioManager>();
    // Makes a source under the audio manager, named after its clip file. It returns a Ref because
    // the manager keeps its sources as handles, not as owned objects.
    auto source = [&](const char* clip, bool loop) {
        auto& made = thing(app, std::string(clip), &object.transform(), Vec3(0))
                         .addComponent<engine::AudioSource>();
        made.clip = clips.get(clip);
        made.loop = loop;
        return Ref<engine::AudioSource>(made);
    };
    player.bgAudioSource = source("music_game.ogg", true);
    player.bgAudioSource->playOnAwake = true;
    player.bounceAudioSource = source("bounce_ground.wav", false);
    player.batHitAudioSource = source("bat_hit.wav", false);
    player.wicketAudioSource = source("stumps_1.wav", false);
    player.applauseAudioSource = source("applause_short.wav", false);
    player.bounceClips = {clips.get("bounce_ground.wav"), clips.get("bounce_soft.wav"),
                          clips.get("bounce_pad_1.wav")};
    player.wicketClips = {clips.get("stumps_1.wav"), clips.get("catch.wav")};
    player.applauseClips = {clips.get("applause_short.wav"), clips.get("applause_medium.wav"),
                            clips.get("applause_big.wav")};
}

// --- the field

void buildGround(App& app, const BattingField& f) {
    GameObject& ground = thing(app, "ground", nullptr, Vec3(0));
    // The ground takes the same friction and bounciness pair as the ball in buildBall, so a change
    // to the field's bounciness reaches both sides of the contact.
    collider<engine::PlaneCollider>(ground, "Ground", false).material = {0.6f, f.ballBounciness};
    look(app, ground, MeshShape::Plane, {200, 1, 200}, Color::fromBytes(88, 150, 70));
    // The strip runs 2.5 units longer than the distance between the two sets of stumps: with
    // stumps at -10 and 10 it is 22.5 long. It lies 0.005 above the grass, as two surfaces at the
    // same height would flicker.
    const float length = f.batterStumpsZ - f.bowlerStumpsZ + 2.5f;
    look(app, ground, MeshShape::Plane, {f.pitchWidth, 1, length}, Color::fromBytes(196, 180, 130),
         {0, 0.005f, f.fieldCentreZ});
    // The boundary rope: where the outermost zone begins.
    const float rope = f.boundaryRadius;
    const int pieces = f.ropeSegments;
    for (int i = 0; i < pieces; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(pieces);
        look(app, ground, MeshShape::Box,
             {0.2f, 0.15f, 2 * kPi * rope / static_cast<float>(pieces)},
             Color::fromBytes(240, 240, 240),
             {rope * std::sin(a), 0.07f, f.fieldCentreZ + rope * std::cos(a)})
            .gameObject()
            .transform()
            .setLocalEulerAngles({0, a * 180 / kPi, 0});
    }
}

// Builds both sets of stumps. Those at the batter's end have colliders and bodies and are listed
// in the controller; the far ones are meshes alone, so nothing can hit them.
cricket::stumpsController& buildStumps(App& app, const BattingField& f) {
    GameObject& set = thing(app, "stumps", nullptr, Vec3(0));
    auto& controller = set.addComponent<cricket::stumpsController>();
    for (int i = -1; i <= 1; ++i) {
        GameObject& stump = thing(app, "stump", &set.transform(),
                                  {static_cast<float>(i) * f.stumpGap, 0, f.batterStumpsZ});
        // The stump's origin is at its foot, so the box and the mesh are both raised by half the
        // height. A stump 0.7 high has its centre at 0.35 and stands exactly on the ground.
        auto& box = collider<engine::BoxCollider>(stump, "Stump", false);
        box.size = {f.stumpThickness, f.stumpHeight, f.stumpThickness};
        box.center = {0, f.stumpHeight / 2, 0};
        // A body per stump, so that a hit can knock one over without moving its neighbours.
        stump.addComponent<engine::RigidBody>().mass = 0.25f;
        look(app, stump, MeshShape::Cylinder, {f.stumpThickness, f.stumpHeight, f.stumpThickness},
             Color::fromBytes(250, 235, 200), {0, f.stumpHeight / 2, 0});
        controller.stumps.emplace_back(stump);
    }
    // The bowler's end: for the eye only.
    for (int i = -1; i <= 1; ++i) {
        GameObject& far =
            thing(app, "farStump", &set.transform(),
                  {static_cast<float>(i) * f.stumpGap, f.stumpHeight / 2, f.bowlerStumpsZ});
        look(app, far, MeshShape::Cylinder, {f.stumpThickness, f.stumpHeight, f.stumpThickness},
             Color::fromBytes(250, 235, 200));
    }
    return controller;
}

// Dresses the fielding side in the bowler's kit of the over: the shirts are tinted again only
// when the kit changes, not each frame.
class FieldingShirts : public engine::Component {
public:
    Ref<cricket::SkinnedMeshRenderer> kit;  // the bowler's kit mesh, once he is built
    std::vector<Ref<engine::MeshRenderer>> shirts;

    // Adds a figure's shirt meshes to those painted together. Figures must join before the first
    // lateUpdate, since a shirt added later keeps its own colour until the kit changes.
    void dress(const scenes::Figure& figure) {
        for (engine::MeshRenderer* shirt : figure.shirt) shirts.emplace_back(shirt);
    }

protected:
    void lateUpdate() override {
        // A named string rather than a literal, so that the choice below yields a reference and no
        // string is copied each frame.
        static const std::string kNoKit;
        const cricket::SkinnedMeshRenderer* mesh = kit.get();
        const std::string& material =
            mesh && !mesh->materials.empty() ? mesh->materials[0] : kNoKit;
        // worn_ starts without a value, which equals no string, not even an empty one. The first
        // frame therefore always paints the shirts, even when the bowler has no kit material yet.
        if (worn_ == material) return;
        worn_ = material;
        const Color colour = scenes::kitColour(material);
        for (const auto& shirt : shirts) {
            if (shirt) shirt->color = colour;
        }
    }

private:
    std::optional<std::string> worn_;  // the kit the shirts show
};

// The people on the field: the fielding side wears the bowler's kit of the over, the batter and
// the umpire their own.
struct Team {
    scenes::Kit fielder;
    scenes::Kit batter{Color::fromBytes(250, 200, 40), Color::fromBytes(30, 50, 120),
                       Color::fromBytes(170, 120, 85), Color::fromBytes(30, 50, 120)};
    scenes::Kit umpire{Color::fromBytes(245, 245, 245), Color::fromBytes(30, 30, 35),
                       Color::fromBytes(190, 140, 100), Color::fromBytes(245, 245, 245)};
    // Not owned. buildFielders sets it, and both fieldingFigure and buildBowler dereference it
    // without a check, so they must run after that point.
    FieldingShirts* fieldingShirts = nullptr;  // on the fielders, once they are built
};

// Builds a figure in the fielding kit that holds one resting motion, with no animator and no
// moves, and enrols its shirt with the painter so that it follows the bowler's kit.
scenes::Figure fieldingFigure(App& app, const Team& team, Transform& parent, scenes::Gear gear,
                              scenes::Motion rest) {
    const scenes::Figure figure = buildFigure(app, "figure", &parent, Vec3(0), team.fielder, gear);
    posed(figure, nullptr, {}, rest);
    team.fieldingShirts->dress(figure);
    return figure;
}

// One fielder: a solid capsule for the body, a separate sphere at chest height for the catching
// reach, and a speech bubble over the head. The root carries no collider itself, so moving it
// moves all the parts together.
GameObject& buildFielder(App& app, const BattingField& f, const Team& team, const std::string& name,
                         Transform* parent, Vec3 at) {
    GameObject& root = thing(app, name, parent, at);
    GameObject& body = thing(app, "body", &root.transform(), Vec3(0));
    auto& capsule = collider<engine::CapsuleCollider>(body, "Fielder", false);
    capsule.radius = f.fielderBodyRadius;
    capsule.height = f.fielderHeight;
    capsule.center = {0, f.fielderHeight / 2, 0};
    fieldingFigure(app, team, root.transform(), scenes::Gear::None, scenes::Motion::Ready);
    GameObject& reach = thing(app, "catch", &root.transform(), Vec3(0));
    auto& sphere = collider<engine::SphereCollider>(reach, "Fielder", true);
    sphere.radius = f.fielderCatchRadius;
    sphere.center = {0, f.fielderChestHeight, 0};
    GameObject& bubble =
        thing(app, "caoughtOutBuble", &root.transform(), {0, f.fielderHeight + 0.8f, 0});
    look(app, bubble, MeshShape::Quad, {1.2f, 0.8f, 1}, Color::white());
    // Scaled to nothing rather than deactivated: the bubble cannot be seen, yet the object stays
    // active for whoever scales it up.
    bubble.transform().setLocalScale(Vec3(0));
    return root;
}

cricket::cricket_groundFielder& buildFielders(App& app, const BattingField& f, Team& kits) {
    GameObject& side = thing(app, "fielders", nullptr, Vec3(0));
    auto& fielders = side.addComponent<cricket::cricket_groundFielder>();
    kits.fieldingShirts = &side.addComponent<FieldingShirts>();
    // Entry 0 holds the fielders themselves and entry k + 1 the spots of layout k. With three
    // layouts there are four entries, and the spots of the last one are in entry 3.
    fielders._fielderPos.resize(f.layouts.size() + 1);
    // The first layout decides how many fielders are made and where they stand at the start. There
    // must be at least one layout, as front() on an empty list is undefined.
    const auto& first = f.layouts.front();
    for (std::size_t i = 0; i < first.size(); ++i) {
        GameObject& fielder = buildFielder(app, f, kits, "fielder" + std::to_string(i),
                                           &side.transform(), placeOf(f, first[i]));
        fielders._fielderPos[0]._pos.emplace_back(fielder.transform());
    }
    for (std::size_t k = 0; k < f.layouts.size(); ++k) {
        GameObject& layout =
            thing(app, "layout" + std::to_string(k + 1), &side.transform(), Vec3(0));
        // Spots are empty objects that mark places on the field. They are children of the side
        // like the fielders, so the positions of both are in the same space.
        for (const FielderSpot& spot : f.layouts[k]) {
            fielders._fielderPos[k + 1]._pos.emplace_back(
                thing(app, "spot", &layout.transform(), placeOf(f, spot)).transform());
        }
    }
    GameObject& keeper =
        thing(app, "keeper", &side.transform(), {0, 0, f.batterStumpsZ + f.keeperBehindStumps});
    auto& crouch = collider<engine::CapsuleCollider>(keeper, "Keeper", false);
    crouch.radius = 0.4f;
    crouch.height = 1.2f;
    crouch.center = {0, 0.6f, 0};
    // He faces the bowler, down the pitch, crouched a little to the leg side so that the
    // batting camera sees past him.
    engine::Transform& crouched =
        fieldingFigure(app, kits, keeper.transform(), scenes::Gear::Gloves, scenes::Motion::Crouch)
            .root->transform();
    // Figures look along +z when unturned, and the bowler is towards smaller z, hence the half
    // turn. Only the figure is turned and shifted; the keeper's collider stays behind the stumps.
    crouched.setLocalEulerAngles({0, 180, 0});
    crouched.setLocalPosition({-1.2f, 0, 0});
    return fielders;
}

// A bowling action that lets the ball go at `release` and returns to idle 0.6 seconds later. A
// release at 1.2 gives a clip of 1.8 seconds with its event at 1.2. The event holds a Ref, so it
// does nothing once the bowler is gone.
engine::AnimationClip bowlingClip(const std::string& name, double release,
                                  const Ref<cricket::bowlerReleaseBall>& bowler) {
    engine::AnimationClip clip;
    clip.name = name;
    clip.length = release + 0.6;
    clip.next = "idle";
    clip.events.push_back({release, [bowler] {
                               if (bowler) bowler->BallRelease();
                           }});
    return clip;
}

// What later builders need of the bowler. Both pointers refer to objects the App owns and are used
// only while the scene is being built.
struct Bowler {
    GameObject* object;
    Transform* hand;  // holds the ball until the release
};

// Builds the bowler with four bowling clips (spin1, spin2, fast1, fast2), a body, a catching reach
// and a figure. The body must be created before the reach, since the colliders are told apart by
// their order.
Bowler buildBowler(App& app, const BattingField& f, const Team& team) {
    GameObject& bowler = thing(app, "bowler", nullptr, {f.bowlerSide, 0, f.spin.initPosZ});
    auto& release = bowler.addComponent<cricket::bowlerReleaseBall>();
    release._skinCloths = f.kits;
    auto& animator = bowler.addComponent<engine::Animator>();
    animator.addClip({"idle", 1, true, {}, ""});
    const Ref<cricket::bowlerReleaseBall> self(release);
    for (const char* type : {"spin", "fast"}) {
        // Both variants of a type share its release time, so the moment the ball leaves the hand
        // depends on spin or fast alone.
        const double at = std::string(type) == "spin" ? f.spinReleaseSeconds : f.fastReleaseSeconds;
        for (const char* variant : {"1", "2"}) {
            const std::string name = std::string(type) + variant;
            animator.addClip(bowlingClip(name, at, self));
            animator.addTransition(name, name);
        }
    }
    // Collider 0 is the bowler's body, 1 the reach in which a straight hit is caught.
    GameObject& body = thing(app, "bowlerBody", &bowler.transform(), Vec3(0));
    auto& box = collider<engine::BoxCollider>(body, "Fielder", false);
    box.size = f.bowlerBody;
    box.center = {0, f.bowlerBody.y / 2, 0};
    auto& mesh = body.addComponent<cricket::SkinnedMeshRenderer>();
    release._skinMeshes.emplace_back(mesh);
    // The figure stands half the side offset back towards the middle line: with bowlerSide at 0.8
    // the object is at x 0.8 and the figure at x 0.4. The colliders stay centred on the object.
    const scenes::Figure figure =
        buildFigure(app, "figure", &bowler.transform(), {-f.bowlerSide * 0.5f, 0, 0}, team.fielder,
                    scenes::Gear::Ball);
    std::vector<scenes::Move> moves;
    for (const auto& [type, at] :
         {std::pair{"spin", f.spinReleaseSeconds}, {"fast", f.fastReleaseSeconds}}) {
        // The motion lasts as long as the clip from bowlingClip, release plus 0.6, and reaches its
        // key moment at the release. The two 0.6 values must change together, or the arm and the
        // ball drift apart.
        moves.push_back({type, scenes::Motion::RunUpAndBowl, at + 0.6, at});
    }
    posed(figure, &animator, std::move(moves), scenes::Motion::Stand);
    team.fieldingShirts->dress(figure);
    // From here the painter reads the kit from this mesh, so a change of its first material
    // recolours the fielders, the keeper and the bowler.
    team.fieldingShirts->kit = mesh;
    GameObject& reach = thing(app, "bowlerCatch", &bowler.transform(), Vec3(0));
    auto& zone = collider<engine::BoxCollider>(reach, "Fielder", true);
    zone.size = f.bowlerReach;
    zone.center = {0, f.bowlerReach.y / 2, 0};
    GameObject& bubble =
        thing(app, "caoughtOutBuble", &bowler.transform(), {0, f.bowlerBody.y + 0.8f, 0});
    look(app, bubble, MeshShape::Quad, {1.2f, 0.8f, 1}, Color::white());
    bubble.transform().setLocalScale(Vec3(0));
    return {&bowler, figure.gear};
}

// Builds the ball, its trail and the marker of the pitching point. The caller adds the controller
// through `addController`, so each game can supply its own kind of ball while the physics set-up
// stays common.
cricket::BallFlight& buildBall(
    App& app, const BattingField& f,
    const std::function<cricket::BallFlight&(GameObject&)>& addController) {
    GameObject& ball = thing(app, "ball", nullptr, f.releasePoint);
    auto& sphere = ball.addComponent<engine::SphereCollider>();
    sphere.radius = f.ballRadius;
    sphere.material = {0.6f, f.ballBounciness};
    auto& body = ball.addComponent<engine::RigidBody>();
    // Without gravity the ball stays at the release point instead of falling before it is bowled.
    body.useGravity = false;
    // A resting body that fell asleep could miss the moment it is set moving, so sleeping is ruled
    // out.
    body.canSleep = false;
    // The ball is small and fast and the stumps are thin: tested only at the end of each physics
    // step, it could pass through them between two steps.
    body.continuousCollision = true;
    body.drag = f.ballDrag;
    auto& trail = ball.addComponent<engine::TrailRenderer>();
    trail.time = 0.3;
    look(app, ball, MeshShape::Sphere, Vec3(2 * f.ballRadius), Color::fromBytes(200, 30, 30));
    cricket::BallFlight& controller = addController(ball);
    controller.ballTrail = trail;
    controller.rb = body;
    controller.defaultPosition = f.releasePoint;
    controller.ballSpeed = f.ballSpeed;
    controller.bounceScalar = f.bounceScalar;
    controller.reachMinLimit = f.swingStartZ;
    controller.reachMaxLimit = f.hitLineZ;
    // The pitching point: a bright disc with a dark rim, plain to see on the pitch's colour.
    GameObject& marker = thing(app, "marker", nullptr, Vec3(0));
    look(app, marker, MeshShape::Cylinder, {f.markerSize, 0.012f, f.markerSize},
         Color::fromBytes(120, 20, 20));
    // The inner disc is slightly taller than the outer one, 0.016 against 0.012, so its top shows
    // above the rim's instead of being hidden inside it.
    look(app, marker, MeshShape::Cylinder, {0.7f * f.markerSize, 0.016f, 0.7f * f.markerSize},
         Color::fromBytes(255, 230, 0));
    controller.marker = marker;
    return controller;
}

engine::Animator& buildUmpire(App& app, const BattingField& f, const Team& team) {
    GameObject& umpire = thing(app, "umpire", nullptr, {-1.4f, 0, f.bowlerStumpsZ - 1.5f});
    auto& animator = umpire.addComponent<engine::Animator>();
    animator.addClip({"idle", 1, true, {}, ""});
    for (const char* signal : {"out", "four", "six"}) {
        animator.addClip({signal, 1.5, false, {}, "idle"});
        animator.addTransition(signal, signal);
    }
    const scenes::Figure figure =
        buildFigure(app, "figure", &umpire.transform(), Vec3(0), team.umpire);
    posed(figure, &animator,
          {{"out", scenes::Motion::SignalOut, 1.5},
           {"four", scenes::Motion::SignalFour, 1.5},
           {"six", scenes::Motion::SignalSix, 1.5}},
          scenes::Motion::Stand);
    return animator;
}

// The batter at the crease, side-on, seen from behind by the batting camera; his animator
// swings by side and loft ("offside_1" lofted, "offside_2" along the ground, "legside_..."),
// and he celebrates the boundaries the crowd cheers.
engine::Animator& buildBatter(App& app, const BattingField& f, const Team& team,
                              std::function<bool()> cheering) {
    GameObject& batter = thing(app, "batter", nullptr, {-0.5f, 0, f.hitLineZ + 0.35f});
    batter.transform().setLocalEulerAngles({0, -90, 0});
    auto& animator = batter.addComponent<engine::Animator>();
    animator.addClip({"idle", 1, true, {}, ""});
    std::vector<scenes::Move> moves;
    const std::pair<const char*, scenes::Motion> swings[] = {
        {"offside_1", scenes::Motion::SwingOffLoft},
        {"offside_2", scenes::Motion::SwingOffLow},
        {"legside_1", scenes::Motion::SwingLegLoft},
        {"legside_2", scenes::Motion::SwingLegLow}};
    // One table feeds the clips, the triggers and the figure's moves, so the three cannot disagree
    // on a name or on the 0.7 seconds of a swing.
    for (const auto& [trigger, motion] : swings) {
        animator.addClip({trigger, 0.7, false, {}, "idle"});
        animator.addTransition(trigger, trigger);
        moves.push_back({trigger, motion, 0.7});
    }
    const scenes::Figure figure =
        buildFigure(app, "figure", &batter.transform(), Vec3(0), team.batter, scenes::Gear::Bat);
    posed(figure, &animator, std::move(moves), scenes::Motion::BattingStance).cheering =
        std::move(cheering);
    return animator;
}

// The field's pictures are painted once per process; every scene built shares them.

// A standing spectator, 32 x 64 pixels: round head, shoulders, torso and two legs.
std::shared_ptr<const engine::Sprite> fanSprite() {
    // Works in rows from the top. The head is a disc of radius 7 round (16, 9); the shoulders
    // widen from 6 pixels either side at row 18 to 12 at row 21; the torso ends before row 44, and
    // a gap in the middle parts the legs.
    static const auto sprite = paintedSprite("fan", 32, 64, [](int x, int y) {
        const int dx = x - 16;
        if (y < 18) return dx * dx + (y - 9) * (y - 9) <= 49 ? 255 : 0;
        if (y < 22) return std::abs(dx) <= 6 + (y - 18) * 2 ? 235 : 0;
        if (y < 44) return std::abs(dx) <= 13 ? 235 : 0;
        return std::abs(dx) >= 2 && std::abs(dx) <= 10 ? 200 : 0;
    });
    return sprite;
}

// A flag held up over a spectator, 48 x 24 pixels, framed and striped a shade darker.
std::shared_ptr<const engine::Sprite> bannerSprite() {
    static const auto sprite = paintedSprite("banner", 48, 24, [](int x, int y) {
        const bool frame = x < 2 || y < 2 || x >= 46 || y >= 22;
        return frame || (y >= 10 && y < 14) ? 170 : 255;
    });
    return sprite;
}

// A vertical gradient, white at the bottom to a darker grey at the top, for the sky's tint.
std::shared_ptr<const engine::Sprite> skySprite() {
    // The top row gets 120 and the bottom row, 63, gets 246, so the value stays within a byte.
    // More rows would need a smaller step, as 68 rows already reach 254.
    static const auto sprite = paintedSprite("sky", 4, 64, [](int, int y) { return 120 + y * 2; });
    return sprite;
}

// Whether a bearing in radians lies within `halfWidth` of 0 or of half a turn, the two ends of the
// pitch. For 6.2 and 0.1: the remainder by pi is 3.058, which is 0.083 short of pi, so the answer
// is true.
bool nearAnEnd(float bearing, float halfWidth) {
    const float end = std::fmod(std::abs(bearing), kPi);
    return end < halfWidth || kPi - end < halfWidth;
}

// The crowd on the stands' tiers, each fan in a shirt of the palette with a flag held up.
void buildCrowd(App& app, const BattingField& f, const std::function<bool()>& cheering,
                float screenGap) {
    GameObject& stand = thing(app, "crowd", nullptr, {0, 0, f.fieldCentreZ});
    auto& crowd = stand.addComponent<shell::CheeringCrowd>();
    crowd.isCheering = cheering;
    // 40 pixels a unit: a fan 1.6 units tall whose feet touch the tier, a banner above.
    constexpr float kPixelsPerUnit = 40;
    const auto fan = fanSprite();
    const auto banner = bannerSprite();
    const Color shirts[] = {Color::fromBytes(200, 120, 60), Color::fromBytes(230, 60, 60),
                            Color::fromBytes(60, 120, 220), Color::fromBytes(250, 210, 60),
                            Color::fromBytes(90, 190, 110), Color::fromBytes(240, 240, 240)};
    const Color flags[] = {Color::fromBytes(255, 220, 0), Color::fromBytes(255, 90, 40),
                           Color::fromBytes(40, 200, 255)};
    int made = 0;
    for (int tier = 0; tier < f.standTiers; ++tier) {
        // Radius and height repeat the formulas of the stands in buildStadium and must stay equal
        // to them, or the fans float or sink. Tier 2 is 12 units outside the rope with its top at
        // 4.0.
        const float r = f.boundaryRadius + 6 + 3.0f * static_cast<float>(tier);
        const float top = 1.2f + 1.4f * static_cast<float>(tier);
        for (int i = 0; i < f.fansPerTier; ++i) {
            // Each tier is shifted by half a place against the one below, so that fans do not
            // stand in straight lines behind each other.
            const float a = 2 * kPi * (static_cast<float>(i) + 0.5f * static_cast<float>(tier)) /
                            static_cast<float>(f.fansPerTier);
            if (nearAnEnd(a, screenGap)) continue;
            // Half of the fan's 1.6 units is added to the tier's top because a sprite is placed by
            // its centre.
            GameObject& figure = thing(app, "fan" + std::to_string(made), &stand.transform(),
                                       {r * std::sin(a), top + 0.8f, r * std::cos(a)});
            auto& body = figure.addComponent<engine::SpriteRenderer>();
            body.sprite = fan;
            body.pixelsPerUnit = kPixelsPerUnit;
            // `made` counts the fans really placed, not the loop steps, so names and colours run
            // on without holes past the sight screens. Fan 7 gets shirt 1 and flag 1. The 6 and
            // the 3 are the lengths of the arrays above.
            body.color = shirts[made % 6];
            auto& flag = thing(app, "banner", &figure.transform(), {0, 1.2f, 0})
                             .addComponent<engine::SpriteRenderer>();
            flag.sprite = banner;
            flag.pixelsPerUnit = kPixelsPerUnit;
            flag.color = flags[made % 3];
            // The fans face the field.
            figure.transform().setLocalEulerAngles({0, a * 180 / kPi, 0});
            crowd.fans.emplace_back(figure.addComponent<shell::pingPongCHeer>());
            ++made;
        }
    }
}

// A stadium round the rope: tiers of stands with their crowd, gaps for the two sight screens
// behind the bowler and the batter, and the sky above.
void buildStadium(App& app, const BattingField& f, const std::function<bool()>& cheering) {
    GameObject& stadium = thing(app, "stadium", nullptr, {0, 0, f.fieldCentreZ});
    // Half the angle the sight screen fills as seen from the field's centre, plus a margin of 0.08
    // radians. A screen 20 wide at radius 60 gives 0.165 + 0.08 = 0.245. The crowd uses the same
    // gap, so no fan stands where a stand is left out.
    const float screenGap = std::atan2(f.sightScreenWidth / 2, f.boundaryRadius) + 0.08f;
    for (float end : {-1.0f, 1.0f}) {
        look(app, stadium, MeshShape::Box, {f.sightScreenWidth, f.sightScreenHeight, 0.4f},
             Color::white(), {0, f.sightScreenHeight / 2, end * (f.boundaryRadius + 4)});
    }
    const float step = 2 * kPi / static_cast<float>(f.standSegments);
    for (int i = 0; i < f.standSegments; ++i) {
        // The angle of the segment's middle, hence the half step.
        const float a = step * (static_cast<float>(i) + 0.5f);
        if (nearAnEnd(a, screenGap)) continue;
        for (int tier = 0; tier < f.standTiers; ++tier) {
            const float r = f.boundaryRadius + 6 + 3.0f * static_cast<float>(tier);
            const float h = 1.2f + 1.4f * static_cast<float>(tier);
            // The width is the side of a polygon drawn round a circle of radius r, so neighbouring
            // segments meet, with 0.05 more to cover the seam. The tangent needs at least three
            // segments: at two it has no usable value.
            look(app, stadium, MeshShape::Box, {2 * r * std::tan(step / 2) + 0.05f, h, 3},
                 tier % 2 ? Color::fromBytes(70, 80, 100) : Color::fromBytes(95, 105, 125),
                 {r * std::sin(a), h / 2, r * std::cos(a)})
                .gameObject()
                .transform()
                .setLocalEulerAngles({0, a * 180 / kPi, 0});
        }
    }
    GameObject& sky = thing(app, "sky", &stadium.transform(), Vec3(0));
    const auto gradient = skySprite();
    constexpr int kPanels = 12;
    // Near enough that the renderer's distance haze leaves the gradient showing.
    constexpr float kSkyRadius = 110;
    for (int i = 0; i < kPanels; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / kPanels;
        auto& panel =
            look(app, sky, MeshShape::Quad, {2 * kSkyRadius * std::tan(kPi / kPanels) + 1, 320, 1},
                 Color::fromBytes(140, 190, 250),
                 {kSkyRadius * std::sin(a), 150, kSkyRadius * std::cos(a)});
        panel.sprite = gradient;
        // Facing the ground: a quad shows its face towards its -z.
        panel.gameObject().transform().setLocalEulerAngles({0, a * 180 / kPi + 180, 0});
    }
    buildCrowd(app, f, cheering, screenGap);
}

struct Cameras {
    Ref<engine::Camera> batting, follow;
};

// Follows the ball's position but not its spin: the follow camera keeps this object's up, which
// is the world's, so a rolling ball never turns the picture sideways or upside down.
class BallAnchor : public engine::Component {
public:
    Ref<Transform> ball;

protected:
    // The position is copied in the physics step and again in the frame, so that the anchor is up
    // to date in either when the camera reads it.
    void fixedUpdate() override { follow(); }
    void update() override { follow(); }

private:
    void follow() {
        if (ball) transform().setPosition(ball->position());
    }
};

Cameras buildCameras(App& app, const BattingField& f, GameObject& ball) {
    GameObject& batting = thing(app, "battingCam", nullptr, f.battingCamPosition);
    batting.setTag(engine::Camera::kMainCameraTag);
    batting.transform().lookAt(f.battingCamTarget);
    auto& battingCam = batting.addComponent<engine::Camera>();
    battingCam.fieldOfView = f.battingFieldOfView;
    // The anchor starts where the ball does, so the follow camera has a sensible target before the
    // first update.
    GameObject& anchor = thing(app, "ballAnchor", nullptr, f.releasePoint);
    anchor.addComponent<BallAnchor>().ball = ball.transform();
    GameObject& follow = thing(app, "followCam", nullptr, f.followCamPosition);
    follow.transform().lookAt({0, 0, f.fieldCentreZ});
    auto& followCam = follow.addComponent<engine::Camera>();
    followCam.fieldOfView = f.followFieldOfView;
    // Both cameras exist from the start but only the batting one is enabled; the delivery manager
    // receives the pair in build.
    followCam.setEnabled(false);
    follow.addComponent<shell::SmoothFollow>().target = anchor.transform();
    return {battingCam, followCam};
}

// --- the first-game help

// An arrow pointing up, 64 x 64 pixels: a head over a stem.
std::shared_ptr<const engine::Sprite> arrowSprite() {
    static const auto sprite = paintedSprite("arrow", 64, 64, [](int x, int y) {
        const int dx = std::abs(x - 32);
        if (y < 30) return dx <= y ? 255 : 0;  // rows from the top: the head widens downwards
        return dx <= 9 ? 255 : 0;
    });
    return sprite;
}

// A ring, 64 x 64 pixels, to circle a spot on the field.
std::shared_ptr<const engine::Sprite> ringSprite() {
    static const auto sprite = paintedSprite("ring", 64, 64, [](int x, int y) {
        const int r2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
        return r2 <= 31 * 31 && r2 >= 24 * 24 ? 255 : 0;
    });
    return sprite;
}

// An image with a sprite that lets touches through to whatever is below. The sprite pointer is
// dereferenced, so it must not be null.
engine::Image& picture(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                       const std::shared_ptr<const engine::Sprite>& sprite, Color color) {
    auto& image = widget(app, name, parent, at, size).addComponent<engine::Image>();
    image.sprite = *sprite;
    image.color = color;
    image.raycastTarget = false;
    return image;
}

// One hint: a panel over the whole stage with a pointer, and the hint's text in a dark box at
// `textAt` on the stage, localized now.
// The pointer's tip (arrows: the top middle) or centre (rings) goes on the step's target.
cricket::HelpTour::Step hintStep(App& app, Transform& tour, Vec2 stageSize, const char* name,
                                 const std::shared_ptr<const engine::Sprite>& pointerSprite,
                                 Vec2 pointerSize, Vec2 pivot, Vec2 textAt, const std::string& text,
                                 engine::Text** shown = nullptr) {
    GameObject& panel = widget(app, name, tour, {0, 0}, stageSize);
    const Color highlight = Color::fromBytes(255, 214, 0);
    engine::Image& pointer =
        picture(app, "pointer", panel.transform(), {0, 0}, pointerSize, pointerSprite, highlight);
    pointer.gameObject().getComponent<engine::RectTransform>()->pivot = pivot;
    GameObject& box = widget(app, "box", panel.transform(), textAt, {600, 130});
    box.addComponent<engine::Image>().color = Color::fromBytes(10, 20, 45, 235);
    engine::Text& words = label(app, "text", box.transform(), {0, 0}, {570, 120}, 32);
    words.resizeTextForBestFit = true;
    words.resizeTextMaxSize = 32;
    // Without the launcher, as when a scene is run by itself, the text is shown as it was passed
    // in.
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        launcher->localizeText(words, text, false);
    } else {
        words.text = text;
    }
    if (shown) *shown = &words;
    panel.setActive(false);
    // The target is left empty here; buildHelpTour fills it in for each step.
    return {panel, pointer.transform(), {}};
}

// The first-game help: the score row (or the challenge board), where the ball will bounce, and
// the swipe, one at a time over a dimmed field.
template <class G>
GameObject& buildHelpTour(App& app, GameObject& stage, cricket::BattingMatchController<G>& game,
                          const Ref<engine::Camera>& view, const BattingField& f) {
    const Vec2 size = stage.getComponent<engine::RectTransform>()->size();
    GameObject& hint = widget(app, "controlHint", stage.transform(), {0, 0}, size);
    hint.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 120);
    auto& tour = hint.addComponent<cricket::HelpTour>();
    // Static because `t` may refer to it: the fallback has to outlive the choice below.
    static const shell::LocalizationData none;
    const shell::LocalizationData& t =
        shell::game_utility::Inst ? shell::game_utility::Inst->_localData : none;
    Transform& at = hint.transform();
    const auto arrow = arrowSprite();

    cricket::HelpTour::Step score = hintStep(app, at, size, "scoreHint", arrow, {70, 90}, {0.5f, 1},
                                             {0, 250}, t.yourInformationMsg);
    // Points at the first player's score row if there is one, else at the score card. buildBoards
    // must have run already, since it sets both; in a challenge it makes no rows.
    const Ref<GameObject> scoreTarget = game._gamePlayers.empty()
                                            ? game.scoreCardRect
                                            : Ref<GameObject>(game._gamePlayers[0]->gameObject());
    // Worked out when it is called, so the pointer follows a row that has moved since the scene
    // was built. The tip goes to the middle of the lower edge, 6 pixels below it.
    score.target = [scoreTarget] {
        if (!scoreTarget) return Vec3(0);
        const engine::ScreenRect rect =
            scoreTarget->getComponent<engine::RectTransform>()->screenRect();
        return Vec3((rect.min.x + rect.max.x) / 2, rect.min.y - 6, 0);
    };

    cricket::HelpTour::Step marker = hintStep(app, at, size, "markerHint", ringSprite(), {150, 150},
                                              {0.5f, 0.5f}, {0, 40}, t.ballIndicatorMsg);
    // A point on the middle line, 2 units further towards the batter than halfway between the
    // bowler's stumps and the start of the swing. With those at -10 and 8 it is at z = -1 + 2 = 1.
    const Vec3 goodLength{0, 0, (f.swingStartZ + f.bowlerStumpsZ) / 2 + 2};
    marker.target = [view, goodLength] {
        return view ? view->worldToScreenPoint(goodLength) : Vec3(0);
    };

    engine::Text* swipeText = nullptr;
    cricket::HelpTour::Step swipe = hintStep(app, at, size, "swipeHint", arrow, {110, 220},
                                             {0.5f, 1}, {0, -290}, t.SwipeMessage, &swipeText);
    // Where the thumb swipes: low in the middle of the screen.
    swipe.target = [width = app.screenWidth(), height = app.screenHeight()] {
        return Vec3(static_cast<float>(width) / 2, static_cast<float>(height) * 0.2f, 0);
    };
    game.controlHintLbl = *swipeText;
    // The list copies the steps, so their targets have to be set before this line.
    tour.steps = {score, marker, swipe};
    hint.setActive(false);
    return hint;
}

}  // namespace

// The position is relative to the parent; with a null parent it is the place in the world.
GameObject& thing(App& app, const std::string& name, Transform* parent, Vec3 position) {
    GameObject& object = app.createObject(name, parent);
    object.transform().setLocalPosition(position);
    return object;
}

// Puts the shape on a child of its own, so that the size scales neither the owner nor its
// colliders and other children. One owner can carry several looks. To turn a shape, turn the
// returned renderer's object, not the owner.
engine::MeshRenderer& look(App& app, GameObject& owner, MeshShape shape, Vec3 size, Color color,
                           Vec3 offset) {
    GameObject& mesh = thing(app, "mesh", &owner.transform(), offset);
    mesh.transform().setLocalScale(size);
    auto& renderer = mesh.addComponent<engine::MeshRenderer>();
    renderer.shape = shape;
    renderer.color = color;
    return renderer;
}

GameObject& widget(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size) {
    GameObject& made = engine::createWidget(app, name, &parent);
    made.getComponent<engine::RectTransform>()->sizeDelta = size;
    made.transform().setLocalPosition({at.x, at.y, 0});
    return made;
}

engine::Text& label(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                    int fontSize, const std::string& text) {
    auto& made = widget(app, name, parent, at, size).addComponent<engine::Text>();
    made.fontSize = fontSize;
    made.text = text;
    made.raycastTarget = false;
    return made;
}

// Makes one large hidden label per text, named after it and stacked in the same place. lblObjs
// grows in the order of `texts`, so an index into it follows the caller's order.
void addLabelTexts(App& app, cricket::ResultLabel& animate,
                   std::initializer_list<const char*> texts) {
    Transform& root = animate.transform();
    for (const char* text : texts) {
        engine::Text& shown = label(app, text, root, {0, 0}, {500, 220}, 110, text);
        shown.color = Color::fromBytes(255, 214, 0);
        shown.gameObject().setActive(false);
        animate.lblObjs.emplace_back(shown.gameObject());
    }
}

void playIntro(GameObject& overlay, cricket::IntroOverlay& intro) {
    auto& animator = overlay.addComponent<engine::Animator>();
    // Runs on real time, so the intro still plays and ends while the game's time scale is zero.
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    const Ref<cricket::IntroOverlay> self(intro);
    animator.addClip({"intro",
                      2.5,
                      false,
                      {{0.0,
                        [self] {
                            if (self) self->OnAnimationStart();
                        }},
                       {2.5,
                        [self] {
                            if (self) self->OnAnimationFinished();
                        }}},
                      ""});
}

// Turns a bearing in degrees and a radius into a place on the ground. Bearing 0 points from the
// field's centre towards smaller z, the bowler's end, and 90 towards +x: radius 20 at bearing 90
// gives x = 20 at the centre's z.
Vec3 placeOf(const BattingField& f, FielderSpot spot) {
    const float bearing = spot.bearing * kPi / 180;
    return {spot.radius * std::sin(bearing), 0, f.fieldCentreZ - spot.radius * std::cos(bearing)};
}

// Fills in the score card, with three label and value pairs for a challenge, or one pair for the
// overs plus the players' score rows for a match. The controller's fields of the other form are
// not set here.
template <class G>
void BattingScene<G>::buildBoards(App& app, Transform& stage,
                                  cricket::BattingMatchController<G>& game, bool challenge) {
    // Just below the score rows (down to y 470): a card of the screens' look, the match's one
    // row of overs kept small so the field stays in sight.
    const engine::Vec2 size = challenge ? engine::Vec2(660, 150) : engine::Vec2(460, 84);
    // The card's top edge stays at 465 for either size: the centre is at 390 when it is 150 high
    // and at 423 when it is 84 high.
    GameObject& card = shell::kit::panel(app, "scoreCard", stage, {0, 465 - size.y / 2}, size,
                                         shell::kit::Surface::Card);
    game.scoreCardRect = card;
    game.scoreCardRef = widget(app, "scoreCardRef", stage, {0, 390}, {10, 10});
    Transform& at = card.transform();
    if (challenge) {
        game.ballLbl = label(app, "ballLbl", at, {-210, 40}, {200, 40}, 26);
        game.ballTxt = label(app, "ballTxt", at, {-210, -10}, {200, 50}, 36);
        game.targetLbl = label(app, "targetLbl", at, {0, 40}, {200, 40}, 26);
        game.targetTxt = label(app, "targetTxt", at, {0, -10}, {220, 50}, 36);
        game.wicketLbl = label(app, "wicketLbl", at, {210, 40}, {200, 40}, 26);
        game.wicketTxt = label(app, "wicketTxt", at, {210, -10}, {200, 50}, 36);
    } else {
        game.overLbl = label(app, "overLbl", at, {-105, 0}, {200, 50}, 30);
        game.overTxt = label(app, "overTxt", at, {105, 0}, {200, 60}, 40);
        game._gamePlayers = match::screens::buildScoreRows<G>(app, stage);
    }
}

template <class G>
void BattingScene<G>::build(App& app, bool challenge) {
    const BattingField& f = f_;
    GameObject& stage = match::screens::buildStage(app);
    Transform& at = stage.transform();

    GameObject& controllerObject = app.createObject("gameUIController");
    cricket::BattingMatchController<G>& game = addController(controllerObject);
    const Ref<cricket::BattingMatchController<G>> gameRef(game);

    // Lives only during the build. The shirt painter it points to belongs to the App, and nothing
    // built here keeps a reference to the Team itself.
    Team team;
    buildSounds(app);
    buildGround(app, f);
    buildStumps(app, f);
    buildScoring(app);
    buildFielders(app, f, team);
    const Bowler bowling = buildBowler(app, f, team);
    GameObject& bowler = *bowling.object;
    cricket::BallFlight& ball = buildBall(app, f, [this](GameObject& made) -> cricket::BallFlight& {
        return addBallController(made);
    });
    const Cameras cameras = buildCameras(app, f, ball.gameObject());
    engine::Animator& umpire = buildUmpire(app, f, team);
    // Shared by the batter and the crowd, so both start and stop cheering on the same flag. It
    // answers false once the controller is gone.
    const auto cheering = [gameRef] { return gameRef && gameRef->isCrowdCheer; };
    engine::Animator& batter = buildBatter(app, f, team, cheering);
    buildStadium(app, f, cheering);
    for (float side : {-1.0f, 1.0f}) {
        GameObject& fountain =
            thing(app, "fountain", nullptr, {side * 14, 0, f.fieldCentreZ - f.boundaryRadius});
        auto& sparks = fountain.addComponent<engine::ParticleSystem>();
        sparks.emissionRate = 60;
        game._fountainSystem.emplace_back(sparks);
    }

    GameObject& sampler = app.createObject("inputManager");
    sampler.addComponent<cricket::InputManager>().mainCam = cameras.batting;
    GameObject& swipeTrail = thing(app, "swipeTrail", nullptr, Vec3(0));
    swipeTrail.addComponent<engine::TrailRenderer>().time = 0.25;
    GameObject& flick = app.createObject("flick");
    auto& gesture = flick.addComponent<cricket::HitShot>();
    gesture._Force.Max = f.swipeForceMax;
    gesture._TrailParticle = swipeTrail;
    flick.addComponent<engine::LineRenderer>();
    // Starts inactive; the controller is given this object below as _FlickObj, so swipes are not
    // read until it is switched on.
    flick.setActive(false);

    GameObject& managerObject = app.createObject("uiManager");
    cricket::DeliveryManager& manager = addDeliveryManager(managerObject);
    manager.bowlerPlayer = bowler;
    // A ball for show, attached to the bowler's hand so that it moves with the arm. It has no
    // collider or body and is 1.3 times as wide as the real ball, which waits at the release
    // point.
    GameObject& heldBall = thing(app, "heldBall", bowling.hand, Vec3(0));
    look(app, heldBall, MeshShape::Sphere, Vec3(2.6f * f.ballRadius), Color::fromBytes(200, 30, 30),
         {0, -0.06f, 0});
    manager.bowlerballObj = &heldBall;
    manager.ballObj = ball.gameObject();
    // Spin first, then fast. The cameras in the next line are ordered too: batting, then follow.
    manager.ballingEnums = {f.spin, f.fast};
    manager.gameCam = {cameras.batting, cameras.follow};
    manager.RoundStart = f.roundStart;

    game.winPrefab = match::screens::templatePath<G>("winUI");
    game.challengeWinPrefab = match::screens::templatePath<G>("challengeWinUI");
    game.animatePrefab = labelTemplate();
    game._FlickObj = flick;
    game.bowlerMeshObject = bowler;
    buildBoards(app, at, game, challenge);
    game.animateScoreParent = widget(app, "labels", at, {0, 120}, {500, 220}).transform();
    GameObject& back = widget(app, "back", at, {-300, 580}, {70, 70});
    back.addComponent<engine::Image>().color = Color::fromBytes(255, 255, 255, 200);
    back.addComponent<engine::Button>().onClick = [gameRef] {
        if (gameRef) gameRef->ExitGame();
    };
    game.backBtn = back;
    game.controlHintObj = buildHelpTour(app, stage, game, cameras.batting, f);
    // The game's own additions come last, when every part they are handed exists.
    finish(app, {&at, &ball.gameObject(), &bowler, umpire, batter, cameras.batting, cameras.follow},
           challenge);
    // Looked up after finish so that an intro added there is found. Where there is one, the help
    // is told which overlay it replaces; otherwise that field stays as it was.
    if (Transform* intro = at.find("introOverlay")) {
        game.controlHintObj->template getComponent<cricket::HelpTour>()->replaces =
            intro->gameObject();
    }
    match::screens::buildPreloader<G>(app);
}

// The template's members are defined in this source file, so they are instantiated here for both
// games. A further game type needs its own line, or linking fails.
template class BattingScene<match::Cricket>;
template class BattingScene<match::Pogwick>;

}  // namespace scenes
