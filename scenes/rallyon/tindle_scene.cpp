// "Rallyon_Tindle": the field with its token spots, the bounds holder, the figure and token
// templates.
#include "rallyon/tindle/tindle.h"
#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

using namespace rallyon_kit;
using rallyon::Tindle_UI;

// Distances here are shared between the templates and the field, so a new figure radius changes
// both the collider and how far out the white lines lie. Rows and columns are tied to buildField,
// which centres the grid with a fixed 1.5, the middle of indices 0 to 3; another count there needs
// another offset.
struct TindleValues {
    Vec2 half{4.6f, 6.4f};  // the figures' bounds around the centre
    float figureRadius = 0.55f;
    float tokenRadius = 0.42f;
    // The lower figure starts at -5.2 and the upper one, finger or AI, at 5.2, both inside the 6.4
    // bound.
    float startY = 5.2f;
    // The AI's speed range by difficulty, units a second.
    std::array<float, 3> aiMin{8.0f, 10.0f, 12.0f}, aiMax{11.0f, 13.0f, 15.0f};
    int difficulty = 0;
    int columns = 4, rows = 4;
    Vec2 spotSpacing{2.4f, 2.9f};
};
const TindleValues kTindle;

// buildTindle hands these names to Tindle_UI instead of objects, so a template must be registered
// under the same constant that the screen receives.
constexpr const char* kFigure0 = "Rallyon/Tindle/Figure0";
constexpr const char* kFigure1 = "Rallyon/Tindle/Figure1";
constexpr const char* kAiFigure = "Rallyon/Tindle/AiFigure";
constexpr const char* kToken = "Rallyon/Tindle/Token";

GameObject& figureBody(App& app, float y) {
    return roundBody(app, "figure", {0, y, 0}, kTindle.figureRadius, 20);
}

GameObject& fingerFigure(App& app, float y, bool keyboard) {
    GameObject& body = figureBody(app, y);
    auto& move = body.addComponent<rallyon::Tindle_PlayerMovement>();
    // Dereferenced without a check: this relies on roundBody having already put a Rigidbody2D on
    // the object.
    move.body = *body.getComponent<engine::Rigidbody2D>();
    move._playerUniform = sprite(app, body, nullptr, 1.4f, 5);
    // 128 / 1.4 is about 91 pixels a unit, so a picture 128 pixels wide spans 1.4 units. The
    // renderer starts with no picture, so the scale is set here for whichever one it is given.
    move._playerUniform->pixelsPerUnit = 128 / 1.4f;
    move.keyboardSteered = keyboard;
    return body;
}

void registerTemplates(App& app) {
    app.registerTemplate(kFigure0, [](App& a) -> GameObject& {
        return fingerFigure(a, -kTindle.startY, false);
    });
    // Of the two finger figures only the upper one sets keyboardSteered, so the keys do not move
    // both.
    app.registerTemplate(kFigure1, [](App& a) -> GameObject& {
        return fingerFigure(a, kTindle.startY, true);
    });
    app.registerTemplate(kAiFigure, [](App& a) -> GameObject& {
        GameObject& body = figureBody(a, kTindle.startY);
        auto& ai = body.addComponent<rallyon::Tindle_AiScript>();
        ai.body = *body.getComponent<engine::Rigidbody2D>();
        ai.picture = sprite(a, body, nullptr, 1.4f, 5);
        ai.picture->pixelsPerUnit = 128 / 1.4f;
        // One index picks from both speed arrays, so aiDifficulty has to return 0 to 2. Index 0
        // gives a range of 8 to 11, index 2 one of 12 to 15.
        const auto level = static_cast<std::size_t>(aiDifficulty(kTindle.difficulty));
        ai.min = kTindle.aiMin[level];
        ai.max = kTindle.aiMax[level];
        return body;
    });
    app.registerTemplate(kToken, [](App& a) -> GameObject& {
        GameObject& token = a.createObject("token");
        token.transform().setLocalScale(Vec3(0.2f));
        auto& trigger = token.addComponent<engine::CircleCollider2D>();
        trigger.radius = kTindle.tokenRadius;
        // A trigger reports the overlap without pushing the figure that runs into it.
        trigger.isTrigger = true;
        auto& cell = token.addComponent<rallyon::Tindle_GrabberCell>();
        cell.runImg = sprite(a, token, rallyon_art::runToken(1), 2 * kTindle.tokenRadius + 0.2f, 4);
        // The position in this list is not the token's value: index 0 holds -1, indices 1 to 4
        // match their value, and index 5 holds 6.
        cell.runSprites = {rallyon_art::runToken(-1), rallyon_art::runToken(1),
                           rallyon_art::runToken(2),  rallyon_art::runToken(3),
                           rallyon_art::runToken(4),  rallyon_art::runToken(6)};
        return token;
    });
}

