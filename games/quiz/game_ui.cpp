// The quiz screen: a question with its four answers, the question timer, the choice and its
// outcome, the leave question, the indicators and the practice hint.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input.h"
#include "games/quiz/quiz.h"
#include "shell/launch/launch.h"

namespace quiz {
namespace {

// Runs one quiz question at a time on the screen: it fills the card and the four answers, keeps
// the last choice, counts the clock down and, once time is up, marks the right answer and raises
// the outcome as a match event. Which answer is right travels as a tag on its button: ShowQuestion
// writes it, OnAnswerClick and revealAnswer read it. The question list and its index belong to the
// question controller, so Next goes there and comes back through ShowQuestion. ShowQuestion has to
// come before the timer, because it clears the previous choice and outcome.
constexpr const char* kRightTag = "true_answer";
constexpr const char* kLetters[4] = {"A", "B", "C", "D"};

using shell::localize;

void setText(const Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

void show(const Ref<engine::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

// The slot must be below 4, which the loop in ShowQuestion ensures. The reference points into the
// option record and lasts no longer than it.
const std::string& optionText(const APIAnswer& option, std::size_t slot) {
    const std::string* texts[4] = {&option.A, &option.B, &option.C, &option.D};
    return *texts[slot];
}

}  // namespace

void quiz_gameUIController::awake() {
    MatchController::awake();
    instance = this;
}

void quiz_gameUIController::start() {
    if (backBtn) backBtn->transform().setLocalScale(engine::Vec3(0));
    // Until the first question: the whole time on the clock and a word in the empty card, so
    // that the start delay does not read as a question already timed out.
    UpdateTimerAndLbl(questionTime());
    if (QuestionText) {
        localize(QuestionText, shell::currentTexts().readyMsg);
        QuestionText->gameObject().setActive(true);
    }
    localize(questionNumberLbl, shell::currentTexts().Question);
    localize(questionTimerLbl, shell::currentTexts().TimeLeft);
    EnableAnswers(false);
    resetQuestions();  // a new screen has shown none yet, whatever the last match left
    if (TakeStake()) {
        // Both players fetch again as their match scenes load, a moment apart, so that the
        // service's window gives them the same questions (their menus may have opened minutes
        // apart). The reply comes well within the start delay.
        if (quiz_questionController* supply = quiz_questionController::instance) supply->fetch();
    }
}

// Read afresh at each call; 15 seconds stand in when there is no settings object.
double quiz_gameUIController::questionTime() const {
    const quiz_GS* settings = quiz_GS::Inst;
    return settings ? settings->QuestionTime : 15;
}

// --- one question

void quiz_gameUIController::ShowQuestion(const APIQuestion& question) {
    // A countdown left from the previous question would otherwise go on and settle this one by the
    // old clock.
    stopRoutine(timer_);
    // An unanswered question counts as wrong: without a click this value is what the timer
    // settles.
    questionresult = kWrong;
    chosenSlot_ = -1;
    const quiz_questionController* supply = quiz_questionController::instance;
    if (supply) {
        // Next raises questionIndex only after this call, so here it is still the 0-based index of
        // the question shown: 0 of 3 reads "1 / 3".
        setText(questionNumberTxt, std::to_string(supply->questionIndex + 1) + " / " +
                                       std::to_string(supply->getQuestions().size()));
    }
    if (QuestionText) {
        QuestionText->text = question.que;
        QuestionText->gameObject().setActive(true);
    }
    for (std::size_t slot = 0; slot < QuestionAnswers.size() && slot < 4; ++slot) {
        QAnswer& answer = QuestionAnswers[slot];
        setText(answer.answerDesc, optionText(question.option, slot));
        if (answer.answerDesc) answer.answerDesc->color = normalQuestionColor;
        if (answer.answerBtn) {
            answer.answerBtn->interactable = true;
            // Each slot's tag is rewritten, which also clears the previous question's right tag.
            // An answer of "C" tags slot 2 alone; a value other than "A" to "D" tags none, and
            // then every choice is wrong.
            answer.answerBtn->gameObject().setTag(question.ans == kLetters[slot] ? kRightTag
                                                                                 : "Untagged");
        }
        show(answer.selectedAnswerObj, false);
        show(answer.rightAnswerObj, false);
    }
}

// Clears the choice marks whether it switches the buttons on or off, but leaves the text colours
// and the right-answer marks alone.
void quiz_gameUIController::EnableAnswers(bool enabled) {
    for (QAnswer& answer : QuestionAnswers) {
        if (answer.answerBtn) answer.answerBtn->interactable = enabled;
        show(answer.selectedAnswerObj, false);
    }
}

// Clicks may repeat while the question runs: each one repaints all slots and replaces the choice,
// and nothing is raised until the timer ends.
void quiz_gameUIController::OnAnswerClick(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= QuestionAnswers.size()) return;
    for (std::size_t i = 0; i < QuestionAnswers.size(); ++i) {
        QAnswer& answer = QuestionAnswers[i];
        const bool chosen = i == static_cast<std::size_t>(slot);
        if (answer.answerDesc)
            answer.answerDesc->color = chosen ? chosenQuestionColor : normalQuestionColor;
        show(answer.selectedAnswerObj, chosen);
    }
    chosenSlot_ = slot;
    const engine::Button* button = QuestionAnswers[static_cast<std::size_t>(slot)].answerBtn.get();
    questionresult = button && button->gameObject().compareTag(kRightTag) ? kRight : kWrong;
}

// --- the timer

void quiz_gameUIController::StartQuestionTimer() {
    // Two countdowns at once would both write timeLeft_ and both settle the question.
    stopRoutine(timer_);
    timer_ = startRoutine(questionTimer());
}

engine::Routine quiz_gameUIController::questionTimer() {
    timeLeft_ = questionTime();
    // Scaled time: the practice hint, which sets the time scale to 0, freezes the question.
    while (timeLeft_ >= 0) {
        timeLeft_ -= app().time().deltaTime();
        UpdateTimerAndLbl(timeLeft_);
        if (minimizedSeconds > 0) {
            // Time spent away is taken off once, then zeroed. With 10 s left and 12 s away the
            // count drops to -2 and the loop ends at its next check.
            timeLeft_ -= minimizedSeconds;
            minimizedSeconds = 0;
        }
        co_await engine::nextFrame();
    }
    // The deduction for time away comes after the label is drawn, so the last label may still show
    // seconds.
    UpdateTimerAndLbl(0);
    if (resultScreenOpen()) co_return;
    showIndicator(questionresult == kRight ? 0 : 1);
    // Must precede revealAnswer, since it hides the choice mark that revealAnswer puts back.
    EnableAnswers(false);
    revealAnswer();
    // The result screen can open during the delay, so it is checked again before the outcome is
    // raised.
    invoke("WaitingResult", kResultDelay, [this] {
        if (!resultScreenOpen()) WaitingResult();
    });
}

void quiz_gameUIController::UpdateTimerAndLbl(double time) {
    const double total = questionTime();
    // Times below zero or above the total are clamped. With a total of 15, a time of 6 fills 1 -
    // 6/15 = 0.6 of the bar and reads "06 sec"; a total of 0 gives a full bar instead of a
    // division by zero.
    const double left = std::clamp(time, 0.0, total);
    if (QuestionProgress) {
        QuestionProgress->fillAmount = total > 0 ? static_cast<float>(1 - left / total) : 1.0f;
    }
    char label[32];
    std::snprintf(label, sizeof label, "%02ld sec", std::lround(left));
    setText(questionTimerTxt, label);
}

// Index 0 is the right indicator and 1 the wrong one; an index without a template shows nothing.
// Without an indicatorParent it opens under this screen's own transform.
void quiz_gameUIController::showIndicator(std::size_t which) {
    if (which >= answerIndicator.size()) return;
    engine::Transform* parent = indicatorParent ? indicatorParent.get() : &transform();
    if (engine::GameObject* made = app().instantiate(answerIndicator[which], parent)) {
        made->transform().setAsLastSibling();
    }
}

// The settled question: the player's choice stays marked and the right answer shows.
void quiz_gameUIController::revealAnswer() {
    for (std::size_t slot = 0; slot < QuestionAnswers.size(); ++slot) {
        QAnswer& answer = QuestionAnswers[slot];
        const bool right = answer.answerBtn && answer.answerBtn->gameObject().compareTag(kRightTag);
        // With no choice made chosenSlot_ is -1, which matches no slot, so only the right answer
        // is marked.
        show(answer.selectedAnswerObj, static_cast<int>(slot) == chosenSlot_);
        show(answer.rightAnswerObj, right);
        if (right && answer.answerDesc) answer.answerDesc->color = chosenQuestionColor;
    }
}

void quiz_gameUIController::WaitingResult() {
    if (match::quiz_relayLobby* lobby = match::quiz_relayLobby::Inst) {
        // The outcome is cast straight to an event type, so kRight and kWrong must stay equal to
        // the codes of the two outcome events.
        lobby->RaiseEvent(static_cast<quiz_RaiseEventType>(questionresult));
    }
}

// --- the framework's question flow

void quiz_gameUIController::resetQuestions() {
    if (quiz_questionController* supply = quiz_questionController::instance) {
        // Index 0 also makes matchUnderWay false, so a fetched list may replace the current one
        // until the first question has been shown.
        supply->questionIndex = 0;
    }
}

void quiz_gameUIController::startPractice() {
    resetQuestions();
    Next();
}

void quiz_gameUIController::Next() {
    if (quiz_questionController* supply = quiz_questionController::instance) supply->Next();
}

void quiz_gameUIController::onRequestAnswer() {
    EnableAnswers(true);
    StartQuestionTimer();
}

// --- leaving and the background

bool quiz_gameUIController::resultScreenOpen() const {
    return match::quiz_winUI::Inst.get() != nullptr;
}

// The back key is refused while an alert, the result screen or the preloader is up; the preloader
// counts as hidden when its x scale is 0. With a tutorial guide present, its panel must be hidden
// and its finish flag set as well.
bool quiz_gameUIController::backKeyAllowed() const {
    const match::quiz_preloader* overlay = match::quiz_preloader::Inst;
    if (match::quiz_alertUI::Inst || resultScreenOpen()) return false;
    if (overlay && overlay->transform().localScale().x != 0) return false;
    const match::quiz_tutorialUI* guide = match::quiz_tutorialUI::Inst;
    if (!guide) return true;
    const bool hintHidden = !guide->animatePanel || !guide->animatePanel->activeSelf();
    return hintHidden && guide->isFinishTutorial;
}

void quiz_gameUIController::update() {
    if (engine::input(app()).getKeyDown(engine::Key::Escape) && backKeyAllowed()) ExitGame();
}

// Only opens the question. While that alert is up backKeyAllowed is false, so repeated Escape
// presses do not stack alerts.
void quiz_gameUIController::ExitGame() {
    const shell::LocalizationData& t = shell::currentTexts();
    const bool practice = inPractice();
    match::openAlert<Quiz>(practice ? "practice" : "livegame", match::AlertKind::YesNo, t.AlertText,
                           practice ? t.ExitMsg1 : t.LeaveMsg1);
}

void quiz_gameUIController::onApplicationPause(bool paused) {
    // The unscaled clock runs on even when the practice hint has set the time scale to 0. Leaving
    // at 100 and returning at 107 stores 7 seconds, which questionTimer then deducts.
    const double now = app().time().unscaledTime();
    if (paused) {
        lastMinimize = now;
    } else if (lastMinimize >= 0) {
        minimizedSeconds = now - lastMinimize;
        lastMinimize = -1;
    }
}

// --- indicators and the practice hint

void quiz_answerAnimate::Destroy() {
    app().destroy(gameObject());
}

void quiz_animatorInterface::OnAnimationStart() {
    // This freezes the question timer until OnAnimationFinished sets the scale back to 1, so the
    // two calls must come as a pair.
    app().setTimeScale(0);
}

void quiz_animatorInterface::OnAnimationFinished() {
    app().setTimeScale(1);
    gameObject().setActive(false);
    if (shell::game_utility* launcher = shell::game_utility::Inst) {
        launcher->ShowToastMsg("Choose Answer!", 2);
    }
}

}  // namespace quiz
