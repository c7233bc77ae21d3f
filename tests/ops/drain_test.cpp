// SIGTERM as an operator sends it: a relay with no match in play drains at once and exits by
// itself; the config file sets what flags set, and a flag given on the command line wins.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/program.h"

namespace {

TEST(Drain, AnIdleRelayDrainsAtOnceOnSigterm) {
    const std::string log = ::testing::TempDir() + "ops-drain-" + std::to_string(getpid());
    testsupport::Program relay({ARCADE_RELAY_PROGRAM, "--port", "0", "--threads", "1"}, log,
                               "listening on");
    ASSERT_TRUE(relay.ready());
    EXPECT_TRUE(relay.stop());
    EXPECT_EQ(relay.logged("drained: no room left"), 1);
    EXPECT_EQ(relay.logged("level=info"), relay.logged("time="));
}

TEST(Config, FileSettingsApplyAndTheCommandLineWins) {
    const std::string base = ::testing::TempDir() + "ops-config-" + std::to_string(getpid());
    std::ofstream(base + ".conf") << "# relay\nthreads = 3\nbind = 127.0.0.1  # loopback\n"
                                  << "port = 1\n";
    testsupport::Program relay({ARCADE_RELAY_PROGRAM, "--config", base + ".conf", "--port", "0"},
                               base + ".log", "listening on");
    ASSERT_TRUE(relay.ready());
    EXPECT_NE(relay.readyLine().find("with 3 threads"), std::string::npos) << relay.readyLine();
    EXPECT_NE(relay.portInReadyLine(), 1);
    EXPECT_TRUE(relay.stop());

    std::ofstream(base + ".bad") << "threads 3\n";
    const auto refused = testsupport::runToEnd(
        {ARCADE_RELAY_PROGRAM, "--config", base + ".bad", "--port", "0"}, STDERR_FILENO);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find(".bad:1: expected `name = value`"), std::string::npos)
        << refused.output;
}

}  // namespace
