// The UI texts of the current language, for the game's own files.
#pragma once

#include <string>

#include "engine/ui/ui.h"
#include "shell/launch/launch.h"

namespace superover {

inline const shell::LocalizationData& texts() {
    static const shell::LocalizationData none;
    shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? launcher->_localData : none;
}

inline void localize(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (!text) return;
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        launcher->localizeText(*text, value, false);
    } else {
        text->text = value;
    }
}

}  // namespace superover
