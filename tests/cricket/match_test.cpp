// Whole Zandor matches through arcade-sim's runner: menus, a real relay, the real match and
// challenge scenes, and scripted batters swiping through the input.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/cricket/match_checks.h"
#include "tests/cricket/sim_plugin.h"

namespace crickettest {
namespace {

// A failed run is recorded as a test failure but still returns an empty report, so callers must
// check the client count before indexing into it.
sim::Report play(sim::Mode mode, int players, std::uint64_t seed, std::vector<int> overs = {2}) {
    // Challenge runs pass no overs, so the default of 2 never reaches them.
    if (mode == sim::Mode::Challenge) overs.clear();
    engine::Result<sim::Report> report = playMatch(mode, players, seed, std::move(overs));
    EXPECT_TRUE(report) << (report ? "" : report.error());
    return report ? report.value() : sim::Report{};
}

int runs(const std::vector<int>& codes) {
    // Codes up to 6 count as their own runs and anything above adds nothing: 4, 7, 6 gives 10.
    return std::accumulate(codes.begin(), codes.end(), 0,
                           [](int sum, int code) { return code <= 6 ? sum + code : sum; });
}

TEST(Matches, BotMatchOfTwoOversIsTwelveBallsAndPaysByTheScores) {
    expectBotMatchPaysByTheScores(play(sim::Mode::Bot, 1, 5), 12, runs);
}

TEST(Matches, TwoPlayersSeeEachOthersScoresInPublicAndPrivateRooms) {
    for (sim::Mode mode : {sim::Mode::Public, sim::Mode::Private}) {
        // One over each, so 6 balls per player.
        expectBothSeeTheSameScores(play(mode, 2, 11, {1}), 6, runs);
    }
}

TEST(Matches, ChallengeLevelEndsOnItsResultScreenWithoutStake) {
    const sim::Report report = play(sim::Mode::Challenge, 1, 2);
    // Stops here on the empty report of a failed run, before clients[0] is read.
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    // Either outcome passes, as long as one was reported.
    EXPECT_FALSE(me.result.empty());
    EXPECT_FALSE(me.ballResults.empty());
    EXPECT_EQ(me.coinsEnd, me.coinsStart);
}

}  // namespace
}  // namespace crickettest
