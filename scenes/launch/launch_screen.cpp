#include "scenes/launch/launch_screen.h"

#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "shell/kit/kit.h"

namespace scenes {
namespace {

namespace kit = shell::kit;

constexpr const char* kAvatarAssets = "avatars/";
constexpr const char* kFallbackAvatar = "fallback";
constexpr const char* kHindiFont = "Lohit Devanagari";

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

// The splash the player sees until the host's launch message opens a game: the module's own
// title art over the menus' night-stadium gradient, a loading line, and the language in force.
constexpr float kStageWidth = 700;

engine::GameObject& stage(engine::App& app) {
    engine::GameObject& canvas = engine::createCanvas(app, "LaunchCanvas");
    engine::GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    auto& rect = *stage.getComponent<engine::RectTransform>();
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rect.setSize({kStageWidth, static_cast<float>(app.screenHeight()) / scale});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    kit::screenGradient(stage);
    return stage;
}

// A trophy with a star: every game here is played for a win.
engine::Sprite trophy() {
    kit::Painter face(160, 160);
    const engine::Color gold = engine::Color::fromBytes(255, 222, 90);
    const engine::Color deep = engine::Color::fromBytes(214, 140, 20);
    face.ring({34, 58}, 18, 7, deep).ring({126, 58}, 18, 7, deep);
    face.polygon({{30, 26}, {130, 26}, {118, 86}, {96, 108}, {64, 108}, {42, 86}}, gold, deep);
    face.rect({70, 104}, {90, 126}, 3, deep);
    face.rect({46, 124}, {114, 144}, 6, engine::Color::fromBytes(120, 70, 40),
              engine::Color::fromBytes(70, 36, 20));
    face.polygon(kit::starPoints({80, 62}, 22, 9), engine::Color::fromBytes(255, 255, 240));
    face.line({44, 34}, {56, 80}, 5, engine::Color::fromBytes(255, 255, 255, 110));
    return face.sprite("launch.trophy");
}

// A language marker: the language's name on a card under the loading line.
engine::GameObject& marker(engine::App& app, engine::Transform& at, const char* name,
                           const char* loading, const char* language) {
    engine::GameObject& card = kit::panel(app, name, at, {0, -420}, {420, 150}, kit::Surface::Card);
    kit::label(app, "loading", card.transform(), {0, 28}, {380, 56}, kit::TextStyle::Heading,
               loading);
    kit::label(app, "language", card.transform(), {0, -34}, {380, 44}, kit::TextStyle::Caption,
               language);
    return card;
}

void buildLaunchScreen(engine::App& app, const LaunchSceneValues& values) {
    registerAvatars(app);
    engine::Transform& at = stage(app).transform();
    kit::TitleArt art;
    art.title = "TARVIO";
    art.tagline = "Games  •  खेल";
    art.emblem = trophy();
    art.ribbon = engine::Color::fromBytes(36, 92, 200);
    kit::titleArt(app, "title", at, {0, 240}, {620, 370}, art);
    engine::GameObject& english = marker(app, at, "langEn", "Loading...", "English");
    engine::GameObject& hindi = marker(app, at, "langHi", "लोड हो रहा है...", "हिंदी");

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
