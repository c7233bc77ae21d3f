// Whole Ovrin matches through arcade-sim's runner and its headless clients: menus, a real relay
// on loopback, the real match and practice scenes, and scripted tappers clicking the play area.
#include <gtest/gtest.h>

#include <numeric>

#include "games/superover/superover.h"
#include "relay/server/server.h"
#include "sim/superover/superover_plugin.h"

namespace superovertest {
namespace {

sim::Report play(sim::Mode mode, int players, std::uint64_t seed, std::vector<int> overs = {}) {
    sim::Runner runner;
    runner.addGame("superover", sim::superoverPlugin());
    sim::MatchOptions options;
    options.game = match::findProfile("superover");
    options.mode = mode;
    options.players = players;
    options.seed = seed;
    options.overs = std::move(overs);
    engine::Result<sim::Report> report = runner.run(options);
    EXPECT_TRUE(report) << (report ? "" : report.error());
    return report ? report.value() : sim::Report{};
}

int runs(const std::vector<int>& codes) {
    return std::accumulate(codes.begin(), codes.end(), 0,
                           [](int sum, int code) { return code <= 6 ? sum + code : sum; });
}

int paid(const sim::ClientReport& client, int stake) {
    return client.result == "win" ? 2 * stake : client.result == "draw" ? stake : 0;
}

void expectWalletAgrees(const sim::ClientReport& client) {
    EXPECT_EQ(client.hostWallet, client.coinsEnd) << client.loginId;
    EXPECT_EQ(client.hostBalanceMismatches, 0) << client.loginId;
}

TEST(Matches, ABotMatchIsOneOverAndPaysByTheScores) {
    const sim::Report report = play(sim::Mode::Bot, 1, 3);
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    ASSERT_EQ(me.ballResults.size(), 6u);
    EXPECT_EQ(me.scores.at(me.loginId), runs(me.ballResults));
    ASSERT_TRUE(me.opponent && me.opponent->bot);
    EXPECT_EQ(me.coinsEnd, me.coinsStart - 10 + paid(me, 10));
    expectWalletAgrees(me);
}

TEST(Matches, BothPlayersSeeTheSameScoresInPublicAndPrivateRooms) {
    const struct {
        sim::Mode mode;
        std::vector<int> overs;
        std::size_t balls;
    } cases[] = {{sim::Mode::Public, {}, 6}, {sim::Mode::Private, {2}, 12}};
    for (const auto& c : cases) {
        const sim::Report report = play(c.mode, 2, 11, c.overs);
        ASSERT_EQ(report.clients.size(), 2u);
        const sim::ClientReport& a = report.clients[0];
        const sim::ClientReport& b = report.clients[1];
        ASSERT_EQ(a.ballResults.size(), c.balls);
        ASSERT_EQ(b.ballResults.size(), c.balls);
        for (const sim::ClientReport* seen : {&a, &b}) {
            EXPECT_EQ(seen->scores.at(a.loginId), runs(a.ballResults));
            EXPECT_EQ(seen->scores.at(b.loginId), runs(b.ballResults));
            expectWalletAgrees(*seen);
        }
        EXPECT_EQ(a.coinsEnd + b.coinsEnd, a.coinsStart + b.coinsStart) << "the pot is shared";
        EXPECT_EQ(a.coinsEnd, a.coinsStart - 10 + paid(a, 10));
    }
}

TEST(Matches, APracticeMatchTakesNoStakeAndPaysNothing) {
    const sim::Report report = play(sim::Mode::Practice, 1, 5);
    ASSERT_EQ(report.clients.size(), 1u);
    const sim::ClientReport& me = report.clients[0];
    EXPECT_EQ(me.ballResults.size(), 6u);
    EXPECT_EQ(me.scores.at(me.loginId), runs(me.ballResults));
    EXPECT_EQ(me.coinsEnd, me.coinsStart);
    for (const auto& call : me.hostCalls) {
        EXPECT_NE(call.method, "orbo_deductCoin");
        EXPECT_NE(call.method, "orbo_creditCoin");
    }
    expectWalletAgrees(me);
}

// A practice innings of wickets only: every ball sends 7 and the row shows a red "W".
TEST(Practice, AWicketSendsSevenAndTheRowShowsARedWWithTheTotalUnchanged) {
    relay::ServerOptions serverOptions;
    serverOptions.log = [](const std::string&) {};
    relay::Server relay(serverOptions);
    const relay::Result<std::uint16_t> port = relay.start();
    ASSERT_TRUE(port) << port.error();
    scenes::OvrinField wickets;
    wickets.tiles = {"W"};
    sim::Session session("127.0.0.1", port.value(),
                         [wickets](engine::App& app) { scenes::registerSuperoverScenes(app, wickets); });
    sim::Client& client = session.addClient({});
    ASSERT_TRUE(session.enterMenu<match::Superover>(client));
    ASSERT_TRUE(session.press(client, client.app().find("Stage"), "tutorial"));
    const auto inst = [&]<class T>(const engine::Instance<T>& slot) {
        engine::App::Scope scope(client.app());
        return slot.get();
    };
    ASSERT_TRUE(session.runUntil(
        [&] { return inst(match::superover_tutorialUI::Inst) &&
                     inst(match::superover_tutorialUI::Inst)->isFinishTutorial; },
        30));
    EXPECT_TRUE(inst(match::superover_tutorialUI::Inst)->animatePanel->activeSelf())
        << "the hint shows until the first tap";
    ASSERT_TRUE(session.runUntil(
        [&] {
            const auto* results = inst(match::superover_winUI::Inst);
            return results && results->isResultDeclared;
        },
        120));
    EXPECT_FALSE(inst(match::superover_preloader::Inst)->isShown())
        << "the result is not hidden behind the waiting overlay";
    auto* game = inst(match::superover_MatchController::Inst);
    ASSERT_EQ(game->_gamePlayers.size(), 2u);
    const match::superover_qPlayer& mine = *game->_gamePlayers[0];
    EXPECT_EQ(mine.playerInfo.score, 0);
    for (const auto& cell : mine._6ballScore) {
        EXPECT_EQ(cell->text, "W");
        EXPECT_EQ(cell->color, engine::Color::fromBytes(255, 0, 0)) << "a red W";
    }
    engine::App::Scope scope(client.app());
    EXPECT_EQ(superover::ballCodes(client.app()), std::vector<int>(6, superover::kWicket));
}

}  // namespace
}  // namespace superovertest
