#include <gtest/gtest.h>

#include "tests/services/fixture.h"
#include "tests/services/winners_test.h"

namespace arcade::services::test {
namespace {

struct Expected {
    Pattern pattern;
    int64_t ticket;
    int64_t prize;
};

std::vector<Expected> play(WinnerJudge& judge, std::initializer_list<int> calls) {
    std::vector<Expected> decided;
    for (int n : calls)
        for (const Claim& claim : judge.call(n))
            decided.push_back(
                {judge.rules()[claim.rule].pattern, claim.ticketId, claim.prizePaise});
    return decided;
}

void expectClaims(const std::vector<Expected>& actual, const std::vector<Expected>& wanted) {
    ASSERT_EQ(actual.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(actual[i].pattern, wanted[i].pattern) << i;
        EXPECT_EQ(actual[i].ticket, wanted[i].ticket) << i;
        EXPECT_EQ(actual[i].prize, wanted[i].prize) << i;
    }
}

std::vector<PrizeRule> allRules() {
    return {{Pattern::EarlyFive, 3, 300},   {Pattern::TopLine, 1, 1000},
            {Pattern::MiddleLine, 1, 1000}, {Pattern::BottomLine, 2, 1000},
            {Pattern::FourCorners, 1, 800}, {Pattern::FullHouse, 1, 5000}};
}

TEST(Winners, PatternsOfOneTicket) {
    const TicketGrid& t = kTicketA;
    auto calledOf = [](std::initializer_list<int> numbers) {
        CalledSet called;
        for (int n : numbers) called.set(n);
        return called;
    };
    EXPECT_FALSE(completes(Pattern::EarlyFive, t, calledOf({1, 12, 23, 34, 3})));
    EXPECT_TRUE(completes(Pattern::EarlyFive, t, calledOf({1, 16, 61, 90, 79})));
    EXPECT_TRUE(completes(Pattern::TopLine, t, calledOf({1, 12, 23, 34, 45})));
    EXPECT_FALSE(completes(Pattern::TopLine, t, calledOf({1, 12, 23, 34, 5})));
    EXPECT_TRUE(completes(Pattern::MiddleLine, t, calledOf({5, 16, 57, 68, 79})));
    EXPECT_TRUE(completes(Pattern::BottomLine, t, calledOf({9, 20, 61, 72, 90})));
    EXPECT_TRUE(completes(Pattern::FourCorners, t, calledOf({1, 45, 9, 90})));
    EXPECT_FALSE(completes(Pattern::FourCorners, t, calledOf({1, 45, 9, 72})));
    EXPECT_FALSE(
        completes(Pattern::FullHouse, t, calledOf({1, 12, 23, 34, 45, 5, 16, 57, 68, 79})));
}

TEST(Winners, TiesOnOneCallWinTogetherAndShareWhenPlacesRunOut) {
    WinnerJudge judge(allRules(), {{1, kTicketA}, {2, kTicketB}});
    expectClaims(play(judge, {1, 12, 23, 34, 2, 13, 24, 35}), {});
    // 45 completes five numbers and the top line of both tickets at once: early five has
    // room for both (full prize each), top line one place (its prize halved between them).
    expectClaims(play(judge, {45}), {{Pattern::EarlyFive, 1, 300},
                                     {Pattern::EarlyFive, 2, 300},
                                     {Pattern::TopLine, 1, 500},
                                     {Pattern::TopLine, 2, 500}});
    // The corners of A need 9 and 90; 90 also finishes B's corners on the same call.
    expectClaims(play(judge, {9, 7}), {});
    expectClaims(play(judge, {90}),
                 {{Pattern::FourCorners, 1, 400}, {Pattern::FourCorners, 2, 400}});
    // Bottom line admits two: A first, then B on a later call, then nobody more.
    expectClaims(play(judge, {20, 61, 72}), {{Pattern::BottomLine, 1, 1000}});
    expectClaims(play(judge, {21, 62, 73}), {{Pattern::BottomLine, 2, 1000}});
    EXPECT_FALSE(judge.fullHouseClosed());
    expectClaims(play(judge, {5, 16, 57, 68}), {});
    expectClaims(play(judge, {79}),
                 {{Pattern::MiddleLine, 1, 1000}, {Pattern::FullHouse, 1, 5000}});
    EXPECT_TRUE(judge.fullHouseClosed());
    // B's middle line comes too late for the single place.
    expectClaims(play(judge, {6, 17, 58, 69, 80}), {});
}

TEST(Winners, ThreeTicketsForTwoPlacesShareTwoPrizes) {
    const TicketGrid c = gridOf({{{3, 14, 25, 36, 45}, {4, 18, 59, 67, 81}, {8, 22, 63, 74, 89}}});
    WinnerJudge judge({{Pattern::TopLine, 2, 900}}, {{1, kTicketA}, {2, kTicketB}, {3, c}});
    play(judge, {1, 12, 23, 34, 2, 13, 24, 35, 3, 14, 25, 36});
    expectClaims(
        play(judge, {45}),
        {{Pattern::TopLine, 1, 600}, {Pattern::TopLine, 2, 600}, {Pattern::TopLine, 3, 600}});
}

TEST(Winners, RestoredJudgeKeepsEarlierWinsAndCalls) {
    // Where a game stood after 1, 12, 23, 34, 45: A has won early five and the top line.
    std::vector<PrizeRule> rules = allRules();
    rules[0].won = 1;  // early five, as the database would hold it
    rules[1].won = 1;  // top line
    WinnerJudge restored(rules, {{1, kTicketA}, {2, kTicketB}});
    const std::vector<int> called = {1, 12, 23, 34, 45};
    const std::vector<std::pair<int, int64_t>> wins = {{0, 1}, {1, 1}};
    restored.restore(called, wins);
    // A's sixth number wins nothing twice; B's fifth (45 counted from before) wins.
    expectClaims(play(restored, {5}), {});
    expectClaims(play(restored, {2, 13, 24}), {});
    expectClaims(play(restored, {35}), {{Pattern::EarlyFive, 2, 300}});
}

}  // namespace
}  // namespace arcade::services::test
