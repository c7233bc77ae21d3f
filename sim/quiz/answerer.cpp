/*
 * Plays the quiz by watching the four answer buttons each frame. When they turn from closed to
 * open it plans one or two timed taps, and later frames deliver these as mouse clicks on the
 * buttons. Once the answers close, whatever is still planned is dropped, so no tap carries over to
 * the next question.
 */
#include "sim/quiz/answerer.h"

#include <array>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "games/quiz/quiz.h"

namespace quiz {
namespace {

constexpr const char* kAnswerNames[4] = {"answerA", "answerB", "answerC", "answerD"};
constexpr const char* kRightTag = "true_answer";

// The four answer buttons on the screen, or none while no quiz screen shows.
std::array<engine::Button*, 4> answerButtons(engine::App& app) {
    std::array<engine::Button*, 4> buttons{};
    for (std::size_t i = 0; i < 4; ++i) {
        engine::GameObject* object = app.find(kAnswerNames[i]);
        buttons[i] = object ? object->getComponent<engine::Button>() : nullptr;
        // One missing button empties the whole set, so a caller need test only the first entry.
        if (!buttons[i]) return {};
    }
    return buttons;
}

bool answersOpen(const std::array<engine::Button*, 4>& buttons) {
    return buttons[0] && buttons[0]->isInteractable();
}

// The `_id` of the question whose text the screen shows, from the list being played.
std::string shownQuestionId(engine::App& app) {
    const engine::GameObject* shown = app.find("questionText");
    const engine::Text* text = shown ? shown->getComponent<engine::Text>() : nullptr;
    const quiz_questionController* supply = quiz_questionController::instance;
    // "?" still takes a place in the list of questions played, so its length matches the number of
    // questions planned.
    if (!text || !supply) return "?";
    for (const APIQuestion& question : supply->getQuestions()) {
        if (question.que == text->text) return question._id;
    }
    return "?";
}

}  // namespace

std::optional<AnswererStyle> answererStrategy(std::string_view name) {
    if (name == "careful") return AnswererStyle{.accuracy = 0.85, .thinkMin = 1.5, .thinkMax = 6};
    if (name == "casual") return AnswererStyle{.accuracy = 0.6, .thinkMin = 3, .thinkMax = 12};
    // With accuracy 0.25 all four buttons are equally likely: the other 0.75 is split evenly over
    // three wrong answers.
    if (name == "random") return AnswererStyle{.accuracy = 0.25, .changeMindChance = 0};
    if (name == "idle") return AnswererStyle{.idle = true};
    // The exact length rejects names such as "slot:12"; "slot:3" gives index 2.
    if (name.size() == 6 && name.starts_with("slot:") && name[5] >= '1' && name[5] <= '4')
        return AnswererStyle{.changeMindChance = 0, .fixedSlot = name[5] - '1'};
    return std::nullopt;
}

void ScriptedAnswerer::update() {
    const std::array<engine::Button*, 4> buttons = answerButtons(app());
    const bool open = answersOpen(buttons);
    // Plans only on the frame the answers open, so each question gets one plan.
    if (open && !open_ && !style.idle) plan();
    open_ = open;
    if (!open) {
        taps_.clear();
        return;
    }
    const double now = app().time().time();
    if (!taps_.empty() && taps_.front().at <= now) {
        tap(taps_.front().slot);
        taps_.erase(taps_.begin());
    }
}

// Uses the buttons without null tests, so call it only while the answers are open, as update()
// does.
void ScriptedAnswerer::plan() {
    played.push_back(shownQuestionId(app()));
    const std::array<engine::Button*, 4> buttons = answerButtons(app());
    int right = 0;
    for (int i = 0; i < 4; ++i) {
        if (buttons[static_cast<std::size_t>(i)]->gameObject().compareTag(kRightTag)) right = i;
    }
    // An offset of 1 to 3, wrapped at 4, can't land on the given slot: from 3, offset 2 gives 1.
    auto another = [&](int besides) {
        const int offset = std::uniform_int_distribution<int>(1, 3)(random_);
        return (besides + offset) % 4;
    };
    const bool getsIt = uniform(0, 1) < style.accuracy;
    const int final = style.fixedSlot >= 0 ? style.fixedSlot : getsIt ? right : another(right);
    const double now = app().time().time();
    const double decided = now + uniform(style.thinkMin, style.thinkMax);
    taps_.clear();
    if (uniform(0, 1) < style.changeMindChance) {
        // The first tap can't come after the final one, which keeps taps_ in time order: with
        // thinkMin 2 and a decision after 5 s, it falls between 1 and 5 s.
        taps_.push_back({now + uniform(style.thinkMin / 2, decided - now), another(final)});
    }
    taps_.push_back({decided, final});
}

void ScriptedAnswerer::tap(int slot) {
    engine::GameObject* object = app().find(kAnswerNames[slot]);
    auto* rect = object ? object->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    const engine::Vec2 centre = rect->screenRect().center();
    engine::Input& input = engine::input(app());
    input.mouseDown(centre);
    input.mouseUp(centre);
    ++taps;
}

std::vector<std::string> questionsPlayed(engine::App& app) {
    engine::App::Scope scope(app);
    const ScriptedAnswerer* answerer = app.findComponent<ScriptedAnswerer>();
    return answerer ? answerer->played : std::vector<std::string>{};
}

ScriptedAnswerer& attachScriptedAnswerer(engine::App& app, const AnswererStyle& style,
                                         std::uint64_t seed) {
    return sim::attachScripted<ScriptedAnswerer>(app, "scriptedAnswerer", style, seed);
}

}  // namespace quiz
