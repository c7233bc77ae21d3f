// Whole matches between hosts of their own, over the named link profiles: the relay (or a
// three-node cluster with Redis on a host of its own) and two players on the real clock.
// Every profile must end every match agreed (both saw every ball of the other, in order, once,
// and both results) or, past the rejoin window, decided by the relay-loss rules; never stuck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/network/link_match.h"
#include "tests/support/program.h"

namespace testnet {
namespace {

using testsupport::Program;

enum class Mode { Private, Public };

struct Row {
    std::string profile;
    Mode mode;
};

std::string nameOf(const Row& row);

void PrintTo(const Row& row, std::ostream* out) {
    *out << nameOf(row);
}

std::string nameOf(const Row& row) {
    std::string name = row.profile + (row.mode == Mode::Private ? "_private" : "_public");
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The servers of one row, each on its host: one relay for a private match, three cluster
// nodes over Redis for a public one (and for the Redis cut, whatever the mode).
class Servers {
public:
    Servers(const TestNet& net, bool cluster, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        if (!cluster) {
            start(net, "relay", {}, folder);
            return;
        }
        redis_ = std::make_unique<Program>(
            net.on("redis", {"redis-server", "--port", "6379", "--bind", net.address("redis"),
                             "--protected-mode", "no", "--dir", folder.string(), "--save", "",
                             "--appendonly", "no", "--logfile", ""}),
            folder / "redis.log", "Ready to accept connections");
        for (const char* node : {"n1", "n2", "n3"}) {
            start(net, node,
                  {"--cluster", "redis://" + net.address("redis") + ":6379", "--node-id", node,
                   "--advertise", net.address(node) + ":7000"},
                  folder);
        }
    }
    bool ready() const {
        return (!redis_ || redis_->ready()) &&
               std::all_of(nodes_.begin(), nodes_.end(), [](auto& n) { return n->ready(); });
    }

private:
    void start(const TestNet& net, const std::string& host, std::vector<std::string> flags,
               const std::filesystem::path& folder) {
        std::vector<std::string> argv{
            ARCADE_RELAY_PROGRAM, "--bind", net.address(host), "--port", "7000", "--threads", "1"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        nodes_.push_back(std::make_unique<Program>(net.on(host, argv), folder / (host + ".log"),
                                                   "arcade-relay listening"));
    }

    std::unique_ptr<Program> redis_;
    std::vector<std::unique_ptr<Program>> nodes_;
};

class Links : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        if (ARCADE_NETWORK_LONG && !std::getenv("ARCADE_LONG_NETWORK")) {
            GTEST_SKIP() << "a long link profile: make network-test runs it";
        }
        if (const std::string why = TestNet::unavailable(); !why.empty()) GTEST_SKIP() << why;
    }
};

const char* causeText(const std::optional<relay::DisconnectCause>& cause) {
    return cause ? relay::toString(*cause) : "-";
}

// One line of the report's table: profile, mode, agreed, stuck, time from the last ball to
// the result, rejoins, how each side ended.
void report(const Row& row, const MatchRecord& m) {
    std::printf(
        "network row | %s | %s | agreed %d | stuck %d | %.2f s | rejoins %d | master: %s%s; "
        "guest: %s%s |\n",
        row.profile.c_str(), row.mode == Mode::Private ? "private" : "public", m.agreed() ? 1 : 0,
        m.stuck() ? 1 : 0, m.timeToResult(), m.master.rejoins + m.guest.rejoins,
        causeText(m.master.disconnected), m.master.otherLeft ? ", saw the other leave" : "",
        causeText(m.guest.disconnected), m.guest.otherLeft ? ", saw the other leave" : "");
    std::fflush(stdout);
}

TEST_P(Links, MatchEndsAgreedOrDecided) {
    const Row row = GetParam();
    const bool cluster = row.mode == Mode::Public || row.profile == "redis-cut";
    std::vector<std::string> hosts{"c1", "c2"};
    for (const char* host : cluster ? std::vector<const char*>{"redis", "n1", "n2", "n3"}
                                    : std::vector<const char*>{"relay"}) {
        hosts.emplace_back(host);
    }
    TestNet net(row.profile, hosts);
    ASSERT_TRUE(net.up()) << "the test hosts could not be made";
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("arcade-net-" + std::to_string(::getpid()) + "-" + nameOf(row));
    Servers servers(net, cluster, folder);
    ASSERT_TRUE(servers.ready()) << "the servers did not start; logs in " << folder;

    MatchPlan plan;
    plan.relayHost = net.address(cluster ? "n1" : "relay");
    plan.relayPort = 7000;
    if (row.mode == Mode::Private) {
        plan.room = "417";
    } else {
        plan.filter = {{"bet", "100"}, {"over", "2"}};
    }
    plan.fault = [&net] { net.fault(); };
    // The guest looks for its match through another node than the master's.
    MatchPlan guestPlan = plan;
    if (cluster) guestPlan.relayHost = net.address("n2");
    const MatchRecord match = playMatch(net, plan, guestPlan);
    report(row, match);

    EXPECT_FALSE(match.stuck()) << "master saw "
                                << ::testing::PrintToString(match.master.othersBalls)
                                << "\nguest saw "
                                << ::testing::PrintToString(match.guest.othersBalls)
                                << "\nmaster notes: "
                                << ::testing::PrintToString(match.master.notes)
                                << "\nguest notes: " << ::testing::PrintToString(match.guest.notes);
    const bool pastRejoinWindow = row.profile == "cut15";
    if (pastRejoinWindow && !match.agreed()) {
        // The relay-loss rules: the cut player is told it lost the relay or its seat, the other
        // sees it leave.
        EXPECT_TRUE(match.guest.disconnected.has_value());
        EXPECT_TRUE(match.master.otherLeft);
    } else {
        EXPECT_TRUE(match.agreed()) << "master saw " << match.master.othersBalls.size()
                                    << " balls, guest saw " << match.guest.othersBalls.size();
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

std::vector<Row> rows(const std::vector<std::string>& profiles) {
    std::vector<Row> all;
    for (const std::string& profile : profiles) {
        for (Mode mode : {Mode::Private, Mode::Public}) all.push_back({profile, mode});
    }
    return all;
}

// The short profiles run with the suite; the long ones (3G's round trips, the cuts past
// the rejoin window and of Redis) under make network-test.
const std::vector<std::string> kProfiles =
    ARCADE_NETWORK_LONG ? std::vector<std::string>{"3g", "4g-3g", "cut15", "redis-cut"}
                        : std::vector<std::string>{"wifi", "4g", "cut5", "drop20"};

INSTANTIATE_TEST_SUITE_P(Profiles, Links, ::testing::ValuesIn(rows(kProfiles)),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace testnet
