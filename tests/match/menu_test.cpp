// Entering a game: login, coin checks, the reward alert, the over chooser.
#include "tests/match/fixture.h"

#include "engine/storage/storage.h"
#include "shell/launch/launch.h"

namespace matchtest {
namespace {

using match::Cricket;

TEST_F(MatchTest, FirstEntryLogsInOnceAndShowsTheButtonsAfterTheLogin) {
    Client& client = addClient("sim-1", 700);
    enterMenu<Cricket>(client);
    std::vector<std::string> calls = client.hostCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "orbo_showLoginUi"), 1);
    EXPECT_EQ(client.coins(), 700);
    EXPECT_TRUE(runUntil([&] {
        calls = client.hostCalls();
        return std::count(calls.begin(), calls.end(), "orbo_Backenable") == 1;
    }));
}

}  // namespace
}  // namespace matchtest
