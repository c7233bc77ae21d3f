// A stand-in match controller for the framework's tests and the headless runner's: it plays a
// scripted innings (or quiz) through the framework as a game would, and the scenes it lives
// in (match, practice and challenge scenes of the four games).
#pragma once

#include <vector>

#include "engine/core/app.h"
#include "match/framework/match.h"

namespace matchtest {

// What the stand-in plays on one App: one run value per ball (batting games) or one answer
// per question (quiz), and its pace in seconds of game time.
struct Script {
    explicit Script(engine::App&) {}
    std::vector<int> runs{1, 4, 0, 6, 2, 7};
    std::vector<bool> answers{true, false, true};
    std::size_t questionsLoaded = 3;  // what the quiz's question supply reports
    double introSeconds = 3;
    double ballSeconds = 2;
    double answerSeconds = 1;
    bool finish = true;  // false: the innings stops before FinishGame
};

inline Script& script(engine::App& app) {
    return app.extension<Script>();
}

template <class G>
class StandInController : public match::MatchController<G> {
public:
    int played = 0;  // balls or questions played
    bool stakeTaken = false;

    void startPractice() override;
    void resetQuestions() override { played = 0; }
    void Next() override;
    void onRequestAnswer() override;
    void ExitGame() override { ++exits; }
    int exits = 0;

protected:
    void start() override;

private:
    engine::Routine innings();
    engine::Routine challenge();  // the batting games' challenge level, judged on its runs
    engine::Routine answer();
    void raise(match::MatchEvent event, int score = -1);
};

// The quiz's question supply as the quiz game would give it.
void supplyQuestions(engine::App& app);

// The game's match scene, practice scene (superover, quiz) and challenge scene (cricket,
// pogwick), each with the stand-in controller.
void registerStandInScenes(engine::App& app);

}  // namespace matchtest
