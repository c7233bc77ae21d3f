// Whole matches through the menus, the relay and the stand-in controller.
#include "tests/match/fixture.h"

#include "shell/launch/launch.h"

namespace matchtest {
namespace {

using match::Cricket;

using Matches = MatchTest;

TEST_F(Matches, PublicMatchAgainstABotTakesAndPaysThroughTheHost) {
    Client& client = addClient("sim-1", 1000);
    enterMenu<Cricket>(client);
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    ASSERT_TRUE(press(client, screenOf<match::cricket_globalUI>(client), "play"));
    ASSERT_TRUE(runUntil([&] {
        engine::App::Scope scope(client.app());
        auto* results = match::cricket_winUI::Inst.get();
        return results && results->isResultDeclared;
    }));
    const int start = 1000, stake = 10;
    // This pins both the place and the text of the call: the sixth host call takes the stake of 10
    // and reports the balance left, 1000 - 10 = 990. One more host call before it would shift the
    // index.
    EXPECT_EQ(client.hostCalls()[5], "orbo_deductCoin 10 990");
    int payout = 0;
    for (const auto& call : client.hostCalls()) {
        // The prefix with its space is 16 characters long, so substr(16) starts at the amount, and
        // stoi stops at the first character after its digits.
        if (call.rfind("orbo_creditCoin ", 0) == 0) payout += std::stoi(call.substr(16));
    }
    // The result is not fixed, so the closing balance may be 990, 1000 or 1010.
    EXPECT_TRUE(payout == 0 || payout == stake || payout == 2 * stake) << payout;
    EXPECT_EQ(client.coins(), start - stake + payout);
    EXPECT_EQ(client.host().wallet(), client.coins());
    EXPECT_EQ(client.host().balanceMismatches(), 0);
}

}  // namespace
}  // namespace matchtest
