/*
 * Builds the pieces the team battle's scenes are put together from: UI widgets, world sprites and
 * quads, 2D bodies, sounds and the head-up display. The UI helpers stack: widget makes a sized
 * rectangle, panel, picture and label put one component on it, and sideBar and buildHud arrange
 * those into the two bars and wire them into the frame. Objects are made through the App and
 * handed back by reference, so callers hold nothing to free. A mini-game scene calls
 * beginGameScene first, then adds its world and the HUD. The clip cache is the state the calls
 * share.
 */
#include "scenes/rallyon/common.h"

#include <map>

#include "engine/camera/camera.h"
#include "engine/sound/sound.h"

namespace scenes::rallyon_kit {
namespace {

// Clips already asked for, keyed by file name. A null entry records a file that failed to load, so
// it is neither read nor warned about again. The folder is taken from the config when this is
// constructed; a later change there is not seen.
struct Clips {
    explicit Clips(App& app) : folder(app.config().assetsFolder) {}
    std::string folder;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> loaded;
};

constexpr int kNameFont = 44;
constexpr int kScoreFont = 84;

}  // namespace

GameObject& widget(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size) {
    GameObject& made = engine::createWidget(app, name, &parent);
    made.getComponent<engine::RectTransform>()->sizeDelta = size;
    made.transform().setLocalPosition({at.x, at.y, 0});
    return made;
}

GameObject& fullScreen(App& app, const std::string& name, Transform& parent) {
    GameObject& made = engine::createWidget(app, name, &parent);
    made.getComponent<engine::RectTransform>()->stretch();
    return made;
}

// The same border on all four sides keeps the rounded corners unstretched at any size, as long as
// the panel is at least two borders (56 pixels) wide and high. Unlike picture and label, it leaves
// raycastTarget at its default.
engine::Image& panel(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                     Color color) {
    auto& image = widget(app, name, parent, at, size).addComponent<engine::Image>();
    image.sprite = *rallyon_art::roundedBox();
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom =
        rallyon_art::kRoundedBorder;
    image.color = color;
    return image;
}

engine::Image& picture(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                       const rallyon_art::SpritePtr& sprite) {
    auto& image = widget(app, name, parent, at, size).addComponent<engine::Image>();
    // A null sprite leaves a plain Image instead of dereferencing null.
    if (sprite) image.sprite = *sprite;
    image.raycastTarget = false;
    return image;
}

// fontSize is the upper limit: best fit shrinks a long text to stay within `size`, so callers
// choose the box as carefully as the font.
engine::Text& label(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                    int fontSize, const std::string& text, Color color) {
    auto& made = widget(app, name, parent, at, size).addComponent<engine::Text>();
    made.fontSize = fontSize;
    made.text = text;
    made.color = color;
    made.raycastTarget = false;
    made.resizeTextForBestFit = true;
    made.resizeTextMaxSize = fontSize;
    // The lower limit must not pass the upper one: a 48 font may shrink to 28, while a 20 font
    // gets 20 for both and stays fixed.
    made.resizeTextMinSize = std::min(fontSize, 28);
    return made;
}

// The result holds references into the made objects, so it must not be used after the button is
// destroyed.
Button button(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size, Tone tone,
              const std::string& caption, std::function<void()> onClick) {
    shell::kit::ButtonParts parts = shell::kit::button(app, name, parent, at, size, tone, caption);
    parts.button->onClick = std::move(onClick);
    // Big enough to read on a small phone, however wide the word.
    const int readable = static_cast<int>(std::min(size.y * 0.4f, 52.0f));
    // Only raises the kit's size, never lowers it. A 110 high button asks for 44, a 100 high one
    // for 40, and from 130 up the limit of 52 holds. Both sizes change together so that best fit
    // may reach the new one.
    if (parts.caption->resizeTextMaxSize < readable)
        parts.caption->fontSize = parts.caption->resizeTextMaxSize = readable;
    return {*parts.button, *parts.object->getComponent<engine::Image>(), *parts.caption};
}

// Reads the colours by really applying each tone to the face, so the kit stays the one place that
// defines them. The face is left in the Choice tone; a caller that wants it quiet has to set that
// afterwards.
std::array<Color, 2> choiceColors(engine::Image& face) {
    shell::kit::setTone(face.gameObject(), Tone::Neutral);
    const Color quiet = face.color;
    shell::kit::setTone(face.gameObject(), Tone::Choice);
    return {quiet, face.color};
}

// Gives null when there is no assets folder or the file can't be loaded, so callers must be ready
// for a null clip.
std::shared_ptr<const engine::AudioClip> clip(App& app, const std::string& file) {
    Clips& clips = app.extension<Clips>();
    if (clips.folder.empty()) return nullptr;
    auto found = clips.loaded.find(file);
    if (found != clips.loaded.end()) return found->second;
    engine::sound::Probed probed = engine::sound::load(clips.folder + "/sounds/" + file);
    auto made =
        probed.ok() ? std::make_shared<const engine::AudioClip>(std::move(probed.clip)) : nullptr;
    if (!made) app.log().warning("rallyon: no sound " + file);
    // Stores failures too, which is what limits the warning to once per file.
    return clips.loaded.emplace(file, made).first->second;
}

// The source sits on a child object named after the file, so one owner can carry several. A
// missing file still gives a valid source, only with a null clip.
engine::AudioSource& sound(App& app, GameObject& owner, const std::string& file, bool loop) {
    auto& source = app.createObject(file, &owner.transform()).addComponent<engine::AudioSource>();
    source.clip = clip(app, file);
    source.loop = loop;
    return source;
}

// The state is ensured before anything is built, so that aiDifficulty and the HUD can be used once
// this returns.
rallyon::RallyonUtility* beginGameScene(App& app, std::string_view scene) {
    rallyon::RallyonUtility* state = rallyon::RallyonUtility::ensure(app, scene);
    camera2d(app, kBackdrop);
    app.extension<engine::Physics2D>().setGravity({0, 0});
    return state;
}

int aiDifficulty(int sceneDefault) {
    const rallyon::RallyonUtility* state = rallyon::RallyonUtility::Inst;
    // Tests whether a choice is present, not its value: a chosen 0 wins over a scene default of 2.
    // The clamp covers both sources, so a 5 from either becomes 2.
    return std::clamp(state && state->aiDifficulty ? *state->aiDifficulty : sceneDefault, 0, 2);
}

engine::Camera& camera2d(App& app, Color background) {
    GameObject& object = app.createObject("Main Camera");
    object.setTag(engine::Camera::kMainCameraTag);
    object.transform().setPosition({0, 0, -10});
    auto& camera = object.addComponent<engine::Camera>();
    camera.projection = engine::Projection::Orthographic;
    // Half the visible height: 2 * 9.6 gives the 19.2 units that stripedGrass also fills.
    camera.orthographicSize = 9.6f;
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = background;
    return camera;
}

// The picture goes on a child, so it can be shifted or turned without moving the owner or its
// collider.
engine::SpriteRenderer& sprite(App& app, GameObject& owner, const rallyon_art::SpritePtr& picture,
                               float size, int order, Vec3 offset) {
    GameObject& look = app.createObject("look", &owner.transform());
    look.transform().setLocalPosition(offset);
    auto& renderer = look.addComponent<engine::SpriteRenderer>();
    renderer.sprite = picture;
    renderer.sortingOrder = order;
    // Scales by width alone; the height follows the picture's proportions. A 256 pixel wide
    // picture at size 2 gets 128 pixels a unit. `size` must not be zero, and without a picture 100
    // is a mere filler.
    renderer.pixelsPerUnit = picture ? static_cast<float>(picture->rect.width) / size : 100;
    return renderer;
}

// The size is set as the object's scale, so anything parented to a quad would be stretched with
// it. With a null parent `at` is a world position.
engine::MeshRenderer& quad(App& app, Transform* parent, Vec3 at, Vec2 size, Color color,
                           int order) {
    GameObject& object = app.createObject("quad", parent);
    object.transform().setLocalPosition(at);
    object.transform().setLocalScale({size.x, size.y, 1});
    auto& renderer = object.addComponent<engine::MeshRenderer>();
    renderer.shape = engine::MeshShape::Quad;
    renderer.color = color;
    renderer.sortingOrder = order;
    return renderer;
}

void stripedGrass(App& app, Color base, Color stripe) {
    quad(app, nullptr, {0, 0, 2}, {10.8f, 19.2f}, base, 0);
    // Bands -4, -2, 0, 2 and 4 centre the stripes at y -6.4, -3.2, 0, 3.2 and 6.4, leaving 1.6
    // units of base between them. Both colours share order 0, so the stripes lie slightly nearer
    // the camera, at 1.9 against 2.
    for (int band = -4; band <= 4; band += 2)
        quad(app, nullptr, {0, 1.6f * static_cast<float>(band), 1.9f}, {10.8f, 1.6f}, stripe, 0);
}

GameObject& roundBody(App& app, const std::string& name, Vec3 at, float radius, float drag,
                      float density) {
    GameObject& body = app.createObject(name);
    body.transform().setPosition(at);
    auto& rb = body.addComponent<engine::Rigidbody2D>();
    // Set per body as well, so it doesn't depend on the scene having switched off the world's
    // gravity.
    rb.gravityScale = 0;
    rb.freezeRotation = true;
    rb.drag = drag;
    auto& shape = body.addComponent<engine::CircleCollider2D>();
    shape.radius = radius;
    shape.density = density;
    return body;
}

GameObject& boundsHolder(App& app, const std::string& name, float up, float down, float left,
                         float right) {
    GameObject& holder = app.createObject(name);
    // The order of the children is their meaning, so it must stay up, down, left, right. The
    // values are signed coordinates, not distances: a field reaching 7.6 downwards passes -7.6.
    const Vec3 points[4] = {{0, up, 0}, {0, down, 0}, {left, 0, 0}, {right, 0, 0}};
    for (const Vec3& at : points)
        app.createObject("edge", &holder.transform()).transform().setPosition(at);
    return holder;
}

namespace {

// The object itself keeps scale 1 and the quad child carries the size, so collider and picture
// match. Without friction a sliding body keeps its speed along the wall.
void wall(App& app, const std::string& name, Vec2 at, Vec2 size, float bounce, Color color) {
    GameObject& object = app.createObject(name);
    object.transform().setPosition({at.x, at.y, 0});
    auto& box = object.addComponent<engine::BoxCollider2D>();
    box.size = size;
    box.bounciness = bounce;
    box.friction = 0;
    quad(app, &object.transform(), {0, 0, 0}, size, color, 3);
}

}  // namespace

// The inner faces of the walls lie exactly at `half`; the thickness goes outwards. goalHalfWidth
// must be smaller than half.x, or the end walls have no width.
void goalTable(App& app, Vec2 half, float goalHalfWidth, float goalDepth, float bounce, Color rim,
               Color goalColor) {
    constexpr float kThick = 0.4f;
    // `side` is used twice: left and right for the side walls, bottom and top for the end walls
    // and goals. The side walls are longer by one thickness at each end, which closes the corners.
    for (float side : {-1.0f, 1.0f}) {
        wall(app, "wall", {side * (half.x + kThick / 2), 0}, {kThick, 2 * half.y + 2 * kThick},
             bounce, rim);
        // With half.x 5 and a mouth of 1.5, each end wall is 3.5 wide and centred at 3.25, so it
        // runs from 1.5 to 5.
        const float width = half.x - goalHalfWidth;
        for (float end : {-1.0f, 1.0f})
            wall(app, "end", {end * (goalHalfWidth + width / 2), side * (half.y + kThick / 2)},
                 {width, kThick}, bounce, rim);
        GameObject& goal = app.createObject(side > 0 ? "Goal_Opp" : "Goal_Local");
        goal.transform().setPosition({0, side * (half.y + goalDepth / 2), 0});
        const Vec2 size{2 * goalHalfWidth, goalDepth};
        goal.addComponent<engine::BoxCollider2D>().size = size;
        quad(app, &goal.transform(), {0, 0, 0}, size, goalColor, 3);
    }
}

namespace {

// Where a bar's parts sit, from the bar's centre. Both scores share one column; the top bar
// starts right of the exit button and ends with the clock, the bottom one ends with the info
// button, so that nothing of the HUD lies over the field.
struct BarLayout {
    float picture, name, logo, team;
};
constexpr BarLayout kTopBar{-320, -235, -207, -170};
constexpr BarLayout kBottomBar{-430, -345, -317, -280};
// The score's box is 180 wide, so it starts 90 left of this, at 125; names and teams must end
// there.
constexpr float kScoreX = 215;
constexpr float kCornerX = 440;

// One side's bar: picture, name, team and score, at the top (the opponent) or the bottom.
GameObject& sideBar(App& app, rallyon::MiniGameFrame& frame, Transform& canvas, int side) {
    const bool top = side == 1;
    const BarLayout& at = top ? kTopBar : kBottomBar;
    GameObject& bar = engine::createWidget(app, top ? "oppBar" : "userBar", &canvas);
    auto& rect = *bar.getComponent<engine::RectTransform>();
    // Anchors span the canvas's width, so a sizeDelta x of 0 means full width. The pivot lies on
    // the same edge as the anchors, which keeps all 190 pixels of height on the screen.
    rect.anchorMin = {0, top ? 1.0f : 0.0f};
    rect.anchorMax = {1, top ? 1.0f : 0.0f};
    rect.pivot = {0.5f, top ? 1.0f : 0.0f};
    rect.sizeDelta = {0, 190};
    auto& shade = bar.addComponent<engine::Image>();
    shade.color = Color{0.04f, 0.06f, 0.14f, 0.82f};
    shade.raycastTarget = false;
    // Made before the picture so that it is drawn beneath it; (136 - 120) / 2 leaves 8 pixels of
    // accent showing on each side.
    GameObject& frameRing =
        widget(app, "pictureRing", bar.transform(), {at.picture, 0}, {136, 136});
    auto& ringImage = frameRing.addComponent<engine::Image>();
    ringImage.sprite = *rallyon_art::dot();
    ringImage.color = kAccent;
    ringImage.raycastTarget = false;
    GameObject& shown = widget(app, "picture", bar.transform(), {at.picture, 0}, {120, 120});
    auto& raw = shown.addComponent<engine::RawImage>();
    raw.color = Color::fromBytes(60, 70, 120);
    raw.raycastTarget = false;
    auto& loader = shown.addComponent<shell::IMGLoader>();
    loader.icon = raw;
    frame._profileImgs[static_cast<std::size_t>(side)] = loader;
    // Names and teams grow rightwards from their left edge, up to the score's column.
    const float nameWidth = kScoreX - 90 - at.name;
    // Labels are placed by their centre, so the left edge needs half the width added. On top the
    // name is 125 + 235 = 360 wide and centred at -55.
    engine::Text& name = label(app, "name", bar.transform(), {at.name + nameWidth / 2, 30},
                               {nameWidth, 60}, kNameFont, side == 0 ? "You" : "");
    name.alignment = engine::TextAnchor::MiddleLeft;
    frame._Names[static_cast<std::size_t>(side)] = name;
    const int team = side == 0 ? frame.yourTeam() : frame.oppTeam();
    picture(app, "logo", bar.transform(), {at.logo, -34}, {56, 56}, rallyon_art::teamLogo(team));
    const float teamWidth = kScoreX - 90 - at.team;
    engine::Text& city =
        label(app, "team", bar.transform(), {at.team + teamWidth / 2, -34}, {teamWidth, 50}, 34,
              rallyon::teamName(shell::game_utility::Inst, team), Color::fromBytes(190, 200, 225));
    city.alignment = engine::TextAnchor::MiddleLeft;
    engine::Text& score =
        label(app, "score", bar.transform(), {kScoreX, 0}, {180, 110}, kScoreFont, "0", kAccent);
    score.fontStyle = engine::FontStyle::Bold;
    frame._Scores[static_cast<std::size_t>(side)] = score;
    return bar;
}

}  // namespace

Transform& buildHud(App& app, rallyon::MiniGameFrame& frame, const std::string& music) {
    GameObject& canvas = engine::createCanvas(app, "Canvas");
    Transform& oppBar = sideBar(app, frame, canvas.transform(), 1).transform();
    Transform& userBar = sideBar(app, frame, canvas.transform(), 0).transform();
    Transform& stage = canvas.transform();
    // The buttons hold a Ref and test it, so a tap after the frame is gone does nothing.
    engine::Ref<rallyon::MiniGameFrame> game(frame);
    // `what` is kept as a bare pointer, so pass string literals only.
    auto click = [game](const char* what) {
        return [game, what] {
            if (game) game->onUIClick(what);
        };
    };
    button(app, "exit", oppBar, {-470, 0}, {110, 110}, Tone::Danger, "\u00d7", click("exit"));
    button(app, "info", userBar, {kCornerX + 20, 0}, {100, 100}, Tone::Choice, "?", click("info"));
    // Without a clock timerTxt is not set here, so code that writes the time must allow for that.
    if (frame.showsClock()) {
        engine::Image& face = panel(app, "clock", oppBar, {kCornerX, 0}, {180, 84}, kPanel);
        engine::Text& clock = label(app, "timer", face.transform(), {0, 0}, {164, 70}, 48, "00:30");
        clock.fontStyle = engine::FontStyle::Bold;
        frame.timerTxt = clock;
    }
    // An empty name means no music, and _bgSFX is then left untouched. The volume is read once, at
    // this moment.
    if (!music.empty()) {
        engine::AudioSource& source = sound(app, frame.gameObject(), music, true);
        source.setVolume(frame._volume);
        frame._bgSFX = source;
    }
    return stage;
}

}  // namespace scenes::rallyon_kit
