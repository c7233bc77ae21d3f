/*
 * Forwards requests to the app shell, mostly in one line each. Most calls go through launcher(),
 * which fetches the launch manager afresh each time and keeps no pointer, so that manager must
 * exist first. Device id, sharing and reachability use the engine platform of the manager's app,
 * pictures use the loader on the target object, and music uses the audio manager. Nothing here
 * holds state of its own.
 */
#include "match/framework/shell_seam.h"

#include <cassert>

#include "engine/platform/platform.h"
#include "shell/behaviours/behaviours.h"
#include "shell/launch/launch.h"
#include "shell/pictures/pictures.h"

namespace match::seam {
namespace {

shell::game_utility& launcher() {
    shell::game_utility* manager = shell::game_utility::Inst;
    assert(manager && "the match framework runs under the launch manager");
    return *manager;
}

engine::App& app() {
    return launcher().app();
}

}  // namespace

shell::PlayerData& player() {
    return launcher().playerData;
}

const shell::LocalizationData& texts() {
    return launcher()._localData;
}

bool internetAvail() {
    return launcher().internetAvail();
}

bool isSeparateGame() {
    return launcher().isSeparateGame;
}

int defaultCoin() {
    return launcher().defaultCoin;
}

std::string deviceId() {
    return engine::platform(app()).device().uniqueIdentifier();
}

std::string gameVersion() {
    return std::string(shell::game_utility::gameVersion);
}

std::string applicationVersion() {
    return ARCADE_APP_VERSION;
}

void utilityCall(const std::string& method) {
    launcher().NativeUtilityStaticCall(method);
}

void advertCall(const std::string& method) {
    launcher().NativeAdvertiseEvents(method);
}

void bridgeCall(const std::string& method) {
    launcher().NativeHostCall(method);
}

void bridgeCall(const std::string& method, int amount, int balance) {
    launcher().NativeHostCall(method, {amount, balance});
}

bool deductCoin(int amount) {
    return launcher().deductCoin(amount);
}

void creditCoin(int amount) {
    launcher().creditCoin(amount);
}

void quitApp() {
    launcher().QuitApp();
}

std::string botName() {
    return launcher().getRandomBotName();
}

std::string botPicture() {
    return launcher().getRandomBotPP();
}

void toast(const std::string& text) {
    launcher().ShowToastMsg(text, 2);
}

const std::string& ownText(const std::string& english, const std::string& hindi) {
    // Returns a reference to one of the arguments, so a caller that passes temporaries must copy
    // the result within the same expression. Any language but "hi" gets the English text.
    return launcher().gameLanguage == "hi" ? hindi : english;
}

void share(const std::string& subject, const std::string& text) {
    engine::platform(app()).shareSheet().share(subject, text);
}

void localize(engine::Text* text, const std::string& value, bool fontPlus) {
    if (text) launcher().localizeText(*text, value, fontPlus);
}

void showPicture(engine::GameObject* target, const std::string& picture) {
    if (!target) return;
    // A target without an IMGLoader is left as it is, and nothing is reported.
    if (auto* loader = target->getComponent<shell::IMGLoader>()) loader->LoadProfileIMG(picture);
}

bool deviceOnline() {
    return engine::platform(app()).device().reachability() != engine::Reachability::NotReachable;
}

void stopMusic() {
    shell::audioManager* audio = shell::audioManager::Inst;
    // Unlike the launch manager, the audio manager may be missing; the call then does nothing.
    if (audio && audio->bgAudioSource) audio->bgAudioSource->stop();
}

engine::Color hexColour(std::string_view hex) {
    return launcher().HexToColor(hex);
}

}  // namespace match::seam
