/*
 * Creates an App and takes it through the launch scene, so that the shell's launch objects exist
 * before a fixture adds its own scenes. The step after loadScene is what builds that scene; a
 * fixture that reads shell singletons in its constructor relies on it.
 */
#include "tests/support/launched_app.h"

#include "scenes/launch/launch_screen.h"

namespace testsupport {

LaunchedApp::LaunchedApp(const std::string& name, std::uint64_t seed) : folder_("arcade-" + name) {
    engine::AppConfig config;
    config.name = name;
    config.seed = seed;
    config.persistentDataFolder = folder_.path().string();
    config.assetsFolder = ARCADE_ASSETS;
    app_ = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*app_);
    scenes::LaunchSceneValues launch;
    launch.servicesUrl = "http://127.0.0.1:1/";
    launch.defaultCoin = 1000;
    scenes::registerLaunchScene(*app_, launch);
    app_->loadScene("launchScreen");
    app_->step();
}

void LaunchedApp::load(const std::string& scene) {
    engine::App::Scope scope(*app_);
    app_->loadScene(scene);
    app_->step();  // the scene is built at the end of this frame
    app_->step();  // and starts in this one
}

// Returns false when the time ran out before done held.
bool LaunchedApp::runUntil(const std::function<bool()>& done, double seconds) {
    engine::App::Scope scope(*app_);
    return app_->runUntil(done, seconds);
}

}  // namespace testsupport
