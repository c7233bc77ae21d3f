/*
 * Brings up one App far enough for the play screen to run, then wraps stepping, tapping and
 * inspection so that tests need not enter the App's scope themselves. Construction order carries
 * the weight: the launch scene is loaded and stepped first, then the game scenes and templates are
 * registered, and only then is the settings object instantiated and filled. Callers then use
 * load() to open a scene and step or run the virtual clock to move it on.
 */
#include "tests/superover/fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/input/input.h"
#include "match/screens/screens.h"
#include "scenes/launch/launch_screen.h"
#include "shell/launch/launch.h"

namespace superovertest {

PlayApp::PlayApp(const PlayOptions& options) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side and the counter separates
    // instances within one. Anything left under the same name is removed before use.
    folder_ = std::filesystem::temp_directory_path() /
              ("arcade-superover-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    engine::AppConfig config;
    config.name = "superover";
    config.seed = options.seed;
    config.persistentDataFolder = folder_.string();
    config.assetsFolder = ARCADE_ASSETS;
    app_ = std::make_unique<engine::App>(config);
    // Entered before any scene is registered, as the calls below, including the Inst lookup at the
    // end, work on the current App.
    engine::App::Scope scope(*app_);
    scenes::LaunchSceneValues launch;
    launch.servicesUrl = "http://127.0.0.1:1/";  // the play screen needs no services
    launch.defaultCoin = 1000;
    scenes::registerLaunchScene(*app_, launch);
    app_->loadScene("launchScreen");
    // The launch scene has to be built before the login id can be set, since game_utility::Inst
    // comes from it.
    app_->step();
    scenes::registerSuperoverScenes(*app_, options.field);
    match::screens::registerTemplates<match::Superover>(*app_, {});
    app_->build([&] {
        settings_ = app_->instantiate("superover_GS")->getComponent<superover::superover_GS>();
    });
    settings_->gameOver = options.gameOver;
    settings_->isTutorial = options.practice;
    shell::game_utility::Inst->playerData._loginID = "me";
}

PlayApp::~PlayApp() {
    // The App goes first because its persistent data lives in the folder. Removal uses the error
    // code form so that a failure cannot throw out of the destructor.
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void PlayApp::load(const std::string& scene) {
    engine::App::Scope scope(*app_);
    app_->loadScene(scene);
    app_->step();  // the scene is built at the end of this frame
    app_->step();  // and starts in this one
}

bool PlayApp::runUntil(const std::function<bool()>& done, double seconds) {
    engine::App::Scope scope(*app_);
    return app_->runUntil(done, seconds);
}

void PlayApp::runFor(double seconds) {
    engine::App::Scope scope(*app_);
    app_->runFor(seconds);
}

void PlayApp::step() {
    engine::App::Scope scope(*app_);
    app_->step();
}

// The reference points into the manager, so it must not outlive the App, and its texts change with
// the language.
const shell::LocalizationData& PlayApp::texts() {
    engine::App::Scope scope(*app_);
    return shell::game_utility::Inst->_localData;
}

// Press and release are queued at the same point with no step between or after them; the caller
// has to advance the App. The play screen must already be loaded.
void PlayApp::tap() {
    engine::App::Scope scope(*app_);
    const auto* area = play().gameObject().getComponent<engine::RectTransform>();
    const engine::Vec2 centre = area->screenRect().center();
    engine::input(*app_).mouseDown(centre);
    engine::input(*app_).mouseUp(centre);
}

// Matches by clip name, so two sources sharing a clip are counted together. Without a recording
// backend, source or clip the answer is 0, the same as never played.
int PlayApp::plays(const engine::Ref<engine::AudioSource>& source) {
    engine::App::Scope scope(*app_);
    engine::RecordingAudioBackend* recording = engine::audio(*app_).recording();
    if (!recording || !source || !source->clip) return 0;
    int count = 0;
    for (const auto& event : recording->events()) {
        count += event.kind == engine::RecordingAudioBackend::Event::Play &&
                 event.clip == source->clip->name;
    }
    return count;
}

}  // namespace superovertest
