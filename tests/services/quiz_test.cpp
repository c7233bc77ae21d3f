/*
 * Checks a question bank by loading it straight from a file, and checks the questions a server
 * hands out over HTTP as a test moves its clock. The loading tests look at the spread of answers
 * and levels in a large bank and at the failure messages for broken ones. The fetching test
 * compares the ids served within one window and across the following ones.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

TEST(Quiz, TheBankIsLargeSoundAndVaried) {
    auto bank = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(bank) << bank.failure().message;
    ASSERT_GE(bank->all().size(), 200u);
    std::map<char, int> answers;
    std::set<int> levels;
    std::set<std::string> texts;
    for (const Question& q : bank->all()) {
        // A letter that is no question's answer still reads as 0 further down, since operator[]
        // adds it. With 200 questions each letter needs at least 34, as 200 / 6 is 33 in whole
        // numbers.
        ++answers[q.answer];
        levels.insert(q.level);
        EXPECT_TRUE(texts.insert(q.text).second) << "asked twice: " << q.text;
    }
    EXPECT_EQ(levels, (std::set<int>{1, 2, 3}));
    // A bank whose right answer sits mostly under one letter is easy to game.
    for (char letter : {'A', 'B', 'C', 'D'})
        EXPECT_GT(answers[letter], static_cast<int>(bank->all().size()) / 6) << letter;
}

TEST(Quiz, BadBanksAreRefusedWithTheFaultyRecord) {
    TempDir dir;
    const auto file = dir.path() / "bank.json";
    const std::string good =
        R"({"_id":"q1","lvl":1,"que":"Q?","ans":"A","option":{"A":"a","B":"b","C":"c","D":"d"}})";
    struct Case {
        std::string text;
        const char* fault;
    };
    // The arrays for q2 to q5 hold a single record, yet their own fault is expected instead of
    // "fewer than 10", so a record's fault has to be reported ahead of the count.
    const Case cases[] = {
        {"{}", "not a JSON array"},
        {"[" + good + "]", "fewer than 10"},
        {R"([{"_id":"q2","lvl":1,"que":"Q?","ans":"E","option":{"A":"a","B":"b","C":"c","D":"d"}}])",
         "q2: answer"},
        {R"([{"_id":"q3","lvl":1,"que":"Q?","ans":"A","option":{"A":"a","B":"a","C":"c","D":"d"}}])",
         "q3: options repeat"},
        {R"([{"_id":"q4","lvl":9,"que":"Q?","ans":"A","option":{"A":"a","B":"b","C":"c","D":"d"}}])",
         "q4: level"},
        {R"([{"_id":"q5","lvl":1,"que":"Q?","ans":"A","option":{"A":"a","B":"b","C":"c"}}])",
         "q5: no option D"},
        {"[" + good + "," + good + "]", "q1 appears twice"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before load reads the file.
        std::ofstream(file) << c.text;
        auto bank = QuestionBank::load(file);
        ASSERT_FALSE(bank) << c.text;
        EXPECT_NE(bank.failure().message.find(c.fault), std::string::npos)
            << bank.failure().message;
    }
}

std::vector<std::string> fetchIds(ServicesFixture& services) {
    auto res = services.get("/quiz/getQuestion");
    EXPECT_TRUE(res && res->status == 200);
    if (!res) return {};
    const json reply = json::parse(res->body);
    EXPECT_EQ(reply["status"], "success");
    std::vector<std::string> ids;
    for (const json& q : reply["data"]) {
        EXPECT_TRUE(q["_id"].is_string() && q["lvl"].is_number_integer() && q["que"].is_string() &&
                    q["ans"].is_string() && q["option"].is_object())
            << q;
        for (const char* letter : {"A", "B", "C", "D"})
            EXPECT_TRUE(q["option"][letter].is_string()) << q;
        EXPECT_TRUE(q["option"].contains(q["ans"].get<std::string>())) << q;
        ids.push_back(q["_id"]);
    }
    return ids;
}

TEST(Quiz, EveryoneFetchingWithinAWindowGetsTheSameTenQuestions) {
    ServicesFixture services;
    const std::vector<std::string> first = fetchIds(services);
    ASSERT_EQ(first.size(), 10u);
    // One second short of a window, so the first fetch must have fallen on a window's first
    // second.
    services.advance(QuestionBank::kWindowSeconds - 1);
    EXPECT_EQ(fetchIds(services), first);

    // Later windows bring new questions, none repeated for a good while.
    std::set<std::string> seen(first.begin(), first.end());
    // The first ten ids and nineteen more windows of ten need 200 different questions.
    for (int window = 1; window < 20; ++window) {
        services.advance(QuestionBank::kWindowSeconds);
        for (const std::string& id : fetchIds(services))
            EXPECT_TRUE(seen.insert(id).second) << id << " again in window " << window;
    }
}

}  // namespace
}  // namespace arcade::services::test
