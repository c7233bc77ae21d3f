// Whole Pogwick matches through arcade-sim's runner: menus, a real relay, the real match and
// challenge scenes, and scripted batters swiping through the input.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/cricket/match_checks.h"
#include "tests/cricket/sim_plugin.h"

namespace pogwicktest {
namespace {

using crickettest::expectBothSeeTheSameScores;
using crickettest::expectBotMatchPaysByTheScores;

// A failed run is reported here and yields an empty report, so a caller must check the client
// count or use at() before reading a client.
sim::Report play(sim::Mode mode, int players, std::uint64_t seed, std::vector<int> overs) {
    engine::Result<sim::Report> report =
        crickettest::playMatch(mode, players, seed, std::move(overs), "pogwick");
    EXPECT_TRUE(report) << (report ? "" : report.error());
    return report ? report.value() : sim::Report{};
}

// Every total counts but the wicket.
int runs(const std::vector<int>& codes) {
    // Skips the -1 of a wicket, so {12, -1, 7} gives 19.
    return std::accumulate(codes.begin(), codes.end(), 0,
                           [](int sum, int code) { return code >= 0 ? sum + code : sum; });
}

// Two overs of six balls make the 12 expected. The lowest code a ball may have is -1, and the
// wallet kept by the host must agree with the client's final coins.
TEST(Matches, BotMatchesOfTwoOversAreTwelveBallsAndPayByTheScores) {
    for (std::uint64_t seed : {1, 2, 3}) {
        const sim::Report report = play(sim::Mode::Bot, 1, seed, {2});
        expectBotMatchPaysByTheScores(report, 12, runs);
        for (int code : report.clients.at(0).ballResults) EXPECT_GE(code, -1);
        EXPECT_EQ(report.clients.at(0).hostWallet, report.clients.at(0).coinsEnd);
    }
}

// Both modes use seed 11 and the same two overs, so the way into the room is what differs.
TEST(Matches, TwoPlayersSeeTheSameScoresInPublicAndPrivateRooms) {
    for (sim::Mode mode : {sim::Mode::Public, sim::Mode::Private}) {
        expectBothSeeTheSameScores(play(mode, 2, 11, {2}), 12, runs);
    }
}

TEST(Matches, ChallengeLevelEndsOnItsResultScreenWithoutStake) {
    const sim::Report report = play(sim::Mode::Challenge, 1, 2, {});
    // Fatal, because clients[0] is read next.
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    EXPECT_FALSE(me.result.empty());
    EXPECT_FALSE(me.ballResults.empty());
    EXPECT_EQ(me.coinsEnd, me.coinsStart);
}

}  // namespace
}  // namespace pogwicktest
