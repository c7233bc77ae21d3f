// The dev host's own screen, standing in for the host app's home: pick a game and a language
// (the host then sends the launch message), see the wallet, watch an advert for coins, and
// follow the host calls the module makes. Shown at start and with F1 during a game; F1 or
// Escape closes it again once a game runs.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.h"
#include "frontend/display.h"

namespace shell {
class DevHost;
}

namespace frontend {

class TextRenderer;

struct LaunchEntry {
    std::string title;    // as players know the game
    std::string message;  // the launch message to "LAUNCHMANAGER", or a scene to open
};

// Every launch message of the host contract, with its game's name, and the team battle's
// landing screen, which the host contract opens by no message of its own.
const std::vector<LaunchEntry>& launchEntries();

class Launcher {
public:
    // `host` is null when the module runs without a host: games are then launched by
    // message directly and there is no wallet.
    Launcher(engine::App& app, shell::DevHost* host, Display& display, TextRenderer& text);

    bool visible() const { return visible_; }
    // A game was launched from here or by launch(): the screen may close again.
    bool hasLaunched() const { return launched_; }
    void setVisible(bool visible) { visible_ = visible; }
    const std::string& language() const { return language_; }
    void setLanguage(std::string language) { language_ = std::move(language); }

    // Sends the launch message (through the host when there is one) and hides the screen.
    void launch(const std::string& message, const std::string& language);

    void draw();
    // While visible the screen takes every press and release.
    bool takesPointer(glm::vec2 canvasPoint, bool pressed);

private:
    struct Button {
        CanvasRect area;
        std::string label;
        std::string action;  // "launch:<message>", "language:<code>", "advert"
        bool selected = false;
    };
    void layout();
    void act(const std::string& action);

    engine::App& app_;
    shell::DevHost* host_;
    Display& display_;
    TextRenderer& text_;
    bool visible_ = true;
    bool launched_ = false;
    std::string language_ = "en";
    std::vector<Button> buttons_;
    int pressed_ = -1;
};

}  // namespace frontend
