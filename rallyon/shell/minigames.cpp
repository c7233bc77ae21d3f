/*
 * Keeps the shell's mini-games in one ordered list and looks them up by card index or by scene
 * name. Adding, finding and the local-mode question all rest on indexOf, so they agree on which
 * entry a name means.
 */
#include "rallyon/shell/minigames.h"

#include <algorithm>

#include "engine/core/app.h"

namespace rallyon {

void MiniGames::add(MiniGame game) {
    const int known = indexOf(game.scene);
    if (known >= 0) {
        games_[static_cast<std::size_t>(known)] = std::move(game);
    } else {
        games_.push_back(std::move(game));
    }
}

const MiniGame* MiniGames::at(int index) const {
    // Comes before the clamp, whose upper bound would be -1 for an empty list.
    if (games_.empty()) return nullptr;
    const int last = static_cast<int>(games_.size()) - 1;
    return &games_[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

int MiniGames::indexOf(std::string_view scene) const {
    const auto found = std::find_if(games_.begin(), games_.end(),
                                    [scene](const MiniGame& game) { return game.scene == scene; });
    return found == games_.end() ? -1 : static_cast<int>(found - games_.begin());
}

// The pointer reaches into the vector, so a later add may leave it dangling.
const MiniGame* MiniGames::find(std::string_view scene) const {
    const int index = indexOf(scene);
    return index < 0 ? nullptr : &games_[static_cast<std::size_t>(index)];
}

bool MiniGames::hasLocalMode(std::string_view scene) const {
    const MiniGame* game = find(scene);
    return game && game->localMode;
}

MiniGames& miniGames(engine::App& app) {
    return app.extension<MiniGames>();
}

}  // namespace rallyon
