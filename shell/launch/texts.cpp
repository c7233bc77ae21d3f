/*
 * Loads the text table of the current language and supplies screens with localized texts, bot
 * names, avatars and colours. A language change goes through updatelanguage, which replaces
 * _localData as a whole; labels already filled hold their own copy of the text and keep it until
 * they are set again.
 */
#include <algorithm>

#include "engine/json/json.h"
#include "shell/launch/launch.h"

namespace shell {

void game_utility::updatelanguage() {
    // Any code but "en" takes table 1.
    const std::size_t table = gameLanguage == "en" ? 0 : 1;
    // Cleared first, so a missing table leaves empty texts rather than those of the previous
    // language.
    _localData = {};
    if (table >= languageJsonList.size()) {
        app().log().error("game_utility: no text table for language " + gameLanguage);
        return;
    }
    auto texts = engine::json::parseRecord<LocalizationData>(languageJsonList[table]);
    if (!texts.ok()) app().log().error("game_utility: text table unreadable: " + texts.error);
    _localData = std::move(texts.value);
}

void game_utility::onLanguageChange(std::string_view language) {
    if (!language.empty()) gameLanguage = std::string(language);
    // Both markers are hidden for a code that is neither "en" nor "hi".
    if (engine::GameObject* english = langOnObj[0].get()) english->setActive(gameLanguage == "en");
    if (engine::GameObject* hindi = langOnObj[1].get()) hindi->setActive(gameLanguage == "hi");
    updatelanguage();
}

void game_utility::localizeText(engine::Text& text, std::string_view str, bool isFontPlus) {
    text.text = std::string(str);
    if (gameLanguage == "en") return;
    text.font = hindiKrutiFont;
    if (isFontPlus) text.resizeTextMaxSize += 10;
}

std::string game_utility::getRandomBotName() const {
    // An empty list has no valid index to draw.
    if (BotNames.empty()) return {};
    return BotNames[static_cast<std::size_t>(app().random().range(0, int(BotNames.size())))];
}

std::string game_utility::getRandomBotPP() const {
    std::vector<const engine::Sprite*> others;
    for (const engine::Sprite& avatar : robo_pic)
        if (avatar.name != playerData._playerPP) others.push_back(&avatar);
    // Reached with no avatars at all, which gives an empty name, or when each one bears the
    // player's picture name, which gives the first avatar's.
    if (others.empty()) return robo_pic.empty() ? std::string() : robo_pic.front().name;
    return others[static_cast<std::size_t>(app().random().range(0, int(others.size())))]->name;
}

std::shared_ptr<const engine::Texture> game_utility::getRoboSprite(std::string_view name) const {
    const auto found =
        std::find_if(robo_pic.begin(), robo_pic.end(),
                     [&](const engine::Sprite& avatar) { return avatar.name == name; });
    // An unknown name falls back to the default avatar's texture.
    return found != robo_pic.end() ? found->texture : _deaultSprite.texture;
}

engine::Color game_utility::HexToColor(std::string_view hex) const {
    if (auto color = parseHexColor(hex)) return *color;
    app().log().warning("Something Wrong with parse string to Hex !!");
    return engine::Color::white();
}

void game_utility::ShowToastMsg(std::string_view str, int duration) {
    engine::platform(app()).toast().show(std::string(str), duration);
}

}  // namespace shell
