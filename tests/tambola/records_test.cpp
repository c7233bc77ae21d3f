// The records as the client reads them, and the texts it derives from them.
#include <gtest/gtest.h>

#include "tambola/core/records.h"

namespace {

using namespace tambola;

// Small JSON replies are parsed into records, and the functions that derive texts and verdicts
// from records are called directly, with no client or server running. The parsing tests pin what a
// missing field reads as, since callers see an empty string, an empty list or zero rather than an
// error. Functions that depend on the time take it as an argument, and this constant is passed for
// it, so results do not change with the day the tests run.
constexpr double kNow = 1772366400;  // 2026-03-01 12:00:00 UTC

TEST(Records, ASuccessWithoutDataReadsAsEmptyListsAndZeros) {
    const auto reply = engine::json::parseRecord<getListing>(R"({"status":"success"})");
    // ok() tells that the text parsed as a record, success() that the status in it says so; a
    // reply can pass the first and fail the second.
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply.value.success());
    EXPECT_TRUE(reply.value.data.upcoming_games.empty());
    EXPECT_TRUE(reply.value.data.banner.url.empty());
    EXPECT_EQ(reply.value.data.next_page_number, 0) << "no further page is asked for";

    const auto game = engine::json::parseRecord<gameDetail>(R"({"id":7,"title":"Diwali"})");
    EXPECT_EQ(game.value.max_tickets_allowed, 0);
    EXPECT_TRUE(game.value.author_name.empty());
}

TEST(Records, DerivedValues) {
    gameDetail game;
    game.published_time = kNow + 90;
    // Despite its name, the method gives the seconds left until published_time. The plain
    // difference here is 89.6, yet at least 90 is expected: the started fraction of a second must
    // not shorten the wait.
    EXPECT_GE(game.secondsElapsed(kNow + 0.4), 90);
    EXPECT_LT(game.secondsElapsed(kNow + 0.4), 91);
    EXPECT_EQ(Events{}.getwinner_totalRatio().front(), '0');
    mediaData pack{7, "1700", "Asha", {{12, "http://x/12.mp3"}}};
    EXPECT_EQ(pack.getPrefsKey(), "7_1700");
    // The argument is a position in the pack's list, while the name is built from the recording's
    // own number: position 0 holds number 12, giving 7_12.
    EXPECT_EQ(pack.getFileName(0), "7_12");
    // The input holds a backslash followed by the letter n, two characters, which become one real
    // line break.
    EXPECT_EQ(lineBreaks("Game over!\\nFull House: Asha"), "Game over!\nFull House: Asha");
}

TEST(Records, TimeTexts) {
    const double hour = 3600;
    // 7180 seconds is 1 hour with 3580 left, which is 59 minutes and 40 seconds. Each unit has to
    // be cut down, as rounding 59.67 minutes would give 60.
    EXPECT_EQ(clockText(hour + 59 * 60 + 40), "01:59:40") << "not 02:60:40";
    EXPECT_EQ(cellTimeText(hour + 59 * 60 + 40, false, kNow), "01:59:40");
    // The fraction is dropped: 9.7 seconds shows as 09.
    EXPECT_EQ(ticketTimeText(2 * hour + 5 * 60 + 9.7, kNow), "Game starts in 02h:05m:09s");
    EXPECT_TRUE(ticketTimeText(30 * hour, kNow).starts_with("Game starting at "));
    struct Case {
        double totalTime;
        bool completed;
    };
    // A day or more away, started, or over: the date and time of the start.
    for (const Case& c :
         {Case{25 * hour, false}, Case{-10, false}, Case{0, false}, Case{hour, true}}) {
        // The case with an hour left but completed set shows that completion outweighs the
        // remaining time. Only the shape of the text is checked, not the date itself.
        const std::string text = cellTimeText(c.totalTime, c.completed, kNow);
        EXPECT_NE(text.find(",\n"), std::string::npos) << c.totalTime << ": " << text;
        EXPECT_TRUE(text.ends_with("AM") || text.ends_with("PM")) << text;
    }
}

