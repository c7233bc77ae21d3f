#include "scenes/menus/menus.h"

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "match/framework/match.h"
#include "match/screens/screens.h"
#include "scenes/cricket/cricket_scenes.h"

namespace scenes {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using shell::Challenge;
using shell::ChallengeType;

// Bounce batting scores more per ball (pads up to 8), so the targets are higher.
std::vector<Challenge> bounceChallenges() {
    return {
        {ChallengeType::targetScore, 3, 14, 0, 6},  {ChallengeType::targetFour, 3, 0, 1, 6},
        {ChallengeType::targetSix, 3, 0, 1, 6},     {ChallengeType::targetScore, 2, 25, 0, 12},
        {ChallengeType::targetFour, 2, 0, 3, 12},   {ChallengeType::targetSix, 2, 0, 2, 12},
        {ChallengeType::targetScore, 2, 40, 0, 18}, {ChallengeType::targetSix, 1, 0, 3, 12},
        {ChallengeType::targetScore, 1, 48, 0, 18}, {ChallengeType::targetFour, 1, 0, 5, 18},
    };
}

GameObject& widget(App& app, const std::string& name, Transform& parent, Vec2 position, Vec2 size) {
    GameObject& object = engine::createWidget(app, name, &parent);
    auto& rect = *object.getComponent<engine::RectTransform>();
    rect.setSize(size);
    rect.setAnchoredPosition(position);
    return object;
}

engine::Text& text(App& app, const std::string& name, Transform& parent, Vec2 position, Vec2 size,
                   int fontSize) {
    auto& made = widget(app, name, parent, position, size).addComponent<engine::Text>();
    made.fontSize = fontSize;
    made.resizeTextForBestFit = true;
    made.resizeTextMaxSize = fontSize;
    made.raycastTarget = false;
    return made;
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
    const GameProfile& game = G::profile();

    screens::ScreenValues<G> screenValues;
    screenValues.privateStakes = values.privateStakes;
    screenValues.privateOvers = values.overs;
    screenValues.publicOvers.assign(values.overs.begin(), values.overs.end());
    screenValues.settings = [&game, values](GS<G>& settings) {
        settings.downloadLink = values.downloadLink;
        if (game.needsQuestions) settings.betAmount = values.quizStake;
        if (game.hasChallenge()) {
            settings._challengeList =
                game.key == "pogwick" ? bounceChallenges() : zandorChallengeLevels();
            settings.ballingType = "fast";
        }
    };
    screens::registerTemplates<G>(app, screenValues);

    GameObject& stage = screens::buildStage(app);
    Transform& at = stage.transform();
    stage.addComponent<engine::Image>().color = Color::fromBytes(10, 60, 90);
    text(app, "title", at, {0, 480}, {600, 120}, 72).text = std::string(game.title);

    GameObject& coins = widget(app, "coinPanel", at, {220, 580}, {220, 70});
    coins.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 120);
    engine::Text& coinText = text(app, "coins", coins.transform(), {0, 0}, {200, 60}, 32);
    coins.setActive(false);

    GameObject& menuObject = app.createObject(std::string(game.prefix) + "menuUI");
    auto& menu = menuObject.addComponent<menuUI<G>>();
    Ref<menuUI<G>> self(menu);
    menu.GSUtility = screens::templatePath<G>("GS");
    menu.userCoins = coinText;

    GameObject& back = widget(app, "back", at, {-300, 580}, {70, 70});
    back.addComponent<engine::Image>().color = Color::fromBytes(255, 255, 255, 200);
    back.addComponent<engine::Button>().onClick = [self] {
        if (self) self->onExitApp();
    };
    back.setActive(false);
    menu.backBtn = back;

    const Mode modes[] = {
        {"private", shell::MyGameMode::playWithFriend},
        {"playwatch", shell::MyGameMode::playWithTarvioFriend},
        {game.hasChallenge() ? "challenge" : "tutorial", shell::MyGameMode::challengeMode}};
    float y = 150;
    for (const Mode& mode : modes) {
        GameObject& button = widget(app, mode.value, at, {0, y}, {420, 110});
        button.addComponent<engine::Image>().color = Color::fromBytes(255, 176, 32);
        const bool numeric = game.numericModeArgument;
        button.addComponent<engine::Button>().onClick = [self, mode, numeric] {
            if (!self) return;
            if (numeric) {
                self->OnDashboardBtnClick(static_cast<int>(mode.number));
            } else {
                self->OnDashboardBtnClick(std::string(mode.value));
            }
        };
        button.transform().setLocalScale(engine::Vec3(0));  // they grow in after the login
        menu.menuBtns.emplace_back(&button);
        menu.menuBtnTxts.emplace_back(
            &text(app, "label", button.transform(), {0, 0}, {400, 100}, 36));
        y -= 150;
    }
    if (game.bottomLine) {
        menu.bottomMsgTxt = text(app, "bottomLine", at, {0, -560}, {640, 60}, 28);
    }
    menu._waitingUI = screens::buildWaitingScreen<G>(app, at);
    screens::buildPreloader<G>(app);

    GameObject& relayObject = app.createObject(std::string(game.prefix) + "relay");
    relayObject.addComponent<relayLobby<G>>();
    relayObject.addComponent<relayRoom<G>>();
}

template <class G>
void registerMenu(App& app, const MenuSceneValues& values) {
    app.registerScene(std::string(G::profile().menuScene),
                      [values](App& a) { buildMenu<G>(a, values); });
}

}  // namespace

void registerMenuScenes(App& app, const MenuSceneValues& values) {
    registerMenu<match::Cricket>(app, values);
    registerMenu<match::Pogwick>(app, values);
    registerMenu<match::Superover>(app, values);
    registerMenu<match::Quiz>(app, values);
}

}  // namespace scenes
