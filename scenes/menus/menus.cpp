/*
 * Builds the menu scenes of four games from one template. registerMenuScenes registers a builder
 * for each game under the scene name in its profile; when it runs, buildMenu registers the game's
 * screen templates, draws the stage and title, and wires the buttons, labels and waiting screen
 * into a menuUI component. The profile decides what differs, such as the emblem and colours, the
 * challenge levels, the third button and the type of argument a click passes on.
 */
#include "scenes/menus/menus.h"

#include <cmath>
#include <numbers>

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "match/framework/match.h"
#include "match/screens/screens.h"
#include "scenes/cricket/cricket_scenes.h"
#include "scenes/pogwick/pogwick_scenes.h"
#include "shell/kit/kit.h"

namespace scenes {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using shell::Challenge;
using shell::ChallengeType;

namespace kit = shell::kit;

// Each game's emblem over its title, drawn in code.
engine::Sprite batAndBall() {
    kit::Painter face(160, 160);
    const Color wood = Color::fromBytes(240, 200, 120), woodDark = Color::fromBytes(190, 130, 60);
    face.line({40, 132}, {58, 114}, 12, Color::fromBytes(60, 40, 30));  // handle
    face.polygon({{56, 104}, {70, 118}, {132, 40}, {118, 26}}, wood, woodDark);
    face.line({62, 110}, {124, 34}, 2, Color::fromBytes(255, 240, 200, 160));
    // The ball is painted after these dots and covers the first, at (36, 62); the rest form a
    // trail that grows more opaque away from it.
    for (int i = 0; i < 4; ++i) {
        face.circle({36.f - i * 5, 62.f + i * 7}, 3, Color::fromBytes(255, 255, 255, 70 + i * 40));
    }
    face.circle({44, 48}, 24, Color::fromBytes(236, 60, 50), Color::fromBytes(160, 20, 30));
    face.line({30, 36}, {58, 60}, 2.5f, Color::fromBytes(255, 235, 230));
    face.circle({37, 40}, 6, Color::fromBytes(255, 255, 255, 110));
    return face.sprite("menu.zandor");
}

engine::Sprite bouncingBall() {
    kit::Painter face(160, 160);
    face.rect({20, 122}, {140, 142}, 10, Color::fromBytes(120, 230, 120),
              Color::fromBytes(30, 150, 70));
    // The dots trace a V: they fall from y = 80 at x = 30 to about 127, on the turf, at x = 72,
    // then rise to about 98 at x = 100, towards the ball. y grows downwards.
    for (int i = 0; i < 6; ++i) {
        const float x = 30 + i * 14.f;
        face.circle({x, 118 - std::abs(60.f - (x - 30) * 1.4f) * 0.8f + 10}, 3,
                    Color::fromBytes(255, 255, 255, 90 + i * 25));
    }
    face.circle({112, 58}, 26, Color::fromBytes(255, 230, 90), Color::fromBytes(240, 140, 20));
    face.ring({112, 58}, 18, 3, Color::fromBytes(255, 250, 220, 180));
    face.circle({103, 48}, 7, Color::fromBytes(255, 255, 255, 130));
    return face.sprite("menu.pogwick");
}

engine::Sprite timingDial() {
    kit::Painter face(160, 160);
    const Vec2 c{80, 86};
    face.rect({70, 8}, {90, 24}, 4, Color::fromBytes(230, 230, 240));
    face.circle(c, 66, Color::fromBytes(240, 240, 255), Color::fromBytes(170, 170, 200));
    face.circle(c, 56, Color::fromBytes(40, 30, 90), Color::fromBytes(20, 16, 60));
    const Color tiles[] = {Color::fromBytes(230, 70, 70), Color::fromBytes(250, 200, 60),
                           Color::fromBytes(90, 210, 100), Color::fromBytes(250, 200, 60),
                           Color::fromBytes(230, 70, 70)};
    // Angles run past 180 degrees because y grows downwards, which puts the tiles in the upper
    // half. They start 0.14 pi, about 25 degrees, apart and are 0.12 radians, about 7 degrees,
    // wide, so the dark face shows between them.
    for (int i = 0; i < 5; ++i) {
        const float a0 = std::numbers::pi_v<float> * (1.15f + i * 0.14f);
        const float a1 = a0 + 0.12f;
        face.polygon({c + Vec2(std::cos(a0), std::sin(a0)) * 30.f,
                      c + Vec2(std::cos(a0), std::sin(a0)) * 52.f,
                      c + Vec2(std::cos(a1), std::sin(a1)) * 52.f,
                      c + Vec2(std::cos(a1), std::sin(a1)) * 30.f},
                     tiles[i]);
    }
    face.line(c, c + Vec2(22, -40), 6, Color::fromBytes(255, 255, 255));
    face.circle(c, 8, Color::fromBytes(255, 208, 64));
    return face.sprite("menu.ovrin");
}

engine::Sprite thinkingBulb() {
    kit::Painter face(160, 160);
    const Vec2 c{80, 66};
    for (int i = 0; i < 8; ++i) {
        // The division must be in floating point: i / 4 in integers would give just 0 and 1, so
        // two directions instead of eight.
        const float a = std::numbers::pi_v<float> * (i / 4.f);
        face.line(c + Vec2(std::cos(a), std::sin(a)) * 54.f,
                  c + Vec2(std::cos(a), std::sin(a)) * 70.f, 6,
                  Color::fromBytes(255, 230, 120, 200));
    }
    face.circle(c, 44, Color::fromBytes(255, 250, 190), Color::fromBytes(250, 190, 40));
    face.rect({62, 100}, {98, 120}, 4, Color::fromBytes(255, 220, 90));
    face.rect({60, 118}, {100, 146}, 8, Color::fromBytes(190, 200, 220),
              Color::fromBytes(110, 120, 150));
    face.line({64, 128}, {96, 128}, 3, Color::fromBytes(80, 90, 120));
    face.line({64, 137}, {96, 137}, 3, Color::fromBytes(80, 90, 120));
    face.circle({66, 50}, 10, Color::fromBytes(255, 255, 255, 150));
    return face.sprite("menu.mindvale");
}

// A key not named here gets the bulb, so a new game needs a branch for an emblem of its own. Where
// letters is not set, TitleArt's default stays.
kit::TitleArt titleArtOf(const match::GameProfile& game) {
    kit::TitleArt art;
    art.title = std::string(game.title);
    if (game.key == "cricket") {
        art.emblem = batAndBall();
        art.ribbon = Color::fromBytes(206, 36, 56);
    } else if (game.key == "pogwick") {
        art.emblem = bouncingBall();
        art.ribbon = Color::fromBytes(30, 156, 84);
        art.letters = Color::fromBytes(255, 250, 210);
    } else if (game.key == "superover") {
        art.emblem = timingDial();
        art.ribbon = Color::fromBytes(124, 56, 200);
    } else {
        art.emblem = thinkingBulb();
        art.ribbon = Color::fromBytes(18, 146, 176);
        art.letters = Color::fromBytes(255, 255, 255);
    }
    return art;
}

// The value a mode button hands over, and the button's name: what the string-argument games
// take; the numeric games get MyGameMode for it.
struct Mode {
    const char* value;
    shell::MyGameMode number;
};

template <class G>
void buildMenu(App& app, const MenuSceneValues& values) {
    using namespace match;
    // The settings callback below keeps this reference, though it copies values, so the profile
    // has to outlive the callback.
    const GameProfile& game = G::profile();

    screens::ScreenValues<G> screenValues;
    screenValues.privateStakes = values.privateStakes;
    screenValues.privateOvers = values.overs;
    screenValues.publicOvers.assign(values.overs.begin(), values.overs.end());
    screenValues.settings = [&game, values](GS<G>& settings) {
        settings.downloadLink = values.downloadLink;
        if (game.needsQuestions) settings.betAmount = values.quizStake;
        // A challenge game other than pogwick gets Zandor's levels.
        if (game.hasChallenge()) {
            settings._challengeList =
                game.key == "pogwick" ? pogwickChallengeLevels() : zandorChallengeLevels();
            settings.ballingType = "fast";
        }
    };
    screens::registerTemplates<G>(app, screenValues);

    GameObject& stage = screens::buildStage(app);
    Transform& at = stage.transform();
    kit::screenGradient(stage);
    const kit::TitleArt art = titleArtOf(game);
    kit::titleArt(app, "title", at, {0, 335}, {620, 370}, art);

    kit::CoinBadgeParts coins = kit::coinBadge(app, "coinPanel", at, {215, 570}, {230, 64});
    coins.object->setActive(false);

    GameObject& menuObject = app.createObject(std::string(game.prefix) + "menuUI");
    auto& menu = menuObject.addComponent<menuUI<G>>();
    // The click handlers hold this Ref and test it first, so a click with no menu left does
    // nothing.
    Ref<menuUI<G>> self(menu);
    menu.GSUtility = screens::templatePath<G>("GS");
    menu.userCoins = coins.amount;

    kit::ButtonParts back =
        kit::button(app, "back", at, {-295, 570}, {76, 76}, kit::Tone::Neutral, "\u2190");
    back.button->onClick = [self] {
        if (self) self->onExitApp();
    };
    back.object->setActive(false);
    menu.backBtn = back.object;

    // The third button changes its name, and the string it passes, with the game, while its number
    // is challengeMode either way.
    const Mode modes[] = {
        {"private", shell::MyGameMode::playWithFriend},
        {"playwatch", shell::MyGameMode::playWithTarvioFriend},
        {game.hasChallenge() ? "challenge" : "tutorial", shell::MyGameMode::challengeMode}};
    const kit::Tone tones[] = {kit::Tone::Choice, kit::Tone::Go, kit::Tone::Gold};
    // The buttons sit at y = 20, -130 and -280: a step of 150 for a height of 118 leaves 32
    // between them.
    float y = 20;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        const Mode& mode = modes[i];
        kit::ButtonParts button = kit::button(app, mode.value, at, {0, y}, {460, 118}, tones[i]);
        const bool numeric = game.numericModeArgument;
        // mode is captured by value because the modes array is gone once buildMenu returns; the
        // text it points at is a string literal, which lasts.
        button.button->onClick = [self, mode, numeric] {
            if (!self) return;
            // The argument's type picks the overload, so the number and the string need separate
            // calls.
            if (numeric) {
                self->OnDashboardBtnClick(static_cast<int>(mode.number));
            } else {
                self->OnDashboardBtnClick(std::string(mode.value));
            }
        };
        button.caption->fontSize = button.caption->resizeTextMaxSize = 36;
        button.object->transform().setLocalScale(engine::Vec3(0));  // they grow in after the login
        // Object and caption are added together, so one index means the same button in both lists.
        menu.menuBtns.emplace_back(button.object);
        menu.menuBtnTxts.emplace_back(button.caption);
        y -= 150;
    }
    if (game.bottomLine) {
        menu.bottomMsgTxt = &kit::label(app, "bottomLine", at, {0, -500}, {620, 80});
    }
    menu._waitingUI = screens::buildWaitingScreen<G>(app, at);
    // The waiting screen's title in the game's own colours.
    if (engine::Transform* ribbon = menu._waitingUI->transform().find("title/ribbon")) {
        // The lookup goes by child names: if the waiting screen's title parts are renamed, they
        // keep their own colours and nothing reports it.
        ribbon->gameObject().getComponent<engine::Image>()->color = art.ribbon;
    }
    if (engine::Transform* letters = menu._waitingUI->transform().find("title/title")) {
        letters->gameObject().getComponent<engine::Text>()->color = art.letters;
    }
    screens::buildPreloader<G>(app);

    // The lobby and room components share one object, which is given no parent and so stands
    // outside the stage.
    GameObject& relayObject = app.createObject(std::string(game.prefix) + "relay");
    relayObject.addComponent<relayLobby<G>>();
    relayObject.addComponent<relayRoom<G>>();
}

template <class G>
void registerMenu(App& app, const MenuSceneValues& values) {
    // The values are copied into the builder, which can run after the caller's own are gone.
    app.registerScene(std::string(G::profile().menuScene),
                      [values](App& a) { buildMenu<G>(a, values); });
}

}  // namespace

// Each game listed here needs a profile with a menuScene of its own, since that is the name its
// scene is registered under.
void registerMenuScenes(App& app, const MenuSceneValues& values) {
    registerMenu<match::Cricket>(app, values);
    registerMenu<match::Pogwick>(app, values);
    registerMenu<match::Superover>(app, values);
    registerMenu<match::Quiz>(app, values);
}

}  // namespace scenes
