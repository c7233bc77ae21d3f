// The menu scenes of the four online games ("swipecricketMenu", "pogwickMenu",
// "superoverMenu", "quizMenu") with their screens and the framework's templates.
#pragma once

#include <string>
#include <vector>

namespace engine {
class App;
}

namespace scenes {

struct MenuSceneValues {
    std::vector<double> privateStakes{10, 20, 50, 100, 200, 500};
    std::vector<double> overs{1, 2, 3, 5};  // both the private and the public panel
    int quizStake = 10;                     // the quiz's public matches
    // The host app's store page, in share texts.
    std::string downloadLink = "https://tarvio.app/get";
};

// Registers the four menu scenes and the framework's templates of each game.
void registerMenuScenes(engine::App& app, const MenuSceneValues& values = {});

}  // namespace scenes
