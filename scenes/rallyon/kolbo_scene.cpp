// "Rallyon_Kolbo": the table with its walls and goals, six rods of figures, the player's three
// drag strips and the ball with its trail.
#include "rallyon/kolbo/kolbo.h"
#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

using namespace rallyon_kit;

// Builds the foosball scene and adds the game to the mini-game list. buildKolbo creates the screen
// component, fills its pictures, then hands it to the table, and afterwards adds the ball, the
// strips and the HUD. The rods and the player's strips both come from kRods, so a strip agrees
// with its rod in name and height. Play itself is left to the components attached here, which get
// their references, speeds and limits from these builders.
struct KolboValues {
    Vec2 table{4.9f, 7.0f};  // half width and half length inside the walls
    float goalHalfWidth = 2.4f;
    Vec2 figureArea{1.0f, 0.8f};  // the kick trigger
    float figureSpeed = 10;       // a dragged rod, units a second
    float ballRadius = 0.3f;
    int difficulty = 0;  // the one a person who plays well beats more often than not
    // A keeper covers the middle of the goal, not all of it: shots to the corners score, so
    // rallies end.
    float keeperTravel = 1.2f;
};
const KolboValues kKolbo;

// One rod as data. The figures are centred on x = 0, and mine picks their tag, their facing and
// whether the rod gets a drag strip.
struct RodPlan {
    const char* name;
    float y;
    int figures;
    bool mine;
};
// The rods alternate up the table as on a real one; the player's are named for their strips.
const RodPlan kRods[] = {
    {"userLine1", -5.7f, 1, true}, {"oppLine3", -3.6f, 3, false}, {"userLine2", -1.5f, 3, true},
    {"oppLine2", 1.5f, 3, false},  {"userLine3", 3.6f, 3, true},  {"oppLine1", 5.7f, 1, false},
};

// The figures are children of the line, so sliding the line carries them along at fixed distances.
void rod(App& app, const RodPlan& plan) {
    GameObject& line = app.createObject(plan.name);
    line.transform().setPosition({0, plan.y, 0});
    quad(app, &line.transform(), {0, 0, 0.2f}, {2 * kKolbo.table.x + 0.8f, 0.1f},
         Color::fromBytes(170, 175, 185), 2);
    const float spacing = 2.6f;
    for (int i = 0; i < plan.figures; ++i) {
        // Centres the row: three figures give -2.6, 0 and 2.6, a single one gives 0.
        const float x = (static_cast<float>(i) - static_cast<float>(plan.figures - 1) / 2) * spacing;
        GameObject& figure = app.createObject("figure", &line.transform());
        figure.setTag(plan.mine ? "p1" : "p2");
        figure.transform().setLocalPosition({x, 0, 0});
        auto& body = figure.addComponent<engine::Rigidbody2D>();
        // A kinematic body goes where script moves it, so hits from the ball do not push the
        // figure away.
        body.bodyType = engine::RigidbodyType2D::Kinematic;
        auto& area = figure.addComponent<engine::BoxCollider2D>();
        area.size = kKolbo.figureArea;
        // A trigger reports the overlap but does not stop the ball, so the kick has to come from
        // script.
        area.isTrigger = true;
        auto& player = figure.addComponent<rallyon::Kolbo_PlayerController>();
        player.playerRB = body;
        player.anim = figure.addComponent<engine::Animator>();
        player.speed = kKolbo.figureSpeed;
        player._playerBat = sprite(app, figure, nullptr, 1.1f, 5);
        // With no picture passed above, the scale is set by hand: a picture 128 pixels wide is
        // drawn 1.1 units wide.
        player._playerBat->pixelsPerUnit = 128 / 1.1f;
        player._playerBat->gameObject().transform().setLocalEulerAngles({0, 0, plan.mine ? 0.0f : 180.0f});
    }
    // With 1.6 of travel to a side, an outer figure's area ends at 2.6 + 1.6 + 0.5 = 4.7, still
    // inside the wall at 4.9.
    line.addComponent<rallyon::Kolbo_Rod>().travel = plan.figures == 1 ? kKolbo.keeperTravel : 1.6f;
}

