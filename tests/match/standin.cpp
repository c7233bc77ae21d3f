/*
 * Plays scripted matches through the framework's controller and builds the scenes they run in. In
 * a batting game start() or startPractice() launches a coroutine that raises one score event per
 * ball and then the finish. In the quiz, Next() raises a request, onRequestAnswer() starts the
 * timed answer, and a further Next() asks again or finishes. Events go out through the relay lobby
 * and are dropped when there is none. The Script kept on the App sets runs, answers and pace, so a
 * test has to change it before the step that reads it.
 */
#include "tests/match/standin.h"

#include "engine/media/media.h"
#include "match/screens/screens.h"
#include "shell/behaviours/behaviours.h"

namespace matchtest {

using match::MatchEvent;

template <class G>
void StandInController<G>::start() {
    stakeTaken = this->TakeStake();
    // The quiz waits for Next or startPractice to begin. An offline game without challenge levels
    // also starts nothing here and waits for startPractice.
    if (match::isQuiz<G>) return;
    if (this->isOnlineMatch()) {
        this->startRoutine(innings());
    } else if constexpr (match::hasChallengeLevels<G>) {
        this->startRoutine(challenge());
    }
}

template <class G>
engine::Routine StandInController<G>::challenge() {
    const Script& plan = script(this->app());
    co_await engine::waitSeconds(plan.introSeconds);
    int runs = 0;
    // The default runs 1, 4, 0, 6, 2, 7 give 13, as 7 is out of range and adds nothing.
    for (int run : plan.runs) runs += run >= 1 && run <= 6 ? run : 0;
    const shell::Challenge level = match::GS<G>::Inst->getChallenge();
    engine::GameObject* made =
        this->app().instantiate(match::screens::templatePath<G>("challengeWinUI"),
                                &this->app().find("Canvas")->transform());
    if (!made) co_return;
    // The explicit instantiations below compile this body for all four games, so the guard keeps
    // challengeWinUI away from games without levels.
    if constexpr (match::hasChallengeLevels<G>) {
        made->getComponent<match::challengeWinUI<G>>()->Init(runs >= level.targetScore);
    }
}

template <class G>
void StandInController<G>::raise(MatchEvent event, int score) {
    if (match::relayLobby<G>* lobby = match::relayLobby<G>::Inst)
        lobby->raiseMatchEvent(event, score);
}

// An innings is as long as the match says, as the games' own are: balls past the script are dots.
template <class G>
int inningsBalls() {
    const match::GS<G>& settings = *match::GS<G>::Inst;
    return G::profile().overs == match::OversField::GameOver ? settings.gameOver * 6
                                                             : settings.totalBall;
}

template <class G>
engine::Routine StandInController<G>::innings() {
    const Script& plan = script(this->app());
    co_await engine::waitSeconds(plan.introSeconds);
    // Without a finish just the scripted balls are played; with one, two overs make 12 balls
    // however short the script is.
    const int balls = plan.finish ? inningsBalls<G>() : static_cast<int>(plan.runs.size());
    for (int ball = 0; ball < balls; ++ball) {
        const std::size_t at = static_cast<std::size_t>(ball);
        ++this->ballLaunch;
        ++played;
        raise(MatchEvent::RequestScore, at < plan.runs.size() ? plan.runs[at] : 0);
        co_await engine::waitSeconds(plan.ballSeconds);
    }
    // No finish is raised once a result screen exists.
    if (plan.finish && !match::winUI<G>::Inst) raise(MatchEvent::FinishGame);
}

template <class G>
void StandInController<G>::startPractice() {
    if constexpr (match::isQuiz<G>) {
        played = 0;
        Next();
    } else {
        this->startRoutine(innings());
    }
}

template <class G>
void StandInController<G>::Next() {
    const Script& plan = script(this->app());
    // With three questions, three calls ask and the fourth finishes. The count goes up before the
    // request because answer() takes played - 1 as its index.
    if (played >= static_cast<int>(plan.questionsLoaded)) {
        if (plan.finish) raise(MatchEvent::FinishGame);
        return;
    }
    ++played;
    raise(MatchEvent::RequestAnswer);
}

template <class G>
void StandInController<G>::onRequestAnswer() {
    this->startRoutine(answer());
}

template <class G>
engine::Routine StandInController<G>::answer() {
    const Script& plan = script(this->app());
    co_await engine::waitSeconds(plan.answerSeconds);
    const std::size_t at = static_cast<std::size_t>(played - 1);
    const bool right = at < plan.answers.size() && plan.answers[at];
    raise(right ? MatchEvent::RightAnswer : MatchEvent::WrongAnswer);
}

namespace {

template <class G>
void buildScene(engine::App& app) {
    engine::GameObject& sound = app.createObject("sound");
    auto& music = sound.addComponent<engine::AudioSource>();
    music.clip = std::make_shared<engine::AudioClip>();
    music.loop = true;
    music.playOnAwake = true;
    sound.addComponent<shell::audioManager>().bgAudioSource = music;
    engine::GameObject& stage = match::screens::buildStage(app);
    auto& controller = app.createObject("controller").addComponent<StandInController<G>>();
    controller._gamePlayers = match::screens::buildScoreRows<G>(app, stage.transform());
    controller.winPrefab = match::screens::templatePath<G>("winUI");
    match::screens::buildPreloader<G>(app);
}

template <class G>
void buildPractice(engine::App& app) {
    buildScene<G>(app);
    // Stage comes from buildScene, which therefore has to run first.
    engine::GameObject* stage = app.find("Stage");
    auto& waiting = match::screens::buildWaitingScreen<G>(app, stage->transform());
    auto& tutorial = app.createObject("tutorial").addComponent<match::tutorialUI<G>>();
    tutorial._waitingUI = waiting;
    tutorial.animatePanel = &engine::createWidget(app, "hint", &stage->transform());
    tutorial.animatePanel->setActive(false);
}

template <class G>
void registerFor(engine::App& app) {
    const match::GameProfile& game = G::profile();
    app.registerScene(std::string(game.matchScene), buildScene<G>);
    app.registerScene(std::string(game.thirdModeScene),
                      game.hasPractice() ? buildPractice<G> : buildScene<G>);
}

}  // namespace

void supplyQuestions(engine::App& app) {
    engine::App::Scope scope(app);
    match::quiz_GS* settings = match::quiz_GS::Inst;
    if (!settings) return;
    // The count is read from the script at call time, so later script changes are seen; the
    // captured app must outlive the settings.
    settings->questionCount = [&app] { return script(app).questionsLoaded; };
    settings->fetchQuestions = [] {};
}

void registerStandInScenes(engine::App& app) {
    registerFor<match::Cricket>(app);
    registerFor<match::Pogwick>(app);
    registerFor<match::Superover>(app);
    registerFor<match::Quiz>(app);
}

// The member bodies live in this .cpp, so a new game needs its own line here or users of the
// header fail to link.
template class StandInController<match::Cricket>;
template class StandInController<match::Pogwick>;
template class StandInController<match::Superover>;
template class StandInController<match::Quiz>;

}  // namespace matchtest
