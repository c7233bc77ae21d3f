// One App with Ovrin's scenes and a settings object, stepped on the virtual clock, for the
// tests and benches that need the play screen (and no relay).
#pragma once

#include <functional>
#include <string>

#include "engine/core/app.h"
#include "games/superover/superover.h"
#include "scenes/superover/superover_scenes.h"
#include "shell/records/records.h"
#include "tests/support/launched_app.h"

namespace superovertest {

struct PlayOptions {
    std::uint64_t seed = 1;
    int gameOver = 1;
    bool practice = false;  // the settings say the practice match is on
    std::string language = "en";
    scenes::OvrinField field;
};

class PlayApp : public testsupport::LaunchedApp {
public:
    explicit PlayApp(const PlayOptions& options = {});

    superover::superover_GS& settings() { return *settings_; }
    superover::superover_playUI& play() { return *inst<superover::superover_playUI>(); }
    superover::superover_gameUIController& game() {
        return *inst<superover::superover_gameUIController>();
    }
    void load(const std::string& scene = "superoverGame") { LaunchedApp::load(scene); }
    void runFor(double seconds);
    void step();
    const std::vector<superover::BallResult>& results() {
        return superover::ballLog(app()).results;
    }
    const shell::LocalizationData& texts();
    // Clicks the play area through the App's input; the click lands two frames later.
    void tap();
    // How often the clip of the named sound source was played.
    int plays(const engine::Ref<engine::AudioSource>& source);

private:
    superover::superover_GS* settings_ = nullptr;
};

}  // namespace superovertest
