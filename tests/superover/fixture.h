// One App with Ovrin's scenes and a settings object, stepped on the virtual clock, for the
// tests that need the play screen (and no relay).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "games/superover/superover.h"
#include "scenes/superover/superover_scenes.h"
#include "shell/records/records.h"

namespace superovertest {

struct PlayOptions {
    std::uint64_t seed = 1;
    int gameOver = 1;
    bool practice = false;  // the settings say the practice match is on
    scenes::OvrinField field;
};

class PlayApp {
public:
    explicit PlayApp(const PlayOptions& options = {});
    ~PlayApp();
    PlayApp(const PlayApp&) = delete;
    PlayApp& operator=(const PlayApp&) = delete;

    engine::App& app() { return *app_; }
    superover::superover_GS& settings() { return *settings_; }
    superover::superover_playUI& play() { return *inst<superover::superover_playUI>(); }
    superover::superover_gameUIController& game() {
        return *inst<superover::superover_gameUIController>();
    }
    void load(const std::string& scene = "superoverGame");
    bool runUntil(const std::function<bool()>& done, double seconds);
    void runFor(double seconds);
    void step();
    const std::vector<superover::BallResult>& results() { return superover::ballLog(*app_).results; }
    const shell::LocalizationData& texts();
    // Clicks the play area through the App's input; the click lands two frames later.
    void tap();
    // How often the clip of the named sound source was played.
    int plays(const engine::Ref<engine::AudioSource>& source);
    template <class T>
    T* inst() {
        engine::App::Scope scope(*app_);
        return T::Inst.get();
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<engine::App> app_;
    superover::superover_GS* settings_ = nullptr;
};

}  // namespace superovertest
