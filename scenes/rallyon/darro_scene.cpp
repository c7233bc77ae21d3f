// "Rallyon_Darro": the pitch with both stumps and their goals, the ball spots, the ball bounds
// and the ball template.
#include "rallyon/darro/darro.h"
#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

using namespace rallyon_kit;

// The scene's measures in world units, with the origin at the middle of the screen. Stumps, goals
// and bounds are mirrored from the one positive value, so both ends move together.
struct DarroValues {
    float stumpsY = 6.3f;
    Vec2 goalSize{1.4f, 0.6f};
    float ballRadius = 0.36f;
    float dragSpeed = 20;  // a dragged ball follows the finger this fast, units a second
    Vec2 bounds{5.3f, 7.6f};
    // The centre and spacing put the spots at x -2.8, 0 and 2.8 and y -4.5, -2.6 and -0.7, all in
    // the player's lower half.
    Vec2 spotCentre{0, -2.6f};
    Vec2 spotSpacing{2.8f, 1.9f};
    int difficulty = 0;
};
const DarroValues kDarro;

// Registration and the ball controller both use this key; the two must agree for a ball to be
// made.
constexpr const char* kBall = "Rallyon/Darro/Ball";

// Registers a recipe, not a ball: the function builds a complete new one each time it is run.
void registerBall(App& app) {
    app.registerTemplate(kBall, [](App& a) -> GameObject& {
        GameObject& ball = a.createObject("ball");
        ball.transform().setLocalScale(Vec3(0.2f));
        auto& rb = ball.addComponent<engine::Rigidbody2D>();
        rb.gravityScale = 0;
        rb.freezeRotation = true;
        rb.drag = 0.5f;
        auto& shape = ball.addComponent<engine::CircleCollider2D>();
        shape.radius = kDarro.ballRadius;
        shape.bounciness = 0.3f;
        auto& move = ball.addComponent<rallyon::Darro_BallMovement>();
        move.body = rb;
        move.movementSpeed = kDarro.dragSpeed;
        // Disc and collider come from the same radius, so what is seen is what collides. Orders 6
        // and 7 keep the ball above the stumps at 4 and 5.
        sprite(a, ball, rallyon_art::dot(), 2 * kDarro.ballRadius, 6).color = Color::fromBytes(200, 30, 40);
        sprite(a, ball, rallyon_art::ring(), 2 * kDarro.ballRadius * 0.8f, 7).color = Color{1, 1, 1, 0.7f};
        return ball;
    });
}

// Only the picture's child is turned, by 180 degrees for the upper end; the returned object stays
// unrotated. Knocked stumps get the higher order, so they cover standing ones at the same spot.
engine::GameObject& stumpsAt(App& app, const std::string& name, float y, bool knocked) {
    GameObject& picture = app.createObject(name);
    picture.transform().setPosition({0, y + 0.5f, 0});
    sprite(app, picture, rallyon_art::stumps(knocked), 1.8f, knocked ? 5 : 4)
        .gameObject()
        .transform()
        .setLocalEulerAngles({0, 0, y > 0 ? 180.0f : 0.0f});
    return picture;
}

