#include "tests/cricket/fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/storage/storage.h"
#include "scenes/launch/launch_screen.h"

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
    engine::GameObject& object = app_->createObject("GS");
    object.dontDestroyOnLoad();
    settings_ = &object.addComponent<cricket::cricket_GS>();
    settings_->totalBall = options.totalBall;
    settings_->_gameMode = options.mode;
    settings_->ballingType = "fast";
    settings_->_challengeList = scenes::zandorChallengeLevels();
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
    app_->step();
}

bool FieldApp::runUntil(const std::function<bool()>& done, double seconds) {
    engine::App::Scope scope(*app_);
    return app_->runUntil(done, seconds);
}

}  // namespace crickettest
