// The start-up scene "launchScreen": the launch manager with its scene values, and a plain
// screen with the two language markers.
#pragma once

#include <string>

#include "shell/launch/launch.h"

namespace engine {
class App;
}

namespace scenes {

// What differs between a desktop run, a test and a phone build.
struct LaunchSceneValues {
    // Base address of the question and Tambola services ("http://127.0.0.1:8080/").
    std::string servicesUrl = "http://127.0.0.1:8080/";
    // Question server bases of the dev and live back ends; empty until a build names them.
    std::string devQuestionUrl;
    std::string liveQuestionUrl;
    shell::ServerType serverType = shell::ServerType::Local;
    bool isSeparateGame = false;
    std::string gameLanguage = "en";
    int defaultCoin = 500;
};

// Registers "launchScreen" with these values.
void registerLaunchScene(engine::App& app, LaunchSceneValues values = {});

}  // namespace scenes
