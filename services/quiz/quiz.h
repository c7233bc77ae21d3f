#pragma once
// The question bank behind the quiz's "getQuestion": four-option questions with a level,
// handed out in sets of ten that stay the same for everyone within a time window, in English or
// in Hindi.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/store/store.h"

namespace arcade::services {

struct Question {
    std::string id;
    int level = 1;
    std::string text;
    std::array<std::string, 4> options;  // shown as A, B, C, D
    char answer = 'A';                   // 'A' to 'D'
};

class QuestionBank {
public:
    static constexpr int kSetSize = 10;
    // Both players of a match fetch their list separately, shortly before the match; one
    // set per window aligned to UTC makes them play the same questions unless their
    // fetches straddle a boundary. Seconds.
    static constexpr int64_t kWindowSeconds = 600;
    static constexpr int kMaxLevel = 3;

    static constexpr std::string_view kEnglish = "en";

    // Reads and checks a bank file: a JSON array of records in the served form (`_id`,
    // `lvl`, `que`, `option` {A..D}, `ans`), in English. Any malformed record fails the whole
    // load. Beside it, `<stem>.hi.json` holds the Hindi bank when there is one: the same
    // questions under the same ids, levels and answers (checked), so that players of one
    // match who read different languages still play the same questions.
    static Result<QuestionBank> load(const std::filesystem::path& file);

    // The set for the window holding `unixSeconds` in `language`, easiest first; a language
    // the bank does not hold gets English. Consecutive windows take the next ten of a
    // shuffled bank, so a question comes back only after the whole bank has been served.
    std::vector<Question> setAt(int64_t unixSeconds, std::string_view language = kEnglish) const;

    bool hasLanguage(std::string_view language) const;
    const std::vector<Question>& all(std::string_view language = kEnglish) const;

private:
    std::map<std::string, std::vector<Question>, std::less<>> languages_;  // "en" always
};

}  // namespace arcade::services
