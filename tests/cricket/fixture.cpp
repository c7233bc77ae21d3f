/*
 * Sets up a complete game for a test: an App with its own data folder, the launch scene, the
 * game's scenes and a settings object filled from the options. The constructor works in a fixed
 * order, since the launcher's singleton and the settings template must exist before they are used.
 * After that a test loads a scene and steps the App through runUntil, and each of these opens the
 * App's scope for itself. The code is a template over the game type, and FieldApp binds it to
 * Zandor's scenes and levels.
 */
#include "tests/cricket/fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/storage/storage.h"
#include "match/screens/screens.h"
#include "scenes/launch/launch_screen.h"
#include "shell/launch/launch.h"

namespace crickettest {

template <class G>
GameField<G>::GameField(const FieldOptions& options,
                        const std::function<void(engine::App&)>& registerScenes,
                        std::vector<shell::Challenge> levels, const std::string& hintKey) {
    // The process id keeps test programs running side by side apart, and the counter separates
    // successive fields of one game type within a process.
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("arcade-cricket-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    engine::AppConfig config;
    config.name = "cricket";
    config.seed = options.seed;
    config.persistentDataFolder = folder_.string();
    config.assetsFolder = ARCADE_ASSETS;
    app_ = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*app_);
    scenes::LaunchSceneValues launch;
    launch.servicesUrl = "http://127.0.0.1:1/";  // the field needs no services
    launch.defaultCoin = 1000;
    scenes::registerLaunchScene(*app_, launch);
    app_->loadScene("launchScreen");
    app_->step();
    registerScenes(*app_);
    match::screens::ScreenValues<G> values;
    // The levels are captured by value, so the callback keeps its own list after the constructor's
    // argument is gone.
    values.settings = [levels](match::GS<G>& settings) {
        settings._challengeList = levels;
        settings.ballingType = "fast";
    };
    match::screens::registerTemplates<G>(*app_, values);
    const std::string settingsTemplate = std::string(G::profile().prefix) + "GS";
    app_->build([&] {
        settings_ = app_->instantiate(settingsTemplate)->template getComponent<match::GS<G>>();
    });
    settings_->totalBall = options.totalBall;
    settings_->_gameMode = options.mode;
    shell::game_utility& launcher = *shell::game_utility::Inst;
    launcher.playerData._loginID = kLocalLogin;
    launcher.playerData._playerCoins = 1000;  // enough for the stake of a match
    if (options.language != launcher.gameLanguage) {
        launcher.gameLanguage = options.language;
        launcher.updatelanguage();
    }
    // Level and hint go into storage before a match scene is loaded, so the match finds them as if
    // an earlier run had left them.
    engine::storedSettings(*app_).setInt(std::string(G::profile().challengeKey), options.level);
    if (options.hintSeen) engine::storedSettings(*app_).setString(hintKey, "1");
}

template <class G>
GameField<G>::~GameField() {
    // The App goes first, so nothing is still using the folder when it is deleted. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

template <class G>
void GameField<G>::load(const std::string& scene) {
    engine::App::Scope scope(*app_);
    app_->loadScene(scene);
    app_->step();  // the scene is built at the end of this frame
    app_->step();  // and starts in this one
}

template <class G>
bool GameField<G>::runUntil(const std::function<bool()>& done, double seconds) {
    engine::App::Scope scope(*app_);
    return app_->runUntil(done, seconds);
}

void flatGround(engine::App& app) {
    engine::GameObject& ground = app.createObject("ground");
    ground.setTag("Ground");
    ground.addComponent<engine::PlaneCollider>().material.bounciness = 0.3f;
}

// The member definitions are in this source file, so a further game type needs its own line here
// to link.
template class GameField<match::Cricket>;
template class GameField<match::Pogwick>;

FieldApp::FieldApp(const FieldOptions& options)
    : GameField(
          options,
          [field = options.field](engine::App& app) { scenes::registerCricketScenes(app, field); },
          scenes::zandorChallengeLevels(), "crickethint") {}

}  // namespace crickettest
