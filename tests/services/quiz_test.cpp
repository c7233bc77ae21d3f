/*
 * Checks the question bank both directly and through the quiz endpoint. The direct tests load the
 * file named by ARCADE_TEST_QUESTIONS, or write small JSON banks into a temporary folder, and look
 * at the loaded questions or at the failure message. The endpoint tests start a ServicesFixture,
 * move its clock by hand and read the replies with fetchIds or fetchQuestions. The question set
 * depends on the time window, so the clock has to move before a fetch that expects new questions.
 * Hindi and English are compared position by position, because both must play the same sets.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

TEST(Quiz, TheBankIsLargeSoundAndVaried) {
    auto bank = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(bank) << bank.failure().message;
    ASSERT_GE(bank->all().size(), 200u);
    // Reading a missing letter through operator[] inserts a zero, so a letter that is never the
    // right answer fails the share check below instead of being passed over.
    std::map<char, int> answers;
    std::set<int> levels;
    std::set<std::string> texts;
    for (const Question& q : bank->all()) {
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
    // A valid record used in two ways: alone it makes a bank that is too small, and repeated it
    // makes a duplicate id. The other one-record banks are too small as well, yet their message
    // has to name the fault in the record.
    const std::string good =
        R"({"_id":"q1","lvl":1,"que":"Q?","ans":"A","option":{"A":"a","B":"b","C":"c","D":"d"}})";
    struct Case {
        std::string text;
        const char* fault;
    };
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
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // load reads it. Opening it again for the next case truncates the file.
        std::ofstream(file) << c.text;
        auto bank = QuestionBank::load(file);
        ASSERT_FALSE(bank) << c.text;
        EXPECT_NE(bank.failure().message.find(c.fault), std::string::npos)
            << bank.failure().message;
    }
}

// Uses EXPECT rather than ASSERT because a GoogleTest ASSERT can't be used in a function that
// returns a value. Without a reply it returns an empty list, which the callers' size checks then
// catch.
std::vector<json> fetchQuestions(ServicesFixture& services, const std::string& query = "") {
    auto res = services.get("/quiz/getQuestion" + query);
    EXPECT_TRUE(res && res->status == 200);
    if (!res) return {};
    const json reply = json::parse(res->body);
    EXPECT_EQ(reply["status"], "success") << reply;
    return reply["data"];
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
        // The right answer is a letter, and it has to be one of the keys in option.
        EXPECT_TRUE(q["option"].contains(q["ans"].get<std::string>())) << q;
        ids.push_back(q["_id"]);
    }
    return ids;
}

TEST(Quiz, EveryoneFetchingWithinAWindowGetsTheSameTenQuestions) {
    ServicesFixture services;
    const std::vector<std::string> first = fetchIds(services);
    ASSERT_EQ(first.size(), 10u);
    services.advance(QuestionBank::kWindowSeconds - 1);
    EXPECT_EQ(fetchIds(services), first);

    // Later windows bring new questions, none repeated for a good while.
    std::set<std::string> seen(first.begin(), first.end());
    for (int window = 1; window < 20; ++window) {
        // The clock already stands kWindowSeconds - 1 past the first fetch, so whole steps keep
        // the same place within each following window. Twenty windows of ten questions need 200
        // different ids.
        services.advance(QuestionBank::kWindowSeconds);
        for (const std::string& id : fetchIds(services))
            EXPECT_TRUE(seen.insert(id).second) << id << " again in window " << window;
    }
}

// Devanagari letters take three bytes in UTF-8 and start with 0xE0 0xA4 or 0xE0 0xA5.
bool hasDevanagari(const std::string& text) {
    // Writing i + 1 < size() keeps the second byte in range and also copes with an empty text,
    // where size() - 1 would wrap around. The casts matter where char is signed, since 0xE0 would
    // compare as a negative number. The mask drops the lowest bit: 0xA4 and 0xA5 both give 0xA4,
    // while 0xA6 stays 0xA6 and is rejected.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xE0 &&
            (static_cast<unsigned char>(text[i + 1]) & 0xFE) == 0xA4)
            return true;
    return false;
}

TEST(Quiz, TheHindiBankIsTheEnglishOneTranslatedSoBothLanguagesPlayTheSameSets) {
    auto bank = QuestionBank::load(ARCADE_TEST_QUESTIONS);
    ASSERT_TRUE(bank) << bank.failure().message;
    ASSERT_TRUE(bank->hasLanguage("hi"));
    ASSERT_EQ(bank->all("hi").size(), bank->all().size());
    std::set<std::string> texts;
    for (const Question& q : bank->all("hi")) {
        EXPECT_TRUE(hasDevanagari(q.text)) << q.id << ": " << q.text;
        EXPECT_TRUE(texts.insert(q.text).second) << "asked twice: " << q.text;
    }
    for (int64_t window = 0; window < 30; ++window) {
        const int64_t at = window * QuestionBank::kWindowSeconds;
        const auto english = bank->setAt(at);
        const auto hindi = bank->setAt(at, "hi");
        ASSERT_EQ(hindi.size(), english.size());
        for (size_t i = 0; i < english.size(); ++i) {
            EXPECT_EQ(hindi[i].id, english[i].id);
            EXPECT_EQ(hindi[i].answer, english[i].answer);
        }
    }
    // A language the bank does not hold falls back to the English text.
    EXPECT_EQ(bank->setAt(0, "fr")[0].text, bank->setAt(0)[0].text);
}

TEST(Quiz, AHindiBankThatIsNotATranslationOfTheEnglishOneIsRefused) {
    TempDir dir;
    auto record = [](const std::string& id, const std::string& answer) {
        return R"({"_id":")" + id + R"(","lvl":1,"que":"Q)" + id + R"(?","ans":")" + answer +
               R"(","option":{"A":"a","B":"b","C":"c","D":"d"}})";
    };
    // Only the last record takes lastAnswer, so bankOf(10, "B") differs from the English bank at
    // q10 and nowhere else.
    auto bankOf = [&](int count, const std::string& lastAnswer) {
        std::string text = "[";
        for (int i = 1; i <= count; ++i)
            text +=
                (i > 1 ? "," : "") + record("q" + std::to_string(i), i == count ? lastAnswer : "A");
        return text + "]";
    };
    std::ofstream(dir.path() / "bank.json") << bankOf(10, "A");
    struct Case {
        std::string hindi;
        const char* fault;
    };
    const Case cases[] = {
        {bankOf(11, "A"), "holds 11 questions"},
        {bankOf(10, "B"), "q10 differs"},
        {"[]", "fewer than"},
    };
    for (const Case& c : cases) {
        // load receives only the path of bank.json and finds the Hindi bank beside it by its file
        // name. The English file stays as written above, so the Hindi text alone causes the
        // refusal.
        std::ofstream(dir.path() / "bank.hi.json") << c.hindi;
        auto bank = QuestionBank::load(dir.path() / "bank.json");
        ASSERT_FALSE(bank) << c.hindi;
        EXPECT_NE(bank.failure().message.find(c.fault), std::string::npos)
            << bank.failure().message;
    }
}

TEST(Quiz, TheServiceAnswersInTheLanguageAskedAndInEnglishOtherwise) {
    ServicesFixture services;
    const std::vector<json> english = fetchQuestions(services);
    const std::vector<json> hindi = fetchQuestions(services, "?lang=hi");
    ASSERT_EQ(english.size(), 10u);
    ASSERT_EQ(hindi.size(), 10u);
    for (size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(hindi[i]["_id"], english[i]["_id"]);
        EXPECT_FALSE(hasDevanagari(english[i]["que"])) << english[i];
        EXPECT_TRUE(hasDevanagari(hindi[i]["que"])) << hindi[i];
    }
    EXPECT_EQ(fetchQuestions(services, "?lang=en"), english);
    EXPECT_EQ(fetchQuestions(services, "?lang=xx"), english);

    // Naming the language twice is refused, not settled by the first or last value. The refusal
    // travels inside a reply with HTTP status 200, and the code 400 stands in the JSON body.
    auto twice = services.get("/quiz/getQuestion?lang=hi&lang=en");
    ASSERT_TRUE(twice && twice->status == 200);
    const json refused = json::parse(twice->body);
    EXPECT_EQ(refused["status"], "failure");
    EXPECT_EQ(refused["code"], 400);
    EXPECT_EQ(refused["data"], json::array());
}

}  // namespace
}  // namespace arcade::services::test
