/*
 * Drives one App through the superover scenes: the constructor registers scenes and templates,
 * builds the settings object and copies the options into it and into the launcher. The other
 * methods then step the App, click its play area or count sounds. Each of them opens an App::Scope
 * before touching the App, so a test needs none of its own for these calls.
 */
#include "tests/support/superover/fixture.h"

#include "engine/input/input.h"
#include "match/screens/screens.h"
#include "shell/launch/launch.h"

namespace superovertest {

PlayApp::PlayApp(const PlayOptions& options) : LaunchedApp("superover", options.seed) {
    engine::App::Scope scope(app());
    scenes::registerSuperoverScenes(app(), options.field);
    match::screens::registerTemplates<match::Superover>(app(), {});
    app().build([&] {
        settings_ = app().instantiate("superover_GS")->getComponent<superover::superover_GS>();
    });
    settings_->gameOver = options.gameOver;
    settings_->isTutorial = options.practice;
    shell::game_utility& launcher = *shell::game_utility::Inst;
    launcher.playerData._loginID = "me";
    if (options.language != launcher.gameLanguage) {
        launcher.gameLanguage = options.language;
        launcher.updatelanguage();
    }
}

void PlayApp::runFor(double seconds) {
    engine::App::Scope scope(app());
    app().runFor(seconds);
}

void PlayApp::step() {
    engine::App::Scope scope(app());
    app().step();
}

const shell::LocalizationData& PlayApp::texts() {
    engine::App::Scope scope(app());
    return shell::game_utility::Inst->_localData;
}

void PlayApp::tap() {
    engine::App::Scope scope(app());
    const auto* area = play().gameObject().getComponent<engine::RectTransform>();
    // Press and release share this one point and no step runs between them.
    const engine::Vec2 centre = area->screenRect().center();
    engine::input(app()).mouseDown(centre);
    engine::input(app()).mouseUp(centre);
}

int PlayApp::plays(const engine::Ref<engine::AudioSource>& source) {
    engine::App::Scope scope(app());
    engine::RecordingAudioBackend* recording = engine::audio(app()).recording();
    // A missing recording backend, source or clip counts as zero plays, not as an error.
    if (!recording || !source || !source->clip) return 0;
    int count = 0;
    for (const auto& event : recording->events()) {
        // Matched by clip name, so another source playing the same clip is counted too.
        count += event.kind == engine::RecordingAudioBackend::Event::Play &&
                 event.clip == source->clip->name;
    }
    return count;
}

}  // namespace superovertest
