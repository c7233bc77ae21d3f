// Layouts of the framework's screens, shared by the menu scenes and the games' match scenes:
// the templates the framework instantiates by path, and builders for the parts a scene holds.
//
// Screens are laid out in design units on a stage 700 units wide, scaled to the screen's
// width, so that the waiting screen's slide of 700 units takes it exactly off screen. Every
// button is an object named after the string it hands to its screen ("create", "join",
// "rematch" ...), so that tests and the headless runner can press it through the UI events.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "match/framework/match.h"

namespace match::screens {

inline constexpr float kStageWidth = 700;

// The name of a game's template for a role ("alertUI", "privateUI", "winUI", "GS" ...):
// the game's prefix and the role, "cricket_alertUI".
template <class G>
std::string templatePath(std::string_view role) {
    return std::string(G::profile().prefix) + std::string(role);
}
inline constexpr const char* kGlobalPanelTemplate = "cricket_globalUI";

// The values a level designer sets on a game's templates.
template <class G>
struct ScreenValues {
    std::vector<double> privateStakes;     // the private panel's stakes
    std::vector<double> privateOvers;      // and its over counts (batting games)
    std::vector<int> publicOvers;          // the public-match panel's over counts
    std::function<void(GS<G>&)> settings;  // the settings object's scene values
};

// Registers every template of game G once per App: its settings object, alert, private
// panel, result screens, coin and network player, and for the batting games the public-match
// panel.
template <class G>
void registerTemplates(engine::App& app, ScreenValues<G> values);

// The scene's screen canvas ("Canvas", where popups open) and the stage on it.
engine::GameObject& buildStage(engine::App& app);
// The loading overlay on its own canvas, above everything.
template <class G>
preloader<G>& buildPreloader(engine::App& app);
// The waiting screen under `stage`, off screen until a room slides it in.
template <class G>
waitingUI<G>& buildWaitingScreen(engine::App& app, engine::Transform& stage);
// The two score rows of a match screen, local player first.
template <class G>
std::vector<Ref<qPlayer<G>>> buildScoreRows(engine::App& app, engine::Transform& stage);

// Finds the button named `name` below `root` (a path of names is allowed: "firstPanel/create")
// and clicks it through the App's input: press and release at its centre.
bool press(engine::App& app, engine::GameObject& root, std::string_view name);

}  // namespace match::screens