// Grass in stripes, a white boundary line, and a faint ring on each spot.
std::vector<engine::Ref<GameObject>> buildField(App& app) {
    stripedGrass(app, Color::fromBytes(34, 120, 60), Color::fromBytes(40, 134, 68));
    // The line lies a figure's radius plus 0.1 outside the bounds: x 4.6 + 0.65 = 5.25 and y 6.4 +
    // 0.65 = 7.05. A figure whose centre stops at the bound therefore does not cover it.
    const Vec2 edge = kTindle.half + Vec2(kTindle.figureRadius + 0.1f);
    for (float y : {-edge.y, edge.y}) quad(app, nullptr, {0, y, 1}, {2 * edge.x, 0.07f}, Color::white(), 2);
    for (float x : {-edge.x, edge.x}) quad(app, nullptr, {x, 0, 1}, {0.07f, 2 * edge.y}, Color::white(), 2);
    const Vec2 h = kTindle.half;
    boundsHolder(app, "bondaryHolder", h.y, -h.y, -h.x, h.x);
    std::vector<engine::Ref<GameObject>> spots;
    GameObject& spotParent = app.createObject("grabPositions");
    for (int row = 0; row < kTindle.rows; ++row) {
        for (int col = 0; col < kTindle.columns; ++col) {
            // Columns fall at x -3.6, -1.2, 1.2 and 3.6, rows at y -4.35, -1.45, 1.45 and 4.35.
            // Spots are stored row by row from the lowest, so row 1, column 2 is index 6.
            const Vec3 at{(static_cast<float>(col) - 1.5f) * kTindle.spotSpacing.x,
                          (static_cast<float>(row) - 1.5f) * kTindle.spotSpacing.y, 0};
            GameObject& spot = app.createObject("spot", &spotParent.transform());
            spot.transform().setPosition(at);
            sprite(app, spot, rallyon_art::ring(), 1.1f, 2).color = Color{1, 1, 1, 0.35f};
            spots.emplace_back(spot);
        }
    }
    return spots;
}

void buildTindle(App& app) {
    beginGameScene(app, "Rallyon_Tindle");
    std::vector<engine::Ref<GameObject>> spots = buildField(app);
    app.createObject("Tindle_PlayerController").addComponent<rallyon::Tindle_PlayerController>();
    GameObject& screen = app.createObject("Tindle_UI");
    auto& ui = screen.addComponent<Tindle_UI>();
    ui._grabPositions = std::move(spots);
    // Index 0 is the figure that starts below, index 1 the one above.
    ui.figureTemplates = {kFigure0, kFigure1};
    ui.aiFigureTemplate = kAiFigure;
    ui.tokenTemplate = kToken;
    ui.grabParent = app.createObject("grabParent").transform();
    for (int team = 0; team < rallyon::kTeamCount; ++team) ui.youPlayerSprites.push_back(rallyon_art::teamFigure(team));
    ui._sfx = sound(app, screen, "grab_1.wav", false);
    // The numbered clips take indices 0 to 7, which leaves the wicket sound at index 8, the last
    // one.
    for (int i = 1; i <= 8; ++i) ui._clips.push_back(clip(app, "grab_" + std::to_string(i) + ".wav"));
    ui._clips.push_back(clip(app, "grab_wicket.wav"));
    buildHud(app, ui, "music_game.ogg");
}

}  // namespace

rallyon::MiniGame tindleMiniGame() {
    return {"Rallyon_Tindle",
            "Tindle",
            true,
            {"Move fast & Grab maximum runs but don\u2019t grab the wickets.",
             "तेज़ी से चलें और ज़्यादा से ज़्यादा रन पकड़ें, पर विकेट न पकड़ें।"},
            [] { return rallyon_art::runToken(6); }};
}

void registerTindleScene(App& app) {
    rallyon::miniGames(app).add(tindleMiniGame());
    // Templates are registered along with the scene, not while it is built, so the names are known
    // before buildTindle passes them on.
    registerTemplates(app);
    app.registerScene("Rallyon_Tindle", buildTindle);
}

}  // namespace scenes
