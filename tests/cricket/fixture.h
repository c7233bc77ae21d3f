// One App with Zandor's scenes and a settings object, stepped on the virtual clock, for the
// cricket tests that need the whole field (and no relay).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "games/cricket/zandor/zandor.h"
#include "scenes/cricket/cricket_scenes.h"

namespace crickettest {

inline constexpr const char* kLocalLogin = "me";

struct FieldOptions {
    std::uint64_t seed = 1;
    int totalBall = 6;
    shell::MyGameMode mode = shell::MyGameMode::playWithTarvioFriend;
    bool hintSeen = true;  // the first-game hint was shown in an earlier run
    int level = 0;         // stored challenge level
    scenes::ZandorField field;
};

class FieldApp {
public:
    explicit FieldApp(const FieldOptions& options = {});
    ~FieldApp();
    FieldApp(const FieldApp&) = delete;
    FieldApp& operator=(const FieldApp&) = delete;

    engine::App& app() { return *app_; }
    cricket::cricket_GS& settings() { return *settings_; }
    void load(const std::string& scene);
    // Steps until `done` holds or `seconds` of virtual time have passed.
    bool runUntil(const std::function<bool()>& done, double seconds);
    const std::vector<cricket::BallResult>& results() { return cricket::ballLog(*app_).results; }
    template <class T>
    T* inst() {
        engine::App::Scope scope(*app_);
        return T::Inst.get();
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<engine::App> app_;
    cricket::cricket_GS* settings_ = nullptr;
};

}  // namespace crickettest
