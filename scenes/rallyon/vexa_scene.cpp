// "Rallyon_Vexa": the hockey table with its walls, goals and the four bounds holders, and the
// striker and ball templates.
#include "rallyon/vexa/vexa.h"
#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

using namespace rallyon_kit;

struct VexaValues {
    Vec2 table{5.1f, 6.9f};   // half width and half length inside the walls
    float goalHalfWidth = 1.7f;
    float strikerRadius = 0.6f;
    float ballRadius = 0.32f;
    float strikerSpeed = 22;   // a finger's striker, units a second
    // MaxMovementSpeed by difficulty.
    std::array<float, 3> aiSpeed{3.0f, 5.0f, 8.0f};
    int difficulty = 0;
    float aiLine = 5.3f;       // the AI's starting line
    float ballBounce = 0.9f;
    // Little drag, so that a ball slows but does not come to rest in a half where only one
    // side can reach it; each rally's ball starts somewhere along the centre line, not in
    // line with the strikers.
    float ballDrag = 0.02f;
    float ballSpawnHalfWidth = 1.5f;
    float ballSpawnY = 0;
};
const VexaValues kVexa;

constexpr const char* kStriker0 = "Rallyon/Vexa/Striker0";
constexpr const char* kStriker1 = "Rallyon/Vexa/Striker1";
constexpr const char* kAiStriker = "Rallyon/Vexa/AiStriker";
constexpr const char* kBall = "Rallyon/Vexa/Ball";

GameObject& strikerBody(App& app, float y) {
    return roundBody(app, "striker", {0, y, 0}, kVexa.strikerRadius, 12, 8);
}

// The width is 2 * 0.6 + 0.1 = 1.3, slightly more than the collider's 1.2. The two pixelsPerUnit
// lines repeat this expression, so all three must change together for a 128-pixel disc to keep its
// size.
engine::SpriteRenderer& disc(App& app, GameObject& body) {
    return sprite(app, body, nullptr, 2 * kVexa.strikerRadius + 0.1f, 5);
}

// lower picks the whole role: true starts at y = -5.3 as the local player without the keyboard,
// false at 5.3 as the other one with it. aiLine serves all the strikers here, not just the AI's.
GameObject& fingerStriker(App& app, bool lower) {
    GameObject& body = strikerBody(app, lower ? -kVexa.aiLine : kVexa.aiLine);
    auto& move = body.addComponent<rallyon::Vexa_PlayerMovement>();
    move.isLocalPlayer = lower;
    move.keyboardSteered = !lower;
    move.keyboardSpeed = 8;
    move.movementSpeed = kVexa.strikerSpeed;
    move.body = *body.getComponent<engine::Rigidbody2D>();
    move._playerBat = disc(app, body);
    move._playerBat->pixelsPerUnit = 128 / (2 * kVexa.strikerRadius + 0.1f);
    return body;
}

void registerTemplates(App& app) {
    app.registerTemplate(kStriker0, [](App& a) -> GameObject& { return fingerStriker(a, true); });
    app.registerTemplate(kStriker1, [](App& a) -> GameObject& { return fingerStriker(a, false); });
    app.registerTemplate(kAiStriker, [](App& a) -> GameObject& {
        GameObject& body = strikerBody(a, kVexa.aiLine);
        auto& ai = body.addComponent<rallyon::Vexa_AiScript>();
        ai.MaxMovementSpeed = kVexa.aiSpeed[static_cast<std::size_t>(aiDifficulty(kVexa.difficulty))];
        ai.body = *body.getComponent<engine::Rigidbody2D>();
        ai.picture = disc(a, body);
        ai.picture->pixelsPerUnit = 128 / (2 * kVexa.strikerRadius + 0.1f);
        return body;
    });
    app.registerTemplate(kBall, [](App& a) -> GameObject& {
        GameObject& ball = a.createObject("Ball");
        ball.transform().setLocalScale(Vec3(0.2f));
        const float spread = kVexa.ballSpawnHalfWidth;
        ball.transform().setPosition({a.random().range(-spread, spread), kVexa.ballSpawnY, 0});
        auto& rb = ball.addComponent<engine::Rigidbody2D>();
        rb.gravityScale = 0;
        rb.drag = kVexa.ballDrag;
        auto& shape = ball.addComponent<engine::CircleCollider2D>();
        shape.radius = kVexa.ballRadius;
        shape.bounciness = kVexa.ballBounce;
        shape.friction = 0;
        auto& controller = ball.addComponent<rallyon::Vexa_BallController>();
        controller.body = rb;
        controller._hitSFX = sound(a, ball, "puck_hit.wav", false);
        sprite(a, ball, rallyon_art::dot(), 2 * kVexa.ballRadius, 6).color = Color::fromBytes(250, 250, 240);
        return ball;
    });
}

