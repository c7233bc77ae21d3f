/*
 * Registers the whole team battle in one call: the shell first, then each mini-game.
 */
#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {

void registerRallyonScenes(engine::App& app) {
    registerRallyonShellScenes(app);
    registerMupoScene(app);
    registerTindleScene(app);
    registerVexaScene(app);
    registerDarroScene(app);
    registerKolboScene(app);
}

}  // namespace scenes
