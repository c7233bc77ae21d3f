#include "scenes/launch/launch_screen.h"

#include "engine/storage/storage.h"
#include "engine/ui/ui.h"

namespace scenes {
namespace {

constexpr const char* kAvatarAssets = "avatars/";
constexpr const char* kFallbackAvatar = "fallback";
constexpr const char* kHindiFont = "Lohit Devanagari";
constexpr int kMarkerFontSize = 36;

// The launch manager looks for its avatars under the resource path "Avatar/"; the pictures ship
// in assets/avatars, beside the fallback, which is no avatar of its own.
void registerAvatars(engine::App& app) {
    engine::Resources& resources = engine::resources(app);
    for (const engine::Sprite& sprite : resources.loadSprites(kAvatarAssets))
        if (sprite.name != kFallbackAvatar) resources.addSprite("Avatar/" + sprite.name, sprite);
}

std::string assetText(engine::App& app, const char* path) {
    auto text = engine::resources(app).loadText(path);
    if (!text) app.log().error(std::string("launchScreen: missing asset ") + path);
    return text.value_or(std::string());
}

engine::GameObject& marker(engine::App& app, engine::Transform& canvas, const char* name,
                           const char* label, float x) {
    engine::GameObject& object = engine::createWidget(app, name, &canvas);
    auto& rect = *object.getComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 0.1f};
    rect.setSize({160, 60});
    rect.setAnchoredPosition({x, 0});
    auto& text = object.addComponent<engine::Text>();
    text.text = label;
    text.fontSize = kMarkerFontSize;
    return object;
}

void buildLaunchScreen(engine::App& app, const LaunchSceneValues& values) {
    registerAvatars(app);
    engine::GameObject& canvas = engine::createCanvas(app, "LaunchCanvas");
    engine::GameObject& english = marker(app, canvas.transform(), "langEn", "English", -100);
    engine::GameObject& hindi = marker(app, canvas.transform(), "langHi", "हिंदी", 100);

    auto& manager = app.createObject("LaunchManager").addComponent<shell::game_utility>();
    manager.defaultCoin = values.defaultCoin;
    manager.languageJsonList = {assetText(app, "lang/english"), assetText(app, "lang/hindi")};
    manager.tambolaDefaultJson = assetText(app, "defaults/tambola_launch");
    manager.hindiKrutiFont = kHindiFont;
    manager._initLoad = shell::InitLoad::onSceneLoaded;
    manager._serverType = values.serverType;
    manager.serverTypes = {values.servicesUrl + "quiz/", values.devQuestionUrl,
                           values.liveQuestionUrl};
    manager.isSeparateGame = values.isSeparateGame;
    manager._deaultSprite = engine::resources(app)
                                .loadSprite(std::string(kAvatarAssets) + kFallbackAvatar)
                                .value_or(engine::Sprite{});
    manager.gameLanguage = values.gameLanguage;
    // Any small page that answers a plain GET: the question list of our own services.
    manager._internetCheckUrl = values.servicesUrl + "quiz/getQuestion";
    manager.langOnObj = {english, hindi};
    english.setActive(values.gameLanguage == "en");
    hindi.setActive(values.gameLanguage == "hi");
}

}  // namespace

void registerLaunchScene(engine::App& app, LaunchSceneValues values) {
    app.registerScene("launchScreen", [values = std::move(values)](engine::App& a) {
        buildLaunchScreen(a, values);
    });
}

}  // namespace scenes
