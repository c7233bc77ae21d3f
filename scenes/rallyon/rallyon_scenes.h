// The team battle's scenes: the landing screen "rallyon", the menu "Rallyon_Menu" with the
// shell's templates, and one scene per mini-game, with their look and tuned values.
#pragma once

namespace engine {
class App;
}

namespace scenes {

// Registers every team-battle scene and template.
void registerRallyonScenes(engine::App& app);

// The parts, for tests that need only some of them.
void registerRallyonShellScenes(engine::App& app);
void registerMupoScene(engine::App& app);
void registerTindleScene(engine::App& app);
void registerVexaScene(engine::App& app);
void registerDarroScene(engine::App& app);
void registerKolboScene(engine::App& app);

}  // namespace scenes
