// "Rallyon_Mupo": the ring band on a mat, the two tap buttons and the wrestler templates.
#include "rallyon/mupo/mupo.h"
#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

using namespace rallyon_kit;
using rallyon::Mupo_UI;

// The tuned values of the ring: a player tapping six times a second holds the AI, a quick one
// pushes it out.
struct MupoValues {
    float lowerY = -1.35f, upperY = 0.85f;  // each 1.65 from its edge of the band -3 < y < 2.5
    float radius = 0.62f;
    float shoveMin = 0.30f, shoveMax = 0.44f;  // a tap
    // The AI's shove a physics step, by difficulty.
    std::array<float, 3> aiMin{0.010f, 0.014f, 0.024f}, aiMax{0.022f, 0.030f, 0.046f};
    int difficulty = 0;
    float drag = 4;
};
const MupoValues kMupo;

// registerWrestlers registers the templates under these names and buildMupo passes the same names
// to the screen, which is how the two meet.
constexpr const char* kLower = "Rallyon/Mupo/Wrestler0";
constexpr const char* kUpper = "Rallyon/Mupo/Wrestler1";
constexpr const char* kAi = "Rallyon/Mupo/AiWrestler";

// The body shared by the three templates. The sign of y picks the facing: the lower wrestler at
// -1.35 stays unturned, the upper one at 0.85 is turned half round to face it. Raising lowerY
// above zero would turn that one too.
GameObject& wrestler(App& app, const char* name, float y, int team) {
    GameObject& body = roundBody(app, name, {0, y, 0}, kMupo.radius, kMupo.drag);
    // The picture is 1.49 wide against a body 1.24 across, so the drawn edge lies a little outside
    // the colliding one.
    sprite(app, body, rallyon_art::teamFigure(team), 2 * kMupo.radius + 0.25f, 5)
        .gameObject()
        .transform()
        .setLocalEulerAngles({0, 0, y > 0 ? 180.0f : 0.0f});
    return body;
}

// Side 0 is the player and any other side the opponent. Without a state object the side itself
// serves as the team id, which still gives two different teams, 0 and 1.
int team(int side) {
    const rallyon::RallyonUtility* state = rallyon::RallyonUtility::Inst;
    if (!state) return side;
    return side == 0 ? state->yourTeamId : state->oppTeamId;
}

// The builders are handed over here, not run, so the teams and the difficulty are read when a
// wrestler is built and follow the choices made by then.
void registerWrestlers(App& app) {
    app.registerTemplate(kLower, [](App& a) -> GameObject& {
        GameObject& body = wrestler(a, "User", kMupo.lowerY, team(0));
        auto& move = body.addComponent<rallyon::Mupo_PlayerMovement>();
        move.min = kMupo.shoveMin;
        move.max = kMupo.shoveMax;
        return body;
    });
    app.registerTemplate(kUpper, [](App& a) -> GameObject& {
        GameObject& body = wrestler(a, "Opp", kMupo.upperY, team(1));
        auto& move = body.addComponent<rallyon::Mupo_PlayerMovement>();
        move.min = kMupo.shoveMin;
        move.max = kMupo.shoveMax;
        // Apart from its name, place and team, this flag is what sets the upper player's wrestler
        // apart from the lower one.
        move.isOpponentPlayer = true;
        return body;
    });
    app.registerTemplate(kAi, [](App& a) -> GameObject& {
        GameObject& body = wrestler(a, "Opp", kMupo.upperY, team(1));
        auto& ai = body.addComponent<rallyon::Mupo_AiScript>();
        // The level indexes arrays of three with no range check, so it has to be 0, 1 or 2. Level
        // 0 gives shoves from 0.010 to 0.022.
        const auto level = static_cast<std::size_t>(aiDifficulty(kMupo.difficulty));
        ai.min = kMupo.aiMin[level];
        ai.max = kMupo.aiMax[level];
        return body;
    });
}

