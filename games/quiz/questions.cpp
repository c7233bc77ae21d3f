// The question supply: the online list, the practice set and the step to the next question.
#include <algorithm>
#include <cctype>

#include "engine/net/http.h"
#include "games/quiz/quiz.h"
#include "shell/launch/launch.h"

namespace quiz {
namespace {

// The practice set, with each record's keys in the order the service writes them.
constexpr std::string_view kTutorialQuestions = R"([
{"_id":"1","lvl":1,"que":"Which team has won most consecutive ODI matches?","ans":"D",
 "option":{"A":"Pakistan","B":"West Indies","C":"South Africa","D":"Australia"}},
{"_id":"2","lvl":1,"que":"Which team has lost most consecutive ODI matches?","ans":"B",
 "option":{"A":"Zimbabwe","B":"Bangladesh","C":"Kenya","D":"Sri Lanka"}},
{"_id":"3","lvl":1,"que":"Which of these teams have recorded an ODI double century?","ans":"C",
 "option":{"A":"England","B":"Sri Lanka","C":"India","D":"South Africa"}}
])";

// Each element read on its own, from its JSON text, as the engine's record reader does.
std::vector<APIQuestion> readArray(const engine::json::Node& array) {
    // Order is kept: element i of the array becomes index i, which questionIndex counts through.
    std::vector<APIQuestion> questions;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const engine::json::Parsed<engine::json::Node> element =
            engine::json::parse(array.element(i).printed());
        questions.push_back(engine::json::readRecord<APIQuestion>(element.value));
    }
    return questions;
}

