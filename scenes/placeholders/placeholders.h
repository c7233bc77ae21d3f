// Empty stand-ins for the scenes a launch message opens, so every launch works before its game
// is built.
#pragma once

#include <array>
#include <string_view>

namespace engine {
class App;
}

namespace scenes {

// When a game's real scene lands, delete its line here and register the real builder.
inline constexpr std::array<std::string_view, 0> kPlaceholderScenes{};

// Registers an empty scene under every name of kPlaceholderScenes.
void registerPlaceholderScenes(engine::App& app);

}  // namespace scenes
