/*
 * Checks the plain data records by value, without an App: win and completion rules of a challenge,
 * display strings, the key list of the text table, language-dependent tambola values and the bot
 * name list. Most tests walk a small table of inputs and expected results. The JSON test fills the
 * same text and tambola records by parsing, so their defaults for absent members matter as much as
 * the values read.
 */
#include "shell/records/records.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace shell {
namespace {

// Arguments are in the order wickets, score, counter, balls. Several are plain ints, so swapping
// two in a row compiles and silently tests something else.
Challenge challenge(ChallengeType type, int wickets, int score, int counter, int balls) {
    Challenge c;
    c._challengeType = type;
    c.wicketCounter = wickets;
    c.targetScore = score;
    c.targetCounter = counter;
    c.targetBall = balls;
    return c;
}

TEST(Challenge, WinAndCompleteTable) {
    struct Case {
        Challenge c;
        bool win;
        bool complete;
    };
    // A challenge is won when the figure for its own type is at or below zero, and complete when
    // it is won or wickets or balls have run out. The first row has counter 0 but is not won,
    // because targetScore looks at the 10 still needed. The targetSix row with 50 is won, because
    // its counter is -1. An unknown type is neither won nor complete, even with everything at
    // zero.
    const Case cases[] = {
        {challenge(ChallengeType::targetScore, 2, 10, 0, 6), false, false},
        {challenge(ChallengeType::targetScore, 2, 0, 5, 6), true, true},
        {challenge(ChallengeType::targetScore, 0, 10, 0, 6), false, true},  // out of wickets
        {challenge(ChallengeType::targetScore, 2, 10, 0, 0), false, true},  // out of balls
        {challenge(ChallengeType::targetSix, 2, 0, 1, 6), false, false},
        {challenge(ChallengeType::targetSix, 2, 50, -1, 6), true, true},
        {challenge(ChallengeType::targetFour, 1, 50, 0, 3), true, true},
        {challenge(ChallengeType::targetFour, 1, 0, 2, -1), false, true},
        {challenge(static_cast<ChallengeType>(7), 0, 0, 0, 0), false, false},
    };
    for (const auto& [c, win, complete] : cases) {
        EXPECT_EQ(c.isWin(), win) << int(c._challengeType) << " " << c.targetCounter;
        EXPECT_EQ(c.isComplete(), complete) << int(c._challengeType) << " " << c.targetBall;
    }
}

TEST(Challenge, CounterStringsPluralAndClamp) {
    // Negative counters are clamped before printing, so -1 reads "0 sixes". For targetScore the
    // string is the bare counter, 4, and not the score of 30.
    const std::pair<Challenge, const char*> cases[] = {
        {challenge(ChallengeType::targetSix, 0, 0, 1, 0), "1 six"},
        {challenge(ChallengeType::targetSix, 0, 0, 3, 0), "3 sixes"},
        {challenge(ChallengeType::targetSix, 0, 0, -1, 0), "0 sixes"},
        {challenge(ChallengeType::targetFour, 0, 0, 0, 0), "0 four"},
        {challenge(ChallengeType::targetFour, 0, 0, 2, 0), "2 fours"},
        {challenge(ChallengeType::targetScore, 0, 30, 4, 0), "4"},
    };
    for (const auto& [c, text] : cases) EXPECT_EQ(c.targetCounterString(), text);

    // Wickets at -2 and balls at -1 both print as "0"; the stored numbers stay negative.
    const Challenge c = challenge(ChallengeType::targetScore, -2, 25, 0, -1);
    EXPECT_EQ(c.targetScoreString(), "25");
    EXPECT_EQ(c.wicketCounterString(), "0");
    EXPECT_EQ(c.targetBallString(), "0");
}

TEST(PlayerInfo, ShowsTheTrimmedNameAndKeepsTheFullOne) {
    PlayerInfo info;
    EXPECT_EQ(info._profilePP, "1");
    // Setting keeps the whole name and trimming happens on reading. The nine letters of
    // "Siddharth" become the first eight plus a dot.
    info.userName("Siddharth");
    EXPECT_EQ(info._name, "Siddharth");
    EXPECT_EQ(info.userName(), "Siddhart.");
}

TEST(LocalizationData, ListsAllKeysOnceInDeclarationOrder) {
    const auto fields = LocalizationData::fields();
    ASSERT_EQ(fields.size(), 101u);
    EXPECT_EQ(fields.front().key, "LoadingScreenText");
    EXPECT_EQ(fields[20].key, "AlertText");
    EXPECT_EQ(fields.back().key, "RoomTermsMismatchMsg");
    std::set<std::string_view> keys;
    LocalizationData texts;
    for (const auto& field : fields) {
        keys.insert(field.key);
        // Writing each key through its own member pointer links the key to the field. A wrong
        // pointer would leave some other field's key in the member, which the two spot checks
        // below would show for their fields.
        texts.*field.text = std::string(field.key);
    }
    EXPECT_EQ(keys.size(), 101u);
    EXPECT_EQ(texts.ExitMsg2, "ExitMsg2");
    EXPECT_EQ(texts.hyderabadTeamName, "hyderabadTeamName");
}

TEST(TambolaData, DerivedValuesFollowTheLanguage) {
    tambolaData data;
    // The file name joins the prefix, the language and the second value: "hi" with "18" gives
    // background_image_hi18, so a changed stamp leads to a new file name.
    data.tambola_data.background_image.en = {"http://cdn.example/bg_en.png", "17"};
    data.tambola_data.background_image.hi = {"http://cdn.example/bg_hi.png", "18"};
    data.tambola_data.how_to_play.en.url = "en.html";
    data.tambola_data.how_to_play.hi.url = "hi.html";

    data.lang = "hi";
    EXPECT_EQ(data.tambola_bg()->url, "http://cdn.example/bg_hi.png");
    EXPECT_EQ(data.getbgFileName(), "background_image_hi18");
    EXPECT_EQ(data.getHowToPlayUrl("http://check.example/"), "hi.html");

    // A language without an entry yields a null background, a file name with no stamp and the
    // fallback address passed by the caller. Callers of tambola_bg() must therefore check for
    // null.
    data.lang = "fr";
    EXPECT_EQ(data.tambola_bg(), nullptr);
    EXPECT_EQ(data.getbgFileName(), "background_image_fr");
    EXPECT_EQ(data.getHowToPlayUrl("http://check.example/"), "http://check.example/");
}

TEST(Records, ReadFromJsonWithMissingMembersLeftEmpty) {
    // Parsing still succeeds with an unknown member and a value of the wrong type; neither stops
    // the good members from being read.
    const auto texts = engine::json::parseRecord<LocalizationData>(
        R"({"AlertText": "Alert!", "ExitMsg2": "Leave?", "unknown": "x", "Score": 5})");
    ASSERT_TRUE(texts.ok());
    EXPECT_EQ(texts.value.AlertText, "Alert!");
    EXPECT_EQ(texts.value.ExitMsg2, "Leave?");
    EXPECT_EQ(texts.value.Score, "");  // a number cannot fill a text

    // how_to_play is missing from the nested object, and its url is still reachable as an empty
    // text.
    const auto launch = engine::json::parseRecord<tambolaData>(
        R"({"user_code": "U7", "lang": "hi", "tambola_data": {"background_image":
            {"hi": {"url": "http://cdn.example/hi.png", "timestamp": "3"}}}})");
    ASSERT_TRUE(launch.ok());
    EXPECT_EQ(launch.value.user_code, "U7");
    EXPECT_EQ(launch.value.getbgFileName(), "background_image_hi3");
    EXPECT_EQ(launch.value.tambola_data.how_to_play.en.url, "");
}

TEST(BotNames, ThirtyOneNamesOfTwoKinds) {
    std::map<std::string_view, int> counts;
    int masked = 0;
    for (auto name : kBotNames) {
        ++counts[name];
        // Masked means exactly ten characters: six x's, then digits only, since the search for a
        // non-digit starts at position 6.
        const bool isMasked = name.size() == 10 && name.substr(0, 6) == "xxxxxx" &&
                              name.find_first_not_of("0123456789", 6) == std::string_view::npos;
        masked += isMasked;
    }
    EXPECT_EQ(masked, 9);
    EXPECT_EQ(counts.size(), 30u);  // one handle is listed twice
}

}  // namespace
}  // namespace shell
