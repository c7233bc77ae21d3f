// What every whole match of the two swipe cricket games shows, whatever the game's result codes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/runner/sim.h"

namespace crickettest {

// A game's run total of its per-ball codes (the wicket code adds nothing).
using RunsOf = std::function<int(const std::vector<int>&)>;

// A bot match of `balls`: the row shows the runs, the stake of 10 goes and twice it comes back
// to a winner (the stake on a draw), and the dev host's wallet agrees.
inline void expectBotMatchPaysByTheScores(const sim::Report& report, std::size_t balls,
                                          const RunsOf& runs) {
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    ASSERT_EQ(me.ballResults.size(), balls);
    EXPECT_EQ(me.scores.at(me.loginId), runs(me.ballResults));
    ASSERT_TRUE(me.opponent && me.opponent->bot);
    const int paid = me.result == "win" ? 20 : me.result == "draw" ? 10 : 0;
    EXPECT_EQ(me.coinsEnd, me.coinsStart - 10 + paid);
    EXPECT_EQ(me.hostBalanceMismatches, 0);
}

// Two players of `balls` each see both their own and the other's runs, and the coins only moved
// between them.
inline void expectBothSeeTheSameScores(const sim::Report& report, std::size_t balls,
                                       const RunsOf& runs) {
    ASSERT_EQ(report.clients.size(), 2u);
    const sim::ClientReport& a = report.clients[0];
    const sim::ClientReport& b = report.clients[1];
    ASSERT_EQ(a.ballResults.size(), balls);
    ASSERT_EQ(b.ballResults.size(), balls);
    for (const sim::ClientReport* seen : {&a, &b}) {
        EXPECT_EQ(seen->scores.at(a.loginId), runs(a.ballResults));
        EXPECT_EQ(seen->scores.at(b.loginId), runs(b.ballResults));
        EXPECT_EQ(seen->hostBalanceMismatches, 0);
    }
    EXPECT_EQ(a.coinsEnd + b.coinsEnd, a.coinsStart + b.coinsStart);
}

}  // namespace crickettest
