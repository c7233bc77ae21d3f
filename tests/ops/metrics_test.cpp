// Each server's /metrics as Prometheus reads it: clean for promtool's linter, and scraped by a
// real prometheus process on loopback with a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/ops/scrape.h"
#include "tests/support/ports.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Program;

// `command -v` is a shell builtin, hence the shell. The tool's name is pasted in unquoted, so it
// must be a plain word.
bool installed(const std::string& tool) {
    return testsupport::runToEnd({"/bin/sh", "-c", "command -v " + tool}).status == 0;
}

struct Servers {
    explicit Servers(const fs::path& folder)
        : relayMetrics(testsupport::unusedLoopbackPort()),
          servicesMetrics(testsupport::unusedLoopbackPort()),
          relay({ARCADE_RELAY_PROGRAM, "--port", "0", "--threads", "2", "--metrics",
                 "127.0.0.1:" + std::to_string(relayMetrics)},
                folder / "relay.log", "listening on"),
          services(
              {ARCADE_SERVICES_PROGRAM, "--port", std::to_string(testsupport::unusedLoopbackPort()),
               "--data", (folder / "data").string(), "--voice-script", "/bin/false", "--metrics",
               "127.0.0.1:" + std::to_string(servicesMetrics)},
              folder / "services.log", "listening on") {}

    // The ports stand before the programs because members are initialised in declaration order and
    // both command lines read them.
    int relayMetrics, servicesMetrics;
    Program relay, services;
};

class Metrics : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of parallel runs and of the two
        // tests apart.
        folder = fs::temp_directory_path() /
                 ("arcade-ops-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    // The Servers are locals of the test body, so they are destroyed before the folder with their
    // logs and data is removed.
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(Metrics, EachServerServesTextThatPromtoolFindsClean) {
    if (!installed("promtool")) GTEST_SKIP() << "promtool (Debian package prometheus) missing";
    Servers servers(folder);
    ASSERT_TRUE(servers.relay.ready());
    ASSERT_TRUE(servers.services.ready());
    for (const auto& [port, name] :
         {std::pair{servers.relayMetrics, "arcade_relay_rooms"},
          std::pair{servers.servicesMetrics, "arcade_services_http_requests_total"}}) {
        const std::string text = ops_test::httpGet(port, "/metrics");
        // httpGet gives an empty string on failure, so the name is looked for first; an empty file
        // must not reach promtool as a good answer.
        ASSERT_NE(text.find(name), std::string::npos) << text;
        const fs::path file = folder / "scraped.txt";
        std::ofstream(file) << text;
        // promtool reads the metrics from standard input, and its messages are folded into the
        // output. Both status and output are checked, so a remark fails the test even when the
        // status is 0.
        const auto checked = testsupport::runToEnd(
            {"/bin/sh", "-c", "promtool check metrics < " + file.string() + " 2>&1"});
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_EQ(checked.output, "") << name;
    }
    // Empty here means that the reply was not a 200 with a body: the metrics are not served under
    // every path.
    EXPECT_EQ(ops_test::httpGet(servers.relayMetrics, "/other"), "");
}

// Prometheus itself scrapes both servers; its own API says both targets are up.
TEST_F(Metrics, ARealPrometheusScrapesBothServers) {
    if (!installed("prometheus")) GTEST_SKIP() << "prometheus (Debian package) missing";
    Servers servers(folder);
    ASSERT_TRUE(servers.relay.ready());
    ASSERT_TRUE(servers.services.ready());
    const int web = testsupport::unusedLoopbackPort();
    std::ofstream(folder / "prometheus.yml")
        << "global:\n  scrape_interval: 1s\nscrape_configs:\n  - job_name: arcade\n"
        << "    static_configs:\n      - targets: ['127.0.0.1:" << servers.relayMetrics
        << "', '127.0.0.1:" << servers.servicesMetrics << "']\n";
    // With exec, prometheus takes the shell's place, so the process that Program started is
    // prometheus itself. Its log goes to stderr, which is joined to stdout so that the ready line
    // can be found.
    Program prometheus({"/bin/sh", "-c",
                        "exec prometheus --config.file=" + (folder / "prometheus.yml").string() +
                            " --storage.tsdb.path=" + (folder / "tsdb").string() +
                            " --web.listen-address=127.0.0.1:" + std::to_string(web) + " 2>&1"},
                       folder / "prometheus.log", "Server is ready to receive web requests");
    ASSERT_TRUE(prometheus.ready());
    // The first scrapes land within a scrape interval or two of start; bounded, 30 s at most.
    std::string answer;
    for (int attempt = 0; attempt < 150; ++attempt) {
        // `up` is 1 for a target whose last scrape worked, so the sum is 2 only when both did. The
        // value comes as [time,"2"], which is why the search ends in a bracket.
        answer = ops_test::httpGet(web, "/api/v1/query?query=sum(up)");
        if (answer.find("\"2\"]") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_NE(answer.find("\"2\"]"), std::string::npos) << answer;
    const std::string rooms = ops_test::httpGet(web, "/api/v1/query?query=arcade_relay_rooms");
    // A query without data answers "result":[], so the opening brace shows that at least one
    // series was stored.
    EXPECT_NE(rooms.find("\"result\":[{"), std::string::npos) << rooms;
}

}  // namespace
