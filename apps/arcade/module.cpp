/*
 * Fills an App with the arcade's scenes and settles which relay its online games talk to.
 * registerAllScenes() turns the desktop options into the launch scene's values, then adds the
 * menus, the games and Tambola. RelayChoice::choose() either resolves the host it was given or
 * starts a server inside the program; both ways end in the same settings_, so callers need not
 * care which one happened. Failures come back as error results, before a choice is handed out.
 */
#include "apps/arcade/module.h"

#include <netdb.h>
#include <sys/socket.h>

#include "relay/server/server.h"
#include "scenes/cricket/cricket_scenes.h"
#include "scenes/launch/launch_screen.h"
#include "scenes/menus/menus.h"
#include "scenes/pogwick/pogwick_scenes.h"
#include "scenes/quiz/quiz_scenes.h"
#include "scenes/rallyon/rallyon_scenes.h"
#include "scenes/superover/superover_scenes.h"
#include "scenes/tambola/tambola_scene.h"

namespace arcade {
namespace {

// The first IPv4 address of `host`, in numeric form: the relay listens on IPv4, and a name
// such as "localhost" may list its IPv6 address first.
engine::Result<std::string> numericAddress(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int failed = getaddrinfo(host.c_str(), nullptr, &hints, &found); failed != 0) {
        return engine::Error{"--relay: cannot resolve \"" + host + "\": " + gai_strerror(failed)};
    }
    char numeric[NI_MAXHOST] = {};
    // Formats the address before freeaddrinfo(), because ai_addr points into the list that call
    // releases.
    const int failed = getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric,
                                   nullptr, 0, NI_NUMERICHOST);
    freeaddrinfo(found);
    if (failed != 0) return engine::Error{"--relay: no address for \"" + host + "\""};
    return std::string(numeric);
}

}  // namespace

void registerGameScenes(engine::App& app) {
    scenes::registerCricketScenes(app);
    scenes::registerPogwickScenes(app);
    scenes::registerQuizScenes(app);
    scenes::registerSuperoverScenes(app);
    scenes::registerRallyonScenes(app);
}

void registerAllScenes(engine::App& app, const frontend::DesktopOptions& options) {
    scenes::LaunchSceneValues launch;
    if (!options.servicesUrl.empty()) {
        launch.servicesUrl = options.servicesUrl;
        // The address gets exactly one slash added if it lacks one: "host/api" becomes
        // "host/api/". An empty option skips this and keeps the default of LaunchSceneValues.
        if (!launch.servicesUrl.ends_with('/')) launch.servicesUrl += '/';
    }
    launch.isSeparateGame = options.noHost;
    scenes::registerLaunchScene(app, launch);
    scenes::registerMenuScenes(app);
    registerGameScenes(app);
    // Passes the adjusted address, not the raw option, so that Tambola and the launch scene use
    // the same one.
    scenes::registerTambolaScenes(app, launch.servicesUrl);
}

engine::Result<std::unique_ptr<RelayChoice>> RelayChoice::choose(
    const frontend::DesktopOptions& options) {
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<RelayChoice> choice(new RelayChoice());
    if (!options.relayHost.empty()) {
        engine::Result<std::string> address = numericAddress(options.relayHost);
        if (!address) return engine::Error{address.error()};
        choice->settings_.host = address.value();
        choice->settings_.port = static_cast<std::uint16_t>(options.relayPort);
        return choice;
    }
    relay::ServerOptions server;
    server.log = [](const std::string&) {};
    choice->own_ = std::make_unique<relay::Server>(server);
    relay::Result<std::uint16_t> started = choice->own_->start();
    if (!started) return engine::Error{"the program's own relay did not start: " + started.error()};
    // The port is known only once start() has returned it, so the settings are filled in last.
    choice->settings_.host = "127.0.0.1";
    choice->settings_.port = started.value();
    return choice;
}

// Defined here, where relay::Server is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
RelayChoice::~RelayChoice() = default;

std::string RelayChoice::address() const {
    return settings_.host + ":" + std::to_string(settings_.port);
}

}  // namespace arcade
