// Whole matches through the real programs: arcade-relay and arcade-services run as processes
// of their own on free ports, and the runner's two clients play through them.
#include <gtest/gtest.h>

#include <functional>

#include "match/profile/profile.h"
#include "sim/runner/sim.h"
#include "sim/zandor/zandor_plugin.h"
#include "tests/support/servers/process.h"

namespace e2e {
namespace {

class EndToEnd : public ::testing::Test {
protected:
    std::string temp(const std::string& name) const {
        return ::testing::TempDir() + "arcade-e2e-" + std::to_string(::getpid()) + "-" + name;
    }
    RelayProgram relay{temp("relay.log")};
    ServicesProgram services{temp("services"), temp("services.log")};

    engine::Result<sim::Report> play(sim::Mode mode, std::optional<int> stake = {},
                                     std::function<void()> interrupt = {}) {
        sim::MatchOptions options;
        options.interruptAfterSeconds = 20;
        options.interrupt = std::move(interrupt);
        options.game = match::findProfile("cricket");
        options.mode = mode;
        options.players = 2;
        options.stake = stake;
        options.seed = 7;
        options.relayPort = relay.port();
        options.services = services.url();
        sim::Runner runner;
        runner.addGame("cricket", sim::zandorPlugin());
        return runner.run(options);
    }
};

// Both clients met each other, one result each side agrees on, and every coin is accounted
// for: what one won the other lost, and each host's wallet shows what the module shows.
void expectOneMatchBetweenTheTwo(const sim::Report& report, int stake) {
    ASSERT_EQ(report.clients.size(), 2u);
    const sim::ClientReport& a = report.clients[0];
    const sim::ClientReport& b = report.clients[1];
    ASSERT_TRUE(a.opponent && b.opponent);
    EXPECT_EQ(a.opponent->id, b.loginId);
    EXPECT_EQ(b.opponent->id, a.loginId);
    EXPECT_FALSE(a.opponent->bot);
    const std::map<std::string, std::string> mirror{
        {"win", "lost"}, {"lost", "win"}, {"draw", "draw"}};
    ASSERT_TRUE(mirror.count(a.result)) << a.result;
    EXPECT_EQ(b.result, mirror.at(a.result));
    for (const sim::ClientReport& client : report.clients) {
        SCOPED_TRACE(client.loginId);
        const int change = client.result == "win" ? stake : client.result == "lost" ? -stake : 0;
        EXPECT_EQ(client.coinsEnd, client.coinsStart + change);
        EXPECT_EQ(client.hostWallet, client.coinsEnd);
        EXPECT_EQ(client.hostBalanceMismatches, 0);
    }
}

TEST_F(EndToEnd, APublicMatchOfTwoClientsThroughTheRelayProgram) {
    ASSERT_NE(relay.port(), 0) << "arcade-relay did not start";
    ASSERT_FALSE(services.url().empty()) << "arcade-services did not start";
    engine::Result<sim::Report> report = play(sim::Mode::Public);
    ASSERT_TRUE(report) << report.error();
    expectOneMatchBetweenTheTwo(report.value(), 10);
}

TEST_F(EndToEnd, APrivateMatchByItsCodeThroughTheRelayProgram) {
    ASSERT_NE(relay.port(), 0) << "arcade-relay did not start";
    ASSERT_FALSE(services.url().empty()) << "arcade-services did not start";
    engine::Result<sim::Report> report = play(sim::Mode::Private, 50);
    ASSERT_TRUE(report) << report.error();
    expectOneMatchBetweenTheTwo(report.value(), 50);
    EXPECT_TRUE(report.value().clients[0].room.has_value());
    EXPECT_EQ(report.value().clients[0].room, report.value().clients[1].room);
}

// No result was declared, each side has its own stake back and was told so, in the menu.
void expectVoidForBothBackInTheMenu(const sim::Report& report) {
    EXPECT_TRUE(report.ended) << "both clients are back in the menu";
    for (const sim::ClientReport& client : report.clients) {
        SCOPED_TRACE(client.loginId);
        EXPECT_TRUE(client.result.empty()) << "no result was declared";
        EXPECT_EQ(client.coinsEnd, client.coinsStart);
        EXPECT_EQ(client.hostWallet, client.coinsEnd);
        EXPECT_EQ(client.hostBalanceMismatches, 0);
        ASSERT_FALSE(client.toasts.empty());
        EXPECT_EQ(client.toasts.back(),
                  "Connection lost! The match is void and your stake is back.");
        EXPECT_EQ(client.scenes.back(), "swipecricketMenu");
    }
}

// kill -9 in the middle of the match and a new relay on the same port at once: the relay lost
// the room with both seats, so the match is void and each side gets its own stake back.
TEST_F(EndToEnd, ARelayRestartedMidMatchVoidsItAndEachStakeComesBack) {
    ASSERT_NE(relay.port(), 0) << "arcade-relay did not start";
    bool restarted = false;
    engine::Result<sim::Report> report = play(sim::Mode::Public, {}, [&] {
        relay.kill();
        restarted = relay.restart();
    });
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(report) << report.error();
    expectVoidForBothBackInTheMenu(report.value());
}

// kill -9 and no relay again: both devices are online, so each sees that the relay itself went
// away with the room; the match is void for both, not lost by both.
TEST_F(EndToEnd, ARelayThatNeverComesBackVoidsTheMatchForBothWithAMessage) {
    ASSERT_NE(relay.port(), 0) << "arcade-relay did not start";
    engine::Result<sim::Report> report = play(sim::Mode::Public, {}, [&] { relay.kill(); });
    ASSERT_TRUE(report) << report.error();
    expectVoidForBothBackInTheMenu(report.value());
}

}  // namespace
}  // namespace e2e
