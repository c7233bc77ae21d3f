// What the arcade program puts into an App: every scene that exists, with the start-up scene
// pointed at the services, and the relay the online games play through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/result.h"
#include "frontend/frontend.h"
#include "match/net/relay_link.h"

namespace engine {
class App;
}
namespace relay {
class Server;
}

namespace arcade {

// The games' own scenes (match, practice, challenge), beyond the start-up scene and the
// menus: one line each, as the games land.
void registerGameScenes(engine::App& app);

// Every scene: the stand-ins first, so that each real scene replaces its own; the start-up
// scene with the options' services address and --no-host.
void registerAllScenes(engine::App& app, const frontend::DesktopOptions& options);

// The relay of --relay HOST:PORT (the host resolved to its IPv4 address), or, without the
// option, a relay of the program's own on a free loopback port, alive as long as this is.
class RelayChoice {
public:
    static engine::Result<std::unique_ptr<RelayChoice>> choose(
        const frontend::DesktopOptions& options);
    ~RelayChoice();

    const match::RelaySettings& settings() const { return settings_; }
    bool isOwn() const { return own_ != nullptr; }
    std::string address() const;

private:
    RelayChoice() = default;
    match::RelaySettings settings_;
    std::unique_ptr<relay::Server> own_;
};

}  // namespace arcade
