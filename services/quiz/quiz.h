#pragma once
// The question bank behind the quiz's "getQuestion": four-option questions with a level,
// handed out in sets of ten that stay the same for everyone within a time window.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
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

    // Reads and checks a bank file: a JSON array of records in the served form (`_id`,
    // `lvl`, `que`, `option` {A..D}, `ans`). Any malformed record fails the whole load.
    static Result<QuestionBank> load(const std::filesystem::path& file);

    // The set for the window holding `unixSeconds`, easiest first. Consecutive windows
    // take the next ten of a shuffled bank, so a question comes back only after the
    // whole bank has been served.
    std::vector<Question> setAt(int64_t unixSeconds) const;

    const std::vector<Question>& all() const { return questions_; }

private:
    std::vector<Question> questions_;
};

}  // namespace arcade::services
