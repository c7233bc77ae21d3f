/*
 * Opens the team battle: `start` makes sure that its shell and loading overlay exist, asks for the
 * team choice and fills in the bottom message. Escape opens the exit alert, and play loads the
 * menu scene.
 */
#include "engine/input/input.h"
#include "shell/behaviours/behaviours.h"
#include "shell/launch/launch.h"

namespace shell {
namespace {

constexpr const char* kLoaderName = "PreLoader";

// The loader survives scene loads, so it is a root, active or hidden.
bool loaderExists(engine::App& app) {
    // A loader being destroyed does not count, so a new one is made in its place.
    for (engine::Transform* root : app.roots())
        if (root->gameObject().name() == kLoaderName && !root->gameObject().isDestroying())
            return true;
    return false;
}

}  // namespace

void SplashUI::awake() {
    // Must be read before `start`, which creates the shell and would make every entry look like a
    // later one.
    fromSplash = TeamBattleShell::Inst.get() == nullptr;
}

void SplashUI::start() {
    if (engine::GameObject* back = backBtn.get()) back->setActive(false);
    if (!TeamBattleShell::Inst) app().instantiate(rallyonPrefab);
    if (!loaderExists(app())) app().instantiate(loaderPrefab);
    // Looked up again because the shell may have been created just above.
    if (TeamBattleShell* shell = TeamBattleShell::Inst) shell->selectYourTeam();
    game_utility* launch = game_utility::Inst;
    if (!launch) return;
    if (engine::Text* bottom = bottomMsgTxt.get())
        launch->localizeText(*bottom, launch->_localData.RallyonMsg, false);
    if (fromSplash) launch->NativeUtilityStaticCall("orbo_Backenable");
}

void SplashUI::update() {
    if (engine::input(app()).getKeyDown(engine::Key::Escape)) onExitApp();
}

void SplashUI::onExitApp() {
    TeamBattleShell* shell = TeamBattleShell::Inst;
    game_utility* launch = game_utility::Inst;
    // An open alert makes further Escape presses do nothing.
    if (!shell || !launch || shell->isAlertOpen()) return;
    shell->openAlert("exitalert", launch->_localData.AlertText, launch->_localData.ExitMsg2);
}

void SplashUI::onPlayClick() {
    app().loadScene("Rallyon_Menu");
}

}  // namespace shell