// The service serves the questions in the language it is asked for (English when not asked).
std::string questionAddress() {
    shell::game_utility* launcher = shell::game_utility::Inst;
    if (!launcher) return "getQuestion";
    const std::string& language = launcher->gameLanguage;
    // The language goes into the query unescaped, so only letters, digits and hyphens are let
    // through: "pt-BR" gives "?lang=pt-BR", while "en_US" or an empty name sends no language at
    // all.
    const bool plain =
        !language.empty() && std::all_of(language.begin(), language.end(), [](char c) {
            // The cast matters because isalnum is undefined for negative char values.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        });
    return launcher->BaseURL + "getQuestion" + (plain ? "?lang=" + language : std::string());
}

}  // namespace

bool inPractice() {
    const quiz_GS* settings = quiz_GS::Inst;
    // Without a settings object the answer is false, so getQuestions then gives the online list.
    return settings && settings->isTutorial;
}

void jsonFields(engine::json::Fields& f, APIAnswer& r) {
    f("A", r.A)("B", r.B)("C", r.C)("D", r.D);
}

void jsonFields(engine::json::Fields& f, APIQuestion& r) {
    // The quoted names are the JSON keys the service uses, so they must not change along with a
    // field's C++ name. The nested option is read through the APIAnswer overload above.
    f("_id", r._id)("lvl", r.lvl)("que", r.que)("ans", r.ans)("option", r.option);
}

std::vector<APIQuestion> readQuestionList(std::string_view replyBody) {
    const engine::json::Parsed<engine::json::Node> reply = engine::json::parse(replyBody);
    const engine::json::Node data = reply.value["data"];
    // A failed parse, a missing array and an empty array all come back as an empty list, so the
    // caller cannot tell them apart.
    if (!reply.ok() || data.kind() != engine::json::Kind::array) return {};
    return readArray(data);
}

// --- quiz_questionController

quiz_questionController& quiz_questionController::ensure(engine::App& app) {
    if (quiz_questionController* live = instance) return *live;
    engine::GameObject& object = app.createObject("questionController");
    object.dontDestroyOnLoad();
    return object.addComponent<quiz_questionController>();
}

void quiz_questionController::awake() {
    if (instance && instance.get() != this) {
        // A duplicate returns before the list is cleared and the settings are connected, so it
        // leaves the first controller's state untouched. The check in start covers a duplicate
        // whose start still runs.
        app().destroy(gameObject());  // the first controller keeps the list
        return;
    }
    instance = this;
    gameObject().dontDestroyOnLoad();
    _apiQuestionLists.clear();
    connectSettings();
}

void quiz_questionController::start() {
    if (instance.get() != this) return;
    connectSettings();  // the settings object may have come after this controller
    LoadTutorialQuestion();
    fetch();
}

void quiz_questionController::connectSettings() {
    quiz_GS* settings = quiz_GS::Inst;
    if (!settings) return;
    // Both callbacks look the controller up when called instead of capturing this, so they do not
    // dangle once it is gone: the count is then 0 and a fetch does nothing. Connecting again
    // merely replaces them. The count covers the online list, not the practice set.
    settings->questionCount = [] {
        const quiz_questionController* live = instance;
        return live ? live->_apiQuestionLists.size() : std::size_t{0};
    };
    settings->fetchQuestions = [] {
        if (quiz_questionController* live = instance) live->fetch();
    };
}

void quiz_questionController::fetch() {
    // Returns at once; the list changes only later, when the routine has its reply.
    startRoutine(shuffleQuestion());
}

bool quiz_questionController::matchUnderWay() const {
    // The index leaves 0 only once Next has shown a question, so a reply during the start delay is
    // still accepted. An open result screen ends the match for this purpose, which lets the next
    // list in.
    return quiz_gameUIController::instance && questionIndex > 0 && !match::quiz_winUI::Inst;
}

const std::vector<APIQuestion>& quiz_questionController::getQuestions() const {
    return inPractice() ? _totorialQuestionLists : _apiQuestionLists;
}

engine::Routine quiz_questionController::shuffleQuestion() {
    engine::Log& log = app().log();
    log.info("Question Fetch");
    const std::string address = questionAddress();
    log.info("Question Requesting now");
    engine::net::HttpCall call = engine::net::httpClient(app()).get(address);
    co_await call;
    log.info("Question Request Complete");
    if (!call.error().empty()) {
        // Leaving here keeps the list from the previous fetch.
        log.info("Error While Sending: " + call.error());
        co_return;
    }
    log.info(call.body());
    // Tested after the wait, not before the request, because a match may have begun while the
    // request was on its way.
    if (matchUnderWay()) {
        log.info("questions kept as they are until the match ends");
        co_return;
    }
    _apiQuestionLists = readQuestionList(call.body());
    if (_apiQuestionLists.empty()) log.warning("the question service sent no questions");
}

void quiz_questionController::LoadTutorialQuestion() {
    // The practice text is a bare array, so it skips the "data" lookup of readQuestionList. The
    // parsed temporary lives to the end of this statement, and the records own their strings.
    _totorialQuestionLists = readArray(engine::json::parse(kTutorialQuestions).value);
}

void quiz_questionController::Next() {
    const std::vector<APIQuestion>& questions = getQuestions();
    match::quiz_relayLobby* lobby = match::quiz_relayLobby::Inst;
    // At the end, or past it: an index never reads outside the list.
    if (questionIndex >= static_cast<std::int32_t>(questions.size())) {
        // A practice match declares both results at once: nothing to wait for there.
        shell::game_utility* launcher = shell::game_utility::Inst;
        match::quiz_preloader* overlay = match::quiz_preloader::Inst;
        if (overlay && launcher && !inPractice()) {
            overlay->EnablePreloader(10, launcher->_localData.WaitingResult);
        }
        // Raised whether or not the overlay could be shown. The index stays where it is until
        // resetQuestions sets it back.
        if (lobby) lobby->RaiseEvent(quiz_RaiseEventType::FinishGame);
        return;
    }
    if (quiz_gameUIController* screen = quiz_gameUIController::instance) {
        screen->ShowQuestion(questions[static_cast<std::size_t>(questionIndex)]);
        // ShowQuestion leaves the buttons clickable; they are switched off here until
        // RequestAnswer returns and the timer starts.
        screen->EnableAnswers(false);
    }
    if (lobby) lobby->RaiseEvent(quiz_RaiseEventType::RequestAnswer);
    // Raised last because ShowQuestion numbers the question by it. With three questions it goes 0,
    // 1, 2 and then 3, at which the next call finishes the game.
    ++questionIndex;
}

}  // namespace quiz
