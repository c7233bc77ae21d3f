// Whole Pogwick matches through arcade-sim's runner: menus, a real relay, the real match and
// challenge scenes, and scripted batters swiping through the input.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/cricket/sim_plugin.h"

namespace pogwicktest {
namespace {

sim::Report play(sim::Mode mode, int players, std::uint64_t seed, std::vector<int> overs) {
    engine::Result<sim::Report> report =
        crickettest::playMatch(mode, players, seed, std::move(overs), "pogwick");
    EXPECT_TRUE(report) << (report ? "" : report.error());
    return report ? report.value() : sim::Report{};
}

// Every total counts but the wicket.
int runs(const std::vector<int>& codes) {
    return std::accumulate(codes.begin(), codes.end(), 0,
                           [](int sum, int code) { return code >= 0 ? sum + code : sum; });
}

TEST(Matches, BotMatchOfTwoOversIsTwelveBallsAndPaysByTheScores) {
    for (std::uint64_t seed : {1, 2, 3}) {
        const sim::Report report = play(sim::Mode::Bot, 1, seed, {2});
        ASSERT_EQ(report.clients.size(), 1u);
        const sim::ClientReport& me = report.clients[0];
        ASSERT_EQ(me.ballResults.size(), 12u);
        for (int code : me.ballResults) EXPECT_GE(code, -1);
        EXPECT_EQ(me.scores.at(me.loginId), runs(me.ballResults));
        ASSERT_TRUE(me.opponent && me.opponent->bot);
        const int paid = me.result == "win" ? 20 : me.result == "draw" ? 10 : 0;
        EXPECT_EQ(me.coinsEnd, me.coinsStart - 10 + paid);
        EXPECT_EQ(me.hostBalanceMismatches, 0);
        EXPECT_EQ(me.hostWallet, me.coinsEnd);
    }
}

TEST(Matches, TwoPlayersSeeTheSameScoresInPublicAndPrivateRooms) {
    for (sim::Mode mode : {sim::Mode::Public, sim::Mode::Private}) {
        const sim::Report report = play(mode, 2, 11, {2});
        ASSERT_EQ(report.clients.size(), 2u);
        const sim::ClientReport& a = report.clients[0];
        const sim::ClientReport& b = report.clients[1];
        ASSERT_EQ(a.ballResults.size(), 12u);
        ASSERT_EQ(b.ballResults.size(), 12u);
        for (const sim::ClientReport* seen : {&a, &b}) {
            EXPECT_EQ(seen->scores.at(a.loginId), runs(a.ballResults));
            EXPECT_EQ(seen->scores.at(b.loginId), runs(b.ballResults));
            EXPECT_EQ(seen->hostBalanceMismatches, 0);
        }
        EXPECT_EQ(a.coinsEnd + b.coinsEnd, a.coinsStart + b.coinsStart);
    }
}

TEST(Matches, ChallengeLevelEndsOnItsResultScreenWithoutStake) {
    const sim::Report report = play(sim::Mode::Challenge, 1, 2, {});
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    EXPECT_FALSE(me.result.empty());
    EXPECT_FALSE(me.ballResults.empty());
    EXPECT_EQ(me.coinsEnd, me.coinsStart);
}

}  // namespace
}  // namespace pogwicktest
