#include "scenes/rallyon/rallyon_scenes.h"

namespace scenes {
namespace {

struct MiniGamePart {
    rallyon::MiniGame (*entry)();
    void (*registerScene)(engine::App&);
};

// The one list of the mini-games, in the order of the choice screen.
constexpr MiniGamePart kMiniGames[] = {
    {vexaMiniGame, registerVexaScene},     {mupoMiniGame, registerMupoScene},
    {tindleMiniGame, registerTindleScene}, {kolboMiniGame, registerKolboScene},
    {darroMiniGame, registerDarroScene},
};

}  // namespace

void registerRallyonScenes(engine::App& app) {
    registerRallyonShellScenes(app);
    for (const MiniGamePart& part : kMiniGames) part.registerScene(app);
}

std::vector<rallyon::MiniGame> rallyonMiniGames() {
    std::vector<rallyon::MiniGame> games;
    for (const MiniGamePart& part : kMiniGames) games.push_back(part.entry());
    return games;
}

}  // namespace scenes