void buildTable(App& app, rallyon::Kolbo_UI& ui) {
    const Vec2 t = kKolbo.table;
    const float gap = kKolbo.goalHalfWidth;
    const Color rim = Color::fromBytes(90, 60, 40);
    quad(app, nullptr, {0, 0, 2}, {10.8f, 19.2f}, Color::fromBytes(30, 40, 60), 0);
    quad(app, nullptr, {0, 0, 1.5f}, {2 * t.x, 2 * t.y}, Color::fromBytes(46, 140, 70), 1);
    quad(app, nullptr, {0, 0, 1}, {2 * t.x, 0.06f}, Color{1, 1, 1, 0.6f}, 2);
    goalTable(app, t, gap, 0.4f, 1, rim, Color::fromBytes(240, 235, 220));
    for (float side : {-1.0f, 1.0f}) {
        const bool top = side > 0;
        GameObject& standing = app.createObject("stumps");
        // The player's end is side -1, at y = -6.6, and the opponent's is at 6.6, both 0.4 in from
        // the end line.
        standing.transform().setPosition({0, side * (t.y - 0.4f), 0});
        sprite(app, standing, rallyon_art::stumps(false), 1.3f, 4);
        GameObject& out = app.createObject(top ? "oppStumpOut" : "userStumpOut");
        out.transform().setPosition({0, side * (t.y - 0.4f), 0});
        // Larger and of a higher order than the standing stumps on the same spot, so it covers
        // them while active. The screen gets the reference below.
        sprite(app, out, rallyon_art::stumps(true), 1.6f, 6);
        (top ? ui.oppStumpOut : ui.userStumpOut) = out;
    }
    for (const RodPlan& plan : kRods) rod(app, plan);
}

// With no gravity, drag or friction and a bounciness of 1, the ball keeps its pace by itself; any
// slowing has to come from script.
void buildBall(App& app) {
    GameObject& ball = app.createObject("ball");
    auto& rb = ball.addComponent<engine::Rigidbody2D>();
    rb.gravityScale = 0;
    rb.drag = 0;
    auto& shape = ball.addComponent<engine::CircleCollider2D>();
    shape.radius = kKolbo.ballRadius;
    shape.bounciness = 1;
    shape.friction = 0;
    auto& controller = ball.addComponent<rallyon::Kolbo_BallController>();
    controller.body = rb;
    controller._ballSFX = sound(app, ball, "kick.wav", false);
    auto& trail = ball.addComponent<engine::TrailRenderer>();
    // No trail is drawn until emitting is set, which the controller can do through the reference
    // it gets below.
    trail.emitting = false;
    trail.time = 0.25;
    trail.startWidth = 2 * kKolbo.ballRadius;
    trail.startColor = Color{1, 1, 1, 0.5f};
    trail.sortingOrder = 5;
    controller._trail = trail;
    sprite(app, ball, rallyon_art::dot(), 2 * kKolbo.ballRadius, 7).color = Color::fromBytes(200, 30, 40);
}

// The player's strips: drags on them slide the rod of the same name.
void buildStrips(App& app) {
    GameObject& canvas = engine::createCanvas(app, "DragCanvas", -1);
    GameObject& pad = fullScreen(app, "dragPad", canvas.transform());
    pad.addComponent<rallyon::Kolbo_DragPad>();
    for (const RodPlan& plan : kRods) {
        if (!plan.mine) continue;
        // A hundred canvas units stand for one world unit, so userLine1 at y = -5.7 has its strip
        // at -570.
        engine::Image& strip = panel(app, std::string(plan.name) + "Strip", pad.transform(),
                                     {0, plan.y * 100}, {1040, 180}, Color{1, 1, 1, 0.07f});
        strip.raycastTarget = true;
    }
}

void buildKolbo(App& app) {
    beginGameScene(app, "Rallyon_Kolbo");
    // The screen first: the figures read their pictures from it.
    GameObject& screen = app.createObject("Kolbo_UI");
    auto& ui = screen.addComponent<rallyon::Kolbo_UI>();
    ui.AiDiffficulty = aiDifficulty(kKolbo.difficulty);
    screen.addComponent<rallyon::Kolbo_AiScript>();
    for (int team = 0; team < rallyon::kTeamCount; ++team) {
        // Pushed in order of team id, so the id is the index in both lists.
        ui.youPlayerBat.push_back(rallyon_art::teamFigure(team));
        ui.oppPlayerBat.push_back(rallyon_art::teamFigure(team));
    }
    buildTable(app, ui);
    buildBall(app);
    ui._stumpSFX = sound(app, screen, "stumps_1.wav", false);
    ui.stumpoutClips = {clip(app, "stumps_1.wav"), clip(app, "stumps_2.wav"), clip(app, "stumps_3.wav")};
    buildStrips(app);
    buildHud(app, ui, "music_game.ogg");
}

}  // namespace

// The icon is a function, so the picture is fetched when a screen asks for it and not when the
// entry is made.
rallyon::MiniGame kolboMiniGame() {
    return {"Rallyon_Kolbo",
            "Kolbo",
            false,
            {"Use both hands to control the player in this cricket version of Foosball",
             "फ़ूसबॉल के इस क्रिकेट रूप में दोनों हाथों से खिलाड़ियों को चलाएँ"},
            [] { return rallyon_art::teamFigure(4); }};
}

// The entry's scene name and the name registered here must stay the same, or choosing the game
// would lead to no scene.
void registerKolboScene(App& app) {
    rallyon::miniGames(app).add(kolboMiniGame());
    app.registerScene("Rallyon_Kolbo", buildKolbo);
}

}  // namespace scenes
