// The team battle's mini-games as the shell sees them: one entry per game, in the order of the
// choice screen. Each mini-game's scene file adds its own entry when its scene is registered,
// so the shell names no mini-game and a new one changes nothing here.
//
//   rallyon::miniGames(app).add({"Rallyon_Vexa", "Vexa", true, {english, hindi}, icon});
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
struct Sprite;
}  // namespace engine

namespace rallyon {

struct MiniGame {
    std::string scene;       // "Rallyon_Vexa"
    std::string title;       // the name on its choice card
    bool localMode = false;  // a second person can play it on the same device
    struct Texts {
        std::string english, hindi;
    } howToPlay;
    std::function<std::shared_ptr<const engine::Sprite>()> icon;  // its choice card's picture
};

// One list per App, an App extension.
class MiniGames {
public:
    explicit MiniGames(engine::App&) {}

    // A scene added again replaces its entry and keeps its place.
    void add(MiniGame game);
    std::span<const MiniGame> all() const { return games_; }
    // The game at a choice card; an index past either end is the game at that end. Null while
    // none is registered.
    const MiniGame* at(int index) const;
    // The index of a mini-game's scene, -1 for any other name.
    int indexOf(std::string_view scene) const;
    const MiniGame* find(std::string_view scene) const;
    bool hasLocalMode(std::string_view scene) const;

private:
    std::vector<MiniGame> games_;
};

MiniGames& miniGames(engine::App& app);

}  // namespace rallyon
