// Internal to match/framework: everything the framework asks of the app shell (launch manager,
// texts, player, host bridge, pictures, toasts, sound), in one place.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "shell/records/records.h"

namespace match::seam {

// The logged-in player and the texts of the current language (empty ones before the launch
// manager exists).
shell::PlayerData& player();
const shell::LocalizationData& texts();

// The launch manager's gates and settings.
bool internetAvail();
bool isSeparateGame();
int defaultCoin();
std::string deviceId();
// The relay's application version, so that only clients of one version meet.
std::string gameVersion();
// The application's own version, shown after the title in share subjects.
std::string applicationVersion();

// The launch manager's host calls (nothing is sent when the module runs without a host).
void utilityCall(const std::string& method);
void advertCall(const std::string& method);
// A plain host bridge call, for the settings objects' own calls.
void bridgeCall(const std::string& method);
void bridgeCall(const std::string& method, int amount, int balance);
// Stake and winnings: the host hears the amount and the new balance, and the player's balance
// changes once the host took the call. A stake above the balance is refused: false.
bool deductCoin(int amount);
void creditCoin(int amount);
// The launch manager's quit: the host hears "orbo_Appquit", then the process ends.
void quitApp();

// A random bot display name and a random built-in avatar other than the player's.
std::string botName();
std::string botPicture();

void toast(const std::string& text);
// A text of ours that the language files do not have, in the current language.
const std::string& ownText(const std::string& english, const std::string& hindi);
void share(const std::string& subject, const std::string& text);
// Puts a localized text into a widget (font switch for languages other than English).
void localize(engine::Text* text, const std::string& value, bool fontPlus = false);
// A profile picture (URL or avatar name) into a picture object.
void showPicture(engine::GameObject* target, const std::string& picture);
void stopMusic();
// The device has a network right now (the platform's own reachability, not the last check).
bool deviceOnline();
engine::Color hexColour(std::string_view hex);

}  // namespace match::seam
