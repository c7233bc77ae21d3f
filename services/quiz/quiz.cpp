/*
 * Loads question lists from JSON and cuts the set for a time window out of them. Loading stops at
 * the first fault and returns it with the file's name. A translation is compared with the English
 * list index by index, because the window is worked out in positions and then applied to whichever
 * language is asked for. Picking a set only reads the bank and keeps nothing between calls.
 */
#include "services/quiz/quiz.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>

namespace arcade::services {
namespace {

using nlohmann::json;

const char* const kLetters[4] = {"A", "B", "C", "D"};
// Part of the serving order: processes with different seeds would hand out different sets in the
// same window.
constexpr uint64_t kShuffleSeed = 20240601;

// Run before a value is converted, since nlohmann throws on a wrong type; contains comes first
// because operator[] on a const object needs the key to exist.
bool isText(const json& record, const char* key) {
    return record.contains(key) && record[key].is_string() &&
           !record[key].get_ref<const std::string&>().empty();
}

Result<Question> readQuestion(const json& record) {
    if (!record.is_object()) return Failure{500, "a record is not an object"};
    if (!isText(record, "_id")) return Failure{500, "a record has no _id"};
    std::string id = record["_id"];
    auto bad = [&](const std::string& why) { return Failure{500, "question " + id + ": " + why}; };
    if (!isText(record, "que")) return bad("no question text");
    // A level written as 2.0 or "2" is refused too.
    if (!record.contains("lvl") || !record["lvl"].is_number_integer()) return bad("no level");
    int level = record["lvl"];
    if (level < 1 || level > QuestionBank::kMaxLevel) return bad("level out of range");
    if (!record.contains("option") || !record["option"].is_object()) return bad("no options");
    Question question{id, level, record["que"], {}, 'A'};
    // Equal texts collapse in the set, so fewer than four left means a repeat; the comparison is
    // exact, so case alone makes two options differ.
    std::set<std::string> distinct;
    for (int i = 0; i < 4; ++i) {
        if (!isText(record["option"], kLetters[i]))
            return bad(std::string("no option ") + kLetters[i]);
        question.options[i] = record["option"][kLetters[i]];
        distinct.insert(question.options[i]);
    }
    if (distinct.size() != 4) return bad("options repeat");
    std::string answer = record.value("ans", "");
    if (answer.size() != 1 || answer[0] < 'A' || answer[0] > 'D') return bad("answer is not A-D");
    question.answer = answer[0];
    return question;
}

Result<std::vector<Question>> loadQuestions(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return Failure{500, "cannot open " + file.string()};
    // With exceptions off, a syntax error yields a discarded value, which the next check reports.
    json records = json::parse(in, nullptr, false);
    if (records.is_discarded() || !records.is_array())
        return Failure{500, file.string() + " is not a JSON array"};
    std::vector<Question> questions;
    std::set<std::string> ids;
    for (const json& record : records) {
        auto question = readQuestion(record);
        if (!question) return Failure{500, file.string() + ": " + question.failure().message};
        if (!ids.insert(question->id).second)
            return Failure{500, file.string() + ": question " + question->id + " appears twice"};
        questions.push_back(std::move(*question));
    }
    // With fewer, setAt would wrap around within one set and give a question twice.
    if (questions.size() < QuestionBank::kSetSize)
        return Failure{500, file.string() + " holds fewer than " +
                                std::to_string(QuestionBank::kSetSize) + " questions"};
    return questions;
}

// A translation stands in for its original in every window, so it must be the same question
// in the same place.
std::optional<std::string> translationFault(const std::vector<Question>& original,
                                            const std::vector<Question>& translation) {
    if (translation.size() != original.size()) {
        return "holds " + std::to_string(translation.size()) + " questions, the English bank " +
               std::to_string(original.size());
    }
    // The same questions in another order fail as well: the shuffle moves positions, so equal
    // positions must hold equal ids.
    for (size_t i = 0; i < original.size(); ++i) {
        const Question& a = original[i];
        const Question& b = translation[i];
        if (a.id != b.id)
            return "record " + std::to_string(i + 1) + " is " + b.id + ", not " + a.id;
        if (a.level != b.level || a.answer != b.answer)
            return "question " + a.id + " differs in its level or answer";
    }
    return std::nullopt;
}

}  // namespace

Result<QuestionBank> QuestionBank::load(const std::filesystem::path& file) {
    auto english = loadQuestions(file);
    if (!english) return english.failure();
    QuestionBank bank;
    bank.languages_.emplace(kEnglish, std::move(*english));
    std::filesystem::path hindi = file;
    // bank.json becomes bank.hi.json.
    hindi.replace_extension(".hi" + file.extension().string());
    if (std::filesystem::exists(hindi)) {
        auto translated = loadQuestions(hindi);
        if (!translated) return translated.failure();
        if (auto fault = translationFault(bank.all(), *translated))
            return Failure{500, hindi.string() + " " + *fault};
        bank.languages_.emplace("hi", std::move(*translated));
    }
    return bank;
}

bool QuestionBank::hasLanguage(std::string_view language) const {
    return languages_.find(language) != languages_.end();
}

const std::vector<Question>& QuestionBank::all(std::string_view language) const {
    const auto found = languages_.find(language);
    // The fallback is dereferenced unchecked and relies on load having stored English first. The
    // reference lasts as long as the bank.
    return found != languages_.end() ? found->second : languages_.find(kEnglish)->second;
}

std::vector<Question> QuestionBank::setAt(int64_t unixSeconds, std::string_view language) const {
    const std::vector<Question>& questions = all(language);
    const size_t count = questions.size();
    // Pointers are shuffled, so only the chosen questions are copied.
    std::vector<const Question*> order;
    for (const Question& q : questions) order.push_back(&q);
    // One fixed order for the bank, so every process running this build serves the same
    // set; mixes topics and levels that lie together in the file.
    std::mt19937_64 shuffler(kShuffleSeed);
    // The result depends on the seed and the number of questions alone, so a translation of equal
    // length gets the same order.
    std::shuffle(order.begin(), order.end(), shuffler);

    // With 25 questions, window 2 (1200 to 1799 s) starts at 20 and wraps to take 20-24 and 0-4;
    // window 3 starts at 30 % 25 = 5.
    const size_t first = static_cast<size_t>(unixSeconds / kWindowSeconds) * kSetSize % count;
    std::vector<Question> set;
    for (size_t i = 0; i < kSetSize; ++i) set.push_back(*order[(first + i) % count]);
    // Stable, so questions of one level keep their shuffled order and the set comes out the same
    // for everyone.
    std::stable_sort(set.begin(), set.end(),
                     [](const Question& a, const Question& b) { return a.level < b.level; });
    return set;
}

}  // namespace arcade::services