TEST(Records, LiveMessagesWithoutFieldsReadEmpty) {
    const auto message = engine::json::parseRecord<liveMessage>(R"({"msg":"over"})");
    ASSERT_TRUE(message.ok());
    EXPECT_TRUE(message.value.type.empty());
    EXPECT_EQ(message.value.game_id, 0);
}

TEST(Records, ADrawIsVerifiedOnlyWhenSaltOrderAndCallsAgree) {
    gameDetail game;
    game.draw_salt = "00112233445566778899aabbccddeeff";
    game.draw_order = {5, 17, 88};
    // sha256("00112233445566778899aabbccddeeff:5,17,88")
    const std::string commitment =
        "f63c7ffb9834e6e68054bb9117b58c1d325bf6b3a34267534705f7648cefa17d";
    // The calls heard must match the start of the revealed order: 5, 17 opens 5, 17, 88, whereas
    // 17 alone fails below because the first number drawn was 5.
    EXPECT_TRUE(drawVerified(game, commitment, {5, 17}));
    EXPECT_TRUE(drawVerified(game, commitment, {})) << "a game not watched: the reveal alone";
    EXPECT_FALSE(drawVerified(game, "", {5})) << "no commitment seen before the start";
    EXPECT_FALSE(drawVerified(game, commitment, {17})) << "a call out of the revealed order";
    // The call 5 still fits the start of this order, so only the hash, which covers the sequence
    // as well as the numbers, can reject it.
    game.draw_order = {5, 88, 17};
    EXPECT_FALSE(drawVerified(game, commitment, {5})) << "an order other than the committed one";
}

TEST(Records, AUserCodeMaskedAsTheServerShowsIt) {
    EXPECT_EQ(maskedUserCode("guest"), "*uest");
    // The last four characters stay and the rest become stars: 11 - 4 = 7 stars. A code of four or
    // fewer would show whole under that rule alone, so the three-letter one below is starred
    // throughout.
    EXPECT_EQ(maskedUserCode("dev-user-12"), "*******r-12");
    EXPECT_EQ(maskedUserCode("abc"), "***");
    // Seven code points, vowel signs included, leave three stars and four characters. Cutting by
    // bytes would split a character, as each takes three bytes in UTF-8.
    EXPECT_EQ(maskedUserCode("अनुराधा"), "***राधा") << "characters, not bytes";
}

TEST(Records, WhatTheCalledNumbersCompleteOnATicket) {
    // Rows: 1 12 23 34 45 / 6 17 28 39 50 / 9 20 31 62 81
    Tickets ticket;
    const int rows[3][5] = {{1, 12, 23, 34, 45}, {6, 17, 28, 39, 50}, {9, 20, 31, 62, 81}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            ticket.ticket_numbers.push_back(
                {0, 0, std::to_string(r), std::to_string(c * 2), std::to_string(rows[r][c])});
    // An empty number is not one to be called. If it counted, the full house at the end could
    // never complete.
    ticket.ticket_numbers.push_back({0, 0, "1", "8", ""});  // a blank position
    // The corners are the ends of the top and bottom rows: 1, 45, 9 and 81. These seven numbers
    // therefore complete the top line and the corners, but neither the middle line nor the house.
    const std::set<std::int32_t> topAndCorners = {1, 12, 23, 34, 45, 9, 81};
    struct Case {
        const char* slug;
        std::set<std::int32_t> called;
        // Empty for a slug the function does not know, which is a different answer from false,
        // "not complete yet".
        std::optional<bool> completes;
    };
    const Case cases[] = {
        {"top_line", topAndCorners, true},          {"middle_line", topAndCorners, false},
        {"four_corners", topAndCorners, true},      {"four_corners", {1, 45, 9}, false},
        {"early_five", {1, 6, 9, 50, 81}, true},    {"early_five", {1, 6, 9, 50, 90}, false},
        {"bottom_line", {9, 20, 31, 62, 81}, true}, {"full_house", topAndCorners, false},
        {"mystery", topAndCorners, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completesCategory(c.slug, ticket, c.called), c.completes) << c.slug;
    std::set<std::int32_t> all;
    for (const auto& row : rows) all.insert(std::begin(row), std::end(row));
    EXPECT_EQ(completesCategory("full_house", ticket, all), true);
}

}  // namespace
