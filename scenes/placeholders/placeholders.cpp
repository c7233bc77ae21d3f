/*
 * Registers, for each name in kPlaceholderScenes, a builder that only logs a notice; while that
 * array is empty, the loop registers nothing.
 */
#include "scenes/placeholders/placeholders.h"

#include <string>

#include "engine/core/app.h"

namespace scenes {

void registerPlaceholderScenes(engine::App& app) {
    for (std::string_view name : kPlaceholderScenes) {
        app.registerScene(std::string(name), [name](engine::App& a) {
            a.log().info("scene " + std::string(name) +
                         " is a placeholder: its game is not built yet");
        });
    }
}

}  // namespace scenes
