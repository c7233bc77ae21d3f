// Mindvale's scenes: the match scene "quizGame" and the practice scene "quizTutorial", a portrait
// quiz screen (score panels, question number and timer, question card, four answers), with the
// values a level designer sets on it.
#pragma once

namespace engine {
class App;
}

namespace scenes {

struct QuizSceneValues {
    double hintSeconds = 2.6;  // the practice hint's animation, in real time
};

// Registers "quizGame", "quizTutorial" and the indicator templates, and keeps one question
// controller alive from the first quiz scene on (the menu "quizMenu" included), so that the
// list the menu checks is the list the match plays.
void registerQuizScenes(engine::App& app, const QuizSceneValues& values = {});

}  // namespace scenes
