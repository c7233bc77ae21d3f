#include "tests/cricket/fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/storage/storage.h"
#include "match/screens/screens.h"
#include "scenes/launch/launch_screen.h"
#include "shell/launch/launch.h"

namespace crickettest {

FieldApp::FieldApp(const FieldOptions& options) {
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
    scenes::registerCricketScenes(*app_, options.field);
    match::screens::ScreenValues<match::Cricket> values;
    values.settings = [](cricket::cricket_GS& settings) {
        settings._challengeList = scenes::zandorChallengeLevels();
        settings.ballingType = "fast";
    };
    match::screens::registerTemplates<match::Cricket>(*app_, values);
    app_->build(
        [&] { settings_ = app_->instantiate("cricket_GS")->getComponent<cricket::cricket_GS>(); });
    settings_->totalBall = options.totalBall;
    settings_->_gameMode = options.mode;
    shell::game_utility::Inst->playerData._loginID = kLocalLogin;
    engine::storedSettings(*app_).setInt("zandorChallengeIndex", options.level);
    if (options.hintSeen) engine::storedSettings(*app_).setString("crickethint", "1");
}

FieldApp::~FieldApp() {
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void FieldApp::load(const std::string& scene) {
    engine::App::Scope scope(*app_);
    app_->loadScene(scene);
    app_->step();  // the scene is built at the end of this frame
    app_->step();  // and starts in this one
}

bool FieldApp::runUntil(const std::function<bool()>& done, double seconds) {
    engine::App::Scope scope(*app_);
    return app_->runUntil(done, seconds);
}

}  // namespace crickettest
