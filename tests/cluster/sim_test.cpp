// A whole public match through arcade-sim whose two clients reach different nodes of a cluster.
#include <nlohmann/json.hpp>

#include "tests/cluster/cluster_fixture.h"

namespace cluster::testing {
namespace {

TEST_F(ClusterTest, APublicMatchWhoseClientsReachTwoNodesIsPlayedToTheEndByBoth) {
    // With two players and two comma-separated relay addresses on different ports, the match
    // exercises two entry points into the cluster rather than one.
    const std::string relays =
        "127.0.0.1:" + std::to_string(ports_[0]) + ",127.0.0.1:" + std::to_string(ports_[2]);
    const std::string output = runToEnd({ARCADE_SIM_PROGRAM, "match", "--game", "cricket", "--mode",
                                         "public", "--players", "2", "--relay", relays, "--json"},
                                        STDOUT_FILENO)
                                   .output;
    // A readable summary comes first, the report last, on one line.
    const size_t lastLine = output.rfind("{\"clients\"");
    // With exceptions off, text that is not valid JSON gives a discarded value instead of
    // throwing, so the assertion below can print the whole output.
    const auto report = nlohmann::json::parse(
        lastLine == std::string::npos ? "" : output.substr(lastLine), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << output;
    EXPECT_TRUE(report["ended"].get<bool>());
    const auto& clients = report["clients"];
    // This has to stop the test on failure, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(clients.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& opponent = clients[i]["opponent"];
        ASSERT_TRUE(opponent.is_object()) << output;
        EXPECT_FALSE(opponent["bot"].get<bool>()) << "the two met";
        // 1 - i picks the other client, so the pairing must hold in both directions.
        EXPECT_EQ(opponent["id"], clients[1 - i]["login_id"]);
        EXPECT_FALSE(clients[i]["result"].is_null());
    }
    // Whoever wins, coins may only move between the two players, so the sums must agree.
    EXPECT_EQ(clients[0]["coins_end"].get<int>() + clients[1]["coins_end"].get<int>(),
              clients[0]["coins_start"].get<int>() + clients[1]["coins_start"].get<int>());
}

}  // namespace
}  // namespace cluster::testing
