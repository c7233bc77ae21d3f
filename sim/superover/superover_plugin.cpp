/*
 * Bundles scene registration, tapper seeding and ball-code reading as callbacks over a client's
 * App.
 */
#include "sim/superover/superover_plugin.h"

namespace sim {

GamePlugin superoverPlugin(const scenes::OvrinField& field, const superover::TapperStyle& style) {
    GamePlugin plugin;
    // Captured by value, since the callbacks outlive the arguments, which may be default
    // temporaries.
    plugin.scenes = [field](engine::App& app) { scenes::registerSuperoverScenes(app, field); };
    plugin.preparePlayer = [style](Client& client, const MatchOptions& options, int index) {
        superover::attachScriptedTapper(client.app(), style, playerSeed(options, index));
    };
    plugin.ballResults = [](Client& client) { return superover::ballCodes(client.app()); };
    return plugin;
}

}  // namespace sim
