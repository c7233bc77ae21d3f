// Mindvale, the online quiz, on the match framework: the question supply (the online list from
// the question service, the three practice questions, the step to the next question) and the
// quiz screen (a question with four answers, the 15-second timer, the choice, the outcome
// raised as a match event, the two score panels).
//
// One question, in order: Next shows it with the answers off and raises RequestAnswer; its
// return turns the answers on and starts the timer; when the time is up the last choice is
// settled, and 0.8 s later RightAnswer or WrongAnswer is raised; its return scores a right
// answer and calls Next, which shows the next question or raises FinishGame after the last.
#pragma once

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/json/json.h"
#include "engine/ui/ui.h"
#include "match/framework/match.h"

namespace quiz {

using engine::Ref;
using match::Quiz;
using quiz_GS = match::quiz_GS;
using quiz_qPlayer = match::quiz_qPlayer;
using quiz_RaiseEventType = match::quiz_RaiseEventType;

// The practice match is running (its questions are the built-in set, nothing leaves the device).
bool inPractice();

// ----------------------------------------------------------------------------------------------
// Question records, in the form the question service serves them.

struct APIAnswer {
    std::string A, B, C, D;
};

struct APIQuestion {
    std::string _id;
    std::int32_t lvl = 0;
    std::string que;
    APIAnswer option;
    std::string ans;  // "A" to "D"
};

void jsonFields(engine::json::Fields& f, APIAnswer& r);
void jsonFields(engine::json::Fields& f, APIQuestion& r);

// The questions of a reply's "data" array, in order; none when the text is not an object with
// such an array.
std::vector<APIQuestion> readQuestionList(std::string_view replyBody);

// One answer slot of the quiz screen.
struct QAnswer {
    Ref<engine::Button> answerBtn;
    Ref<engine::GameObject> selectedAnswerObj;  // shown while this slot is the chosen one
    Ref<engine::Text> answerDesc;
    // Shown on the right answer once the question is settled, so that a player who missed it
    // learns it before the next question.
    Ref<engine::GameObject> rightAnswerObj;
};

// ----------------------------------------------------------------------------------------------
// The question supply. One controller lives for as long as the quiz is open (menu, practice and
// game scenes), so that the list the menu checks is the list the match plays.

class quiz_questionController : public engine::Component {
public:
    static inline const engine::Instance<quiz_questionController> instance{};

    std::vector<APIQuestion> _apiQuestionLists;       // empty until a fetch succeeds
    std::vector<APIQuestion> _totorialQuestionLists;  // the practice set
    std::int32_t questionIndex = 0;                   // the next question to show

    // The practice set in a practice match, else the online list.
    const std::vector<APIQuestion>& getQuestions() const;
    // Fetches the online list (it reorders nothing). A failed request keeps the old list; a
    // reply that cannot be read leaves it empty. A reply that comes once a match has shown its
    // first question is dropped: the questions never change under a running match.
    engine::Routine shuffleQuestion();
    // Starts the fetch (the menu, the result screen and the match screen do).
    void fetch();
    void LoadTutorialQuestion();
    // Shows the next question, or raises FinishGame when the list is used up.
    void Next();

    // Makes the surviving controller unless one lives; the quiz's scenes call it.
    static quiz_questionController& ensure(engine::App& app);

protected:
    void awake() override;
    void start() override;

private:
    void connectSettings();
    bool matchUnderWay() const;
};

// ----------------------------------------------------------------------------------------------
// The quiz screen.

class quiz_gameUIController : public match::quiz_MatchController {
public:
    static inline const engine::Instance<quiz_gameUIController> instance{};

    // scene (and the framework's _gamePlayers, winPrefab, resultParent)
    engine::Color normalQuestionColor = engine::Color::fromBytes(40, 44, 70);
    engine::Color chosenQuestionColor = engine::Color::white();
    // Templates of the right and wrong indicators (they remove themselves), opened under
    // indicatorParent.
    std::vector<std::string> answerIndicator;
    Ref<engine::Transform> indicatorParent;
    Ref<engine::Text> questionNumberLbl, questionTimerLbl;
    Ref<engine::Text> questionNumberTxt, questionTimerTxt;
    Ref<engine::Text> QuestionText;
    Ref<engine::Image> QuestionProgress;
    std::vector<QAnswer> QuestionAnswers;  // A, B, C, D
    Ref<engine::GameObject> backBtn;

    static constexpr std::int32_t kRight = 1;  // values of the outcome events' codes
    static constexpr std::int32_t kWrong = 2;
    static constexpr double kResultDelay = 0.8;
    std::int32_t questionresult = kWrong;
    double minimizedSeconds = 0;
    // Unscaled seconds of the App's clock when the app went away; below 0 while it is here
    // (a screen made while the app was away saw no pause, and counts no absence).
    double lastMinimize = -1;

    void ShowQuestion(const APIQuestion& question);
    void EnableAnswers(bool enabled) override;
    void OnAnswerClick(int slot);
    void StartQuestionTimer();
    void UpdateTimerAndLbl(double time);
    void WaitingResult();
    void ExitGame() override;

    // --- the framework's question flow
    void startPractice() override;
    void resetQuestions() override;
    void Next() override;
    void onRequestAnswer() override;

    // Seconds left of the running question.
    double timeLeft() const { return timeLeft_; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;

private:
    engine::Routine questionTimer();
    void showIndicator(std::size_t which);
    void revealAnswer();
    bool resultScreenOpen() const;
    bool backKeyAllowed() const;
    double questionTime() const;
    engine::RoutineHandle timer_;
    double timeLeft_ = 0;
    int chosenSlot_ = -1;  // the player's last choice of the question shown, -1 for none
};

// The right or wrong indicator: its animation ends by calling Destroy.
class quiz_answerAnimate : public engine::Component {
public:
    void Destroy();
};

// The practice hint: its animation (playing while the game is paused) calls these two.
class quiz_animatorInterface : public engine::Component {
public:
    void OnAnimationStart();
    void OnAnimationFinished();
};

}  // namespace quiz
