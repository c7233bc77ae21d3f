// The team battle's scenes: the landing screen "rallyon", the menu "Rallyon_Menu" with the
// shell's templates, and one scene per mini-game, with their look and tuned values.
#pragma once

#include <vector>

#include "rallyon/shell/minigames.h"

namespace engine {
class App;
}

namespace scenes {

// Registers every team-battle scene and template, and the mini-games in the order of the
// choice screen.
void registerRallyonScenes(engine::App& app);
// The mini-games, in that order, without an App (for command lines).
std::vector<rallyon::MiniGame> rallyonMiniGames();

// The parts. A mini-game's scene registers its entry in the shell's list too.
void registerRallyonShellScenes(engine::App& app);
void registerVexaScene(engine::App& app);
void registerMupoScene(engine::App& app);
void registerTindleScene(engine::App& app);
void registerKolboScene(engine::App& app);
void registerDarroScene(engine::App& app);
rallyon::MiniGame vexaMiniGame();
rallyon::MiniGame mupoMiniGame();
rallyon::MiniGame tindleMiniGame();
rallyon::MiniGame kolboMiniGame();
rallyon::MiniGame darroMiniGame();

}  // namespace scenes
