// One App as the module is after its start, for the games' test fixtures: the launch manager
// up (with no services to reach), stored data in a temporary folder of its own, stepped on the
// virtual clock. A fixture registers its game's scenes and settings on top.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "sim/runner/temp_folder.h"

namespace testsupport {

class LaunchedApp {
public:
    // `name` names the App and its folder.
    LaunchedApp(const std::string& name, std::uint64_t seed);
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    engine::App& app() { return *app_; }
    // Loads `scene` and steps until it has started.
    void load(const std::string& scene);
    // Steps until `done` holds or `seconds` of virtual time have passed.
    bool runUntil(const std::function<bool()>& done, double seconds);
    template <class T>
    T* inst() {
        engine::App::Scope scope(*app_);
        return T::Inst.get();
    }

private:
    sim::TempFolder folder_;  // outlives the App, which may write there to the end
    std::unique_ptr<engine::App> app_;
};

}  // namespace testsupport
