// What the games' scripted players share: each is a component with a `style` and a `seed` that
// feeds its random draws, alone on an object that survives scene loads, so that one player
// serves a whole run of an App. Only the core is needed: a game's scripted player uses this
// without linking the runner.
//
//   class ScriptedTapper : public sim::ScriptedPlayer<TapperStyle> { ... };
//   return sim::attachScripted<ScriptedTapper>(app, "scriptedTapper", style, seed);
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "engine/core/app.h"

namespace sim {

template <class Style>
class ScriptedPlayer : public engine::Component {
public:
    Style style;
    std::uint64_t seed = 1;

protected:
    void start() override { random_.seed(seed); }
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random_);
    }

    std::mt19937_64 random_;
};

template <class Player>
Player& attachScripted(engine::App& app, std::string objectName,
                       const decltype(Player::style)& style, std::uint64_t seed) {
    engine::App::Scope scope(app);
    engine::GameObject& object = app.createObject(std::move(objectName));
    object.dontDestroyOnLoad();
    auto& player = object.addComponent<Player>();
    player.style = style;
    player.seed = seed;
    return player;
}

}  // namespace sim
