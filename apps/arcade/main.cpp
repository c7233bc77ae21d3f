// arcade: the desktop app. A window plays every scene that exists with mouse, touch and
// keyboard, the dev host standing in for the phone app (or none with --no-host); --headless
// plays a scripted match without a window instead. See frontend::desktopUsage().
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "apps/arcade/demo.h"
#include "apps/arcade/dev_user.h"
#include "apps/arcade/module.h"
#include "frontend/frontend.h"

namespace {

// Where the stored settings live between runs: the user's data folder, as desktop programs
// keep theirs.
std::filesystem::path dataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return std::filesystem::path(data) / "arcade";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/arcade";
    }
    return std::filesystem::temp_directory_path() / "arcade";
}

int refuse(const std::string& why) {
    std::cerr << "arcade: " << why << '\n' << frontend::desktopUsage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = frontend::parseDesktopOptions(argc, argv);
    if (!parsed) return refuse(parsed.error());
    const frontend::DesktopOptions& options = parsed.value();
    if (options.help) {
        std::cout << frontend::desktopUsage();
        return 0;
    }
    if (options.headless && (!options.launchMessage.empty() || !options.screenshotFile.empty())) {
        return refuse("--headless plays its own script: --launch and --screenshot need a window");
    }
    auto relay = arcade::RelayChoice::choose(options);
    if (!relay) {
        std::cerr << "arcade: " << relay.error() << '\n';
        return 2;
    }
    const match::RelaySettings& relaySettings = relay.value()->settings();
    if (options.headless) return arcade::runHeadlessDemo(options, relaySettings);

    auto user = arcade::DevUser::choose(dataFolder(), options.user);
    if (!user) {
        std::cerr << "arcade: " << user.error() << '\n';
        return 2;
    }
    frontend::DesktopSetup setup;
    setup.config.name = "arcade";
    setup.config.assetsFolder = ARCADE_ASSETS;
    setup.config.persistentDataFolder = user.value().folder().string();
    setup.devHost = user.value().hostOptions();
    setup.devHost.mqttAddress = options.mqttAddress;
    setup.title = "arcade - " + user.value().name();
    setup.config.seed = std::random_device{}();  // bots and deliveries differ from run to run
    setup.prepare = [&](engine::App& app, const frontend::DesktopOptions& chosen) {
        arcade::registerAllScenes(app, chosen);
        match::RelayLink::of(app).configure(relaySettings);
        app.log().info("arcade: relay " + relay.value()->address() +
                       (relay.value()->isOwn() ? " (the program's own)" : ""));
    };
    setup.firstScene = "launchScreen";
    return frontend::runDesktop(options, setup);
}