void buildRing(App& app) {
    // For a band from -3 to 2.5 the middle is -0.25 and the half height 2.75, which becomes the
    // ring's radius.
    const float middle = (Mupo_UI::kBandBottom + Mupo_UI::kBandTop) / 2;
    const float half = (Mupo_UI::kBandTop - Mupo_UI::kBandBottom) / 2;
    quad(app, nullptr, {0, 0, 1}, {10.8f, 19.2f}, Color::fromBytes(28, 70, 58), 0);
    // A square mat under the ring, bordered, so that the floor around it is a hall, not a void.
    constexpr float kMat = 9.6f;
    // The light square is 0.16 larger than the mat drawn over it, which leaves a border 0.08 wide
    // on each side. Both have order 0, so the smaller z of the mat has to keep it in front.
    quad(app, nullptr, {0, middle, 0.9f}, {kMat + 0.16f, kMat + 0.16f}, Color{1, 1, 1, 0.22f}, 0);
    quad(app, nullptr, {0, middle, 0.8f}, {kMat, kMat}, Color::fromBytes(36, 92, 76), 0);
    GameObject& ring = app.createObject("ring");
    ring.transform().setPosition({0, middle, 0});
    constexpr float kApron = 0.6f;
    // The picture includes the apron, so it is 2 * (2.75 + 0.6) = 6.7 wide; without the apron in
    // the sum the ring would shrink and miss the band's edges.
    sprite(app, ring, rallyon_art::wrestlingRing(half, kApron), 2 * (half + kApron), 1);
    // The band's edges: a wrestler whose centre crosses one is out.
    for (float y : {Mupo_UI::kBandBottom, Mupo_UI::kBandTop})
        quad(app, nullptr, {0, y, 0.5f}, {6.6f, 0.06f}, Color{1, 1, 1, 0.8f}, 4);
}

rallyon::Mupo_TapButton& tapButton(App& app, Transform& stage, int side, int team) {
    const bool upper = side == 1;
    GameObject& object = widget(app, upper ? "hitBtn1" : "hitBtn0", stage, {0, upper ? 590.0f : -600.0f},
                                {320, 320});
    auto& image = object.addComponent<engine::Image>();
    image.sprite = *rallyon_art::tapButton(team);
    // The upper button is turned half round, to be read by a player sitting at the far end of the
    // screen.
    object.transform().setLocalEulerAngles({0, 0, upper ? 180.0f : 0.0f});
    auto& tap = object.addComponent<rallyon::Mupo_TapButton>();
    tap.image = image;
    // The lower button keeps the key its component starts with.
    if (upper) tap.key = engine::Key::Space;
    return tap;
}

void buildMupo(App& app) {
    rallyon::RallyonUtility* state = beginGameScene(app, "Rallyon_Mupo");
    buildRing(app);
    GameObject& screen = app.createObject("Mupo_UI");
    auto& ui = screen.addComponent<Mupo_UI>();
    // The HUD comes before the buttons because it returns the stage they are parented to.
    Transform& stage = buildHud(app, ui, "");
    // The index is the side, 0 for the lower button and 1 for the upper, as the next step relies
    // on.
    ui.hitBtns = {engine::Ref<rallyon::Mupo_TapButton>(tapButton(app, stage, 0, team(0))),
                  engine::Ref<rallyon::Mupo_TapButton>(tapButton(app, stage, 1, team(1)))};
    const bool local = state && state->_gameMode == rallyon::GameMode::LocalPlayer;
    // Both buttons are built in either mode, so the list keeps two entries; the upper one is
    // switched off against the AI, and also when there is no state object.
    ui.hitBtns[1]->gameObject().setActive(local);
    // Team ids run from 0 in this list, so a sprite is found by its team's id.
    for (int id = 0; id < rallyon::kTeamCount; ++id) ui.teamHitSprites.push_back(*rallyon_art::tapButton(id));
    // Lower before upper, the same order as the buttons.
    ui.wrestlerTemplates = {kLower, kUpper};
    ui.aiWrestlerTemplate = kAi;
    ui.mupoGhantSFX = sound(app, screen, "ring_bell.wav", false);
    ui.mupoBgSFX = sound(app, screen, "crowd_ambience.wav", true);
    ui.mupoBgSFX->setVolume(0.4f);
    ui.oppsSFX = sound(app, screen, "bump_1.wav", false);
    ui.oppsClips = {clip(app, "bump_1.wav"), clip(app, "bump_2.wav"), clip(app, "bump_3.wav")};
}

}  // namespace

// The first string must be the name registerMupoScene gives the scene.
rallyon::MiniGame mupoMiniGame() {
    return {"Rallyon_Mupo",
            "Mupo",
            true,
            {"Push your opponent off the Inside Circle, tap the fastest & Win!",
             "विरोधी को अंदर के घेरे से बाहर धकेलें, सबसे तेज़ टैप करें और जीतें!"},
            [] { return rallyon_art::tapButton(3); }};
}

// The scene holds the wrestlers by template name, so the templates have to be registered before a
// match creates one.
void registerMupoScene(App& app) {
    rallyon::miniGames(app).add(mupoMiniGame());
    registerWrestlers(app);
    app.registerScene("Rallyon_Mupo", buildMupo);
}

}  // namespace scenes