// The last argument of quad and sprite sets the layer: backdrop 0, table 1, lines and creases 2,
// masks 3, with the strikers at 5 and the ball at 6 above them.
void buildTable(App& app) {
    const Vec2 t = kVexa.table;
    const float gap = kVexa.goalHalfWidth;
    const Color rim = Color::fromBytes(40, 60, 110);
    quad(app, nullptr, {0, 0, 2}, {10.8f, 19.2f}, Color::fromBytes(18, 30, 62), 0);
    quad(app, nullptr, {0, 0, 1.5f}, {2 * t.x, 2 * t.y}, Color::fromBytes(214, 232, 245), 1);
    quad(app, nullptr, {0, 0, 1}, {2 * t.x, 0.06f}, Color::fromBytes(210, 60, 60), 2);
    GameObject& centre = app.createObject("centre");
    sprite(app, centre, rallyon_art::ring(), 3, 2).color = Color::fromBytes(210, 60, 60);
    // The goals just short of opaque too, so that they sort above the creases and cut them
    // off at the table's end.
    goalTable(app, t, gap, 0.5f, kVexa.ballBounce, rim, Color::fromBytes(250, 190, 40, 254));
    for (float side : {-1.0f, 1.0f}) {
        GameObject& arc = app.createObject("crease");
        // The ring is centred on the end wall, at y = 6.9 or -6.9, and is 3.4 wide, so it meets
        // that wall where the goal mouth ends, at x = 1.7 and -1.7.
        arc.transform().setPosition({0, side * t.y, 0});
        sprite(app, arc, rallyon_art::ring(), 2 * gap, 2).color = Color::fromBytes(60, 120, 220);
        // Beyond the end wall the table ends: the crease's outer half stays hidden.
        // (Just short of opaque, so it sorts with the pictures by order instead of under them.)
        Color mask = kBackdrop;
        mask.a = 0.995f;
        // The mask is 2 high around y = 8.3 and so covers 7.3 to 9.3, while the ring reaches 8.6.
        // The strip from 6.9 to 7.3 is left to what goalTable draws.
        quad(app, nullptr, {0, side * (t.y + 1.4f), 0.5f}, {2 * t.x + 0.8f, 2}, mask, 3);
    }
    const float r = kVexa.strikerRadius;
    // The arguments are top, bottom, left and right. Taking the radius off keeps the striker's rim
    // inside the walls: its centre has y from -6.3 to -0.65 and x within 4.5. The extra 0.05 holds
    // the rim just off the halfway line, and player 2 gets the mirror image.
    boundsHolder(app, "player1_bondaryHolder", -r - 0.05f, -t.y + r, -t.x + r, t.x - r);
    boundsHolder(app, "player2_bondaryHolder", t.y - r, r + 0.05f, -t.x + r, t.x - r);
    boundsHolder(app, "ai_ballBoundaryHolder", t.y, 0.8f, -t.x, t.x);
    const float b = kVexa.ballRadius;
    // Sideways the radius is taken off, giving 4.78, but lengthwise the limit lies 0.2 past the
    // end walls, at 7.1, so a ball whose centre has just crossed the goal line is still within it.
    boundsHolder(app, "ballBoundary", t.y + 0.2f, -t.y - 0.2f, -t.x + b, t.x - b);
}

void buildVexa(App& app) {
    beginGameScene(app, "Rallyon_Vexa");
    buildTable(app);
    app.createObject("Vexa_PlayerController").addComponent<rallyon::Vexa_PlayerController>();
    GameObject& screen = app.createObject("Vexa_UI");
    auto& ui = screen.addComponent<rallyon::Vexa_UI>();
    // The order counts: slot 0 is the lower, local striker and slot 1 the upper, keyboard-steered
    // one.
    ui.strikerTemplates = {kStriker0, kStriker1};
    ui.aiStrikerTemplate = kAiStriker;
    ui.ballTemplate = kBall;
    for (int team = 0; team < rallyon::kTeamCount; ++team) ui._teamCircles.push_back(rallyon_art::teamDisc(team));
    ui._goalSFX = sound(app, screen, "goal.wav", false);
    buildHud(app, ui, "music_game.ogg");
}

}  // namespace

rallyon::MiniGame vexaMiniGame() {
    return {"Rallyon_Vexa",
            "Vexa",
            true,
            {"Hit the opposite side Screen to score 4 runs & protect your ground",
             "सामने वाली स्क्रीन पर गेंद मारकर 4 रन बनाएँ और अपना मैदान बचाएँ"},
            [] { return rallyon_art::teamDisc(1); }};
}

void registerVexaScene(App& app) {
    rallyon::miniGames(app).add(vexaMiniGame());
    registerTemplates(app);
    app.registerScene("Rallyon_Vexa", buildVexa);
}

}  // namespace scenes