// Lays the ground from back to front: grass at depth 2 and 1.9, the pitch at 1.5, the crease lines
// at 1, with sorting orders rising the same way. `ui` and `ai` must exist already, as their fields
// are filled here.
void buildPitch(App& app, rallyon::Darro_UI& ui, rallyon::Darro_AiScript& ai) {
    stripedGrass(app, Color::fromBytes(40, 128, 62), Color::fromBytes(46, 140, 70));
    quad(app, nullptr, {0, 0, 1.5f}, {3.2f, 14.6f}, Color::fromBytes(204, 180, 120), 1);
    for (float y : {-5.4f, 5.4f}) quad(app, nullptr, {0, y, 1}, {3.6f, 0.06f}, Color::white(), 2);
    for (float side : {-1.0f, 1.0f}) {
        const bool top = side > 0;
        GameObject& goal = app.createObject(top ? "Goal_Opp" : "Goal_Local");
        goal.transform().setPosition({0, side * kDarro.stumpsY, 0});
        goal.addComponent<engine::BoxCollider2D>().size = kDarro.goalSize;
        // The bull's eye behind the stumps.
        GameObject& eye = app.createObject("bullsEye");
        eye.transform().setPosition({0, side * kDarro.stumpsY, 0});
        sprite(app, eye, rallyon_art::ring(), 2.6f, 2).color = Color{1, 1, 1, 0.6f};
        sprite(app, eye, rallyon_art::ring(), 1.6f, 2).color = Color{1, 0.85f, 0.2f, 0.8f};
        stumpsAt(app, top ? "oppStumps" : "userStumps", side * kDarro.stumpsY, false);
        // The AI throws at the player's end, so it gets the bottom goal.
        if (!top) ai.targetStump = goal;
    }
    ui.userHitStumpObj = stumpsAt(app, "userHitStumpObj", -kDarro.stumpsY, true);
    ui.oppHitStumpObj = stumpsAt(app, "oppHitStumpObj", kDarro.stumpsY, true);
    const Vec2 b = kDarro.bounds;
    boundsHolder(app, "BallBoundary", b.y, -b.y, -b.x, b.x);
    GameObject& spots = app.createObject("pitchPoisition");
    spots.transform().setPosition({kDarro.spotCentre.x, kDarro.spotCentre.y, 0});
    // The holder itself serves as the middle spot and the other eight are its children, which
    // makes nine. Row 1, column -1 has the local offset (-2.8, 1.9) and so lands at (-2.8, -0.7)
    // in the world.
    for (int row = -1; row <= 1; ++row) {
        for (int col = -1; col <= 1; ++col) {
            GameObject* spot = &spots;
            if (row != 0 || col != 0) {
                spot = &app.createObject("spot", &spots.transform());
                spot->transform().setLocalPosition({col * kDarro.spotSpacing.x, row * kDarro.spotSpacing.y, 0});
            }
            // The spot's ring lies outside the holder: every object below it is a spot.
            GameObject& mark = app.createObject("mark");
            mark.transform().setPosition(spot->transform().position());
            sprite(app, mark, rallyon_art::ring(), 0.9f, 2).color = Color{1, 1, 1, 0.35f};
        }
    }
}

// beginGameScene comes first because aiDifficulty reads the state it ensures. The HUD takes `ui`
// as its frame, so that component has to be added before buildHud runs.
void buildDarro(App& app) {
    beginGameScene(app, "Rallyon_Darro");
    // The AI's turn comes before a new ball in the same frame, so each new ball is the
    // player's to take for a second.
    auto& ai = app.createObject("Darro_AiScript").addComponent<rallyon::Darro_AiScript>();
    ai.difficulty = aiDifficulty(kDarro.difficulty);
    auto& balls = app.createObject("Darro_BallController").addComponent<rallyon::Darro_BallController>();
    balls.ballTemplate = kBall;
    GameObject& screen = app.createObject("Darro_UI");
    auto& ui = screen.addComponent<rallyon::Darro_UI>();
    buildPitch(app, ui, ai);
    ui._stumpSFX = sound(app, screen, "stumps_1.wav", false);
    // The first clip was already loaded for _stumpSFX and comes from the cache. A missing file
    // leaves a null in the list.
    ui.stumpoutClips = {clip(app, "stumps_1.wav"), clip(app, "stumps_2.wav"), clip(app, "stumps_3.wav")};
    buildHud(app, ui, "music_game.ogg");
}

}  // namespace

// The picture is given as a function, so nothing is painted until someone asks for it. The scene
// name must match the one in registerDarroScene.
rallyon::MiniGame darroMiniGame() {
    return {"Rallyon_Darro",
            "Darro",
            false,
            {"Target the Bull\u2019s Eye! Throw the ball at the opponent\u2019s wickets & win.",
             "निशाना साधें! विरोधी के विकेट पर गेंद फेंकें और जीतें।"},
            [] { return rallyon_art::stumps(false); }};
}

// Builds nothing yet: it lists the game and leaves the ball's recipe and buildDarro with the App,
// so the template is known before the scene can need it.
void registerDarroScene(App& app) {
    rallyon::miniGames(app).add(darroMiniGame());
    registerBall(app);
    app.registerScene("Rallyon_Darro", buildDarro);
}

}  // namespace scenes
