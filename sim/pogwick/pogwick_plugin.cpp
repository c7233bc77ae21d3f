#include "sim/pogwick/pogwick_plugin.h"

#include "games/cricket/sim/scripted_batter.h"
#include "scenes/pogwick/pogwick_scenes.h"

namespace sim {

GamePlugin pogwickPlugin() {
    GamePlugin plugin;
    plugin.scenes = [](engine::App& app) { scenes::registerPogwickScenes(app); };
    // Each client's batter swipes differently, and the same again for the same match seed.
    plugin.preparePlayer = [](Client& client, const MatchOptions& options, int index) {
        cricket::attachScriptedBatter(client.app(), {}, options.seed * 7919 + index);
    };
    plugin.ballResults = [](Client& client) { return cricket::ballCodes(client.app()); };
    return plugin;
}

}  // namespace sim
