// Whole matches of the two swipe cricket games (Zandor and Pogwick) through arcade-sim's runner:
// menus, a real relay, the real match and challenge scenes, and scripted batters swiping
// through the input. One test over both games: they share the framework and differ in data.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <ostream>
#include <vector>

#include "tests/support/cricket/sim_plugin.h"

namespace crickettest {
namespace {

struct BattingGame {
    const char* key;
    // The run total of the game's per-ball codes (the wicket code adds nothing).
    std::function<int(const std::vector<int>&)> runs;
    std::vector<std::uint64_t> botSeeds;
    int twoPlayerOvers;
};

void PrintTo(const BattingGame& game, std::ostream* out) {
    *out << game.key;
}

const BattingGame kGames[] = {
    {"cricket",
     [](const std::vector<int>& codes) {
         return std::accumulate(codes.begin(), codes.end(), 0,
                                [](int sum, int code) { return code <= 6 ? sum + code : sum; });
     },
     {5},
     1},
    {"pogwick",
     [](const std::vector<int>& codes) {
         return std::accumulate(codes.begin(), codes.end(), 0,
                                [](int sum, int code) { return code >= 0 ? sum + code : sum; });
     },
     {1, 2, 3},
     2},
};

class Matches : public testing::TestWithParam<BattingGame> {
protected:
    sim::Report play(sim::Mode mode, int players, std::uint64_t seed, std::vector<int> overs) {
        engine::Result<sim::Report> report =
            playMatch(mode, players, seed, std::move(overs), GetParam().key);
        EXPECT_TRUE(report) << (report ? "" : report.error());
        return report ? report.value() : sim::Report{};
    }
    int runs(const std::vector<int>& codes) const { return GetParam().runs(codes); }
    const match::GameProfile& profile() const { return *match::findProfile(GetParam().key); }
};

// A bot match of two overs is twelve balls, each one the game's rules allow; the row shows the
// runs, the stake of 10 goes and twice it comes back to a winner (the stake on a draw), and the
// dev host's wallet agrees.
TEST_P(Matches, BotMatchesOfTwoOversAreTwelveBallsAndPayByTheScores) {
    for (std::uint64_t seed : GetParam().botSeeds) {
        const sim::Report report = play(sim::Mode::Bot, 1, seed, {2});
        ASSERT_EQ(report.clients.size(), 1u);
        const sim::ClientReport& me = report.clients[0];
        ASSERT_EQ(me.ballResults.size(), 12u);
        for (int code : me.ballResults) EXPECT_TRUE(profile().rules.allowsBallResult(code)) << code;
        EXPECT_EQ(me.scores.at(me.loginId), runs(me.ballResults));
        ASSERT_TRUE(me.opponent && me.opponent->bot);
        const int paid = me.result == "win" ? 20 : me.result == "draw" ? 10 : 0;
        EXPECT_EQ(me.coinsEnd, me.coinsStart - 10 + paid);
        EXPECT_EQ(me.hostBalanceMismatches, 0);
        EXPECT_EQ(me.hostWallet, me.coinsEnd);
    }
}

// Both players see their own and the other's runs, and the coins only moved between them.
TEST_P(Matches, TwoPlayersSeeTheSameScoresInPublicAndPrivateRooms) {
    const int overs = GetParam().twoPlayerOvers;
    for (sim::Mode mode : {sim::Mode::Public, sim::Mode::Private}) {
        const sim::Report report = play(mode, 2, 11, {overs});
        ASSERT_EQ(report.clients.size(), 2u);
        const sim::ClientReport& a = report.clients[0];
        const sim::ClientReport& b = report.clients[1];
        ASSERT_EQ(a.ballResults.size(), 6u * overs);
        ASSERT_EQ(b.ballResults.size(), 6u * overs);
        for (const sim::ClientReport* seen : {&a, &b}) {
            EXPECT_EQ(seen->scores.at(a.loginId), runs(a.ballResults));
            EXPECT_EQ(seen->scores.at(b.loginId), runs(b.ballResults));
            EXPECT_EQ(seen->hostBalanceMismatches, 0);
        }
        EXPECT_EQ(a.coinsEnd + b.coinsEnd, a.coinsStart + b.coinsStart);
    }
}

TEST_P(Matches, ChallengeLevelEndsOnItsResultScreenWithoutStake) {
    const sim::Report report = play(sim::Mode::Challenge, 1, 2, {});
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    EXPECT_FALSE(me.result.empty());
    EXPECT_FALSE(me.ballResults.empty());
    EXPECT_EQ(me.coinsEnd, me.coinsStart);
}

// The same seed plays the same two-player match again, to the frame: the runner waits for what
// the relay fans out rather than for time.
TEST_P(Matches, TwoPlayerMatchReplaysFromItsSeed) {
    const sim::Report first = play(sim::Mode::Public, 2, 17, {});
    const sim::Report again = play(sim::Mode::Public, 2, 17, {});
    EXPECT_EQ(sim::toJson(first), sim::toJson(again));
}

INSTANTIATE_TEST_SUITE_P(BothGames, Matches, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<BattingGame>& info) {
                             return std::string(info.param.key);
                         });

}  // namespace
}  // namespace crickettest
