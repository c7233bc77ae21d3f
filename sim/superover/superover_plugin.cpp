/*
 * Fills in the runner's plugin for the superover game from the generic match and replay templates,
 * the game's scenes and the scripted tapper. The same strategy lookup serves both to refuse a name
 * and to build the tapper.
 */
#include "sim/superover/superover_plugin.h"

#include "sim/runner/match_run.h"
#include "sim/runner/replay_run.h"

namespace sim {

GamePlugin superoverPlugin(const scenes::OvrinField& field, const superover::TapperStyle& style) {
    GamePlugin plugin;
    plugin.play = playMatchesOf<match::Superover>();
    plugin.replay = replayInningsOf<match::Superover>();
    plugin.scenes = [field](engine::App& app) { scenes::registerSuperoverScenes(app, field); };
    plugin.preparePlayer = [style](Client& client, const MatchOptions& options, int index) {
        // value() throws on an unknown strategy, so the name must have passed `refusePlayer`
        // first. An empty name keeps the style given to the plugin.
        const superover::TapperStyle played =
            options.player.empty() ? style : superover::tapperStrategy(options.player).value();
        superover::attachScriptedTapper(client.app(), played, playerSeed(options, index));
    };
    plugin.ballResults = [](Client& client) { return superover::ballCodes(client.app()); };
    plugin.refusePlayer = [](std::string_view name) -> std::optional<std::string> {
        if (superover::tapperStrategy(name)) return std::nullopt;
        return "no tapper \"" + std::string(name) +
               "\": careful, casual, random, idle, aim:TILE (DOT, 1, 2, 3, 4, 6, W) or "
               "tap:SECONDS";
    };
    return plugin;
}

}  // namespace sim
