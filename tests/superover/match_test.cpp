// Whole Ovrin matches through arcade-sim's runner and its headless clients: menus, a real relay
// on loopback, the real match and practice scenes, and scripted tappers clicking the play area.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "games/superover/superover.h"
#include "relay/server/server.h"
#include "sim/superover/superover_plugin.h"

namespace superovertest {
namespace {

// EXPECT is used because ASSERT cannot return from a function with a result. After a failed run an
// empty Report comes back, and the callers' check of the client count then stops the test before
// indexing.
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

// Codes up to 6 are runs and anything higher adds nothing: {4, 7, 6} gives 10, with the 7 being a
// wicket.
int runs(const std::vector<int>& codes) {
    return std::accumulate(codes.begin(), codes.end(), 0,
                           [](int sum, int code) { return code <= 6 ? sum + code : sum; });
}

// The amount returned after the stake was taken. With a stake of 10 a win gives 20, a draw 10 and
// a loss 0, so the net change is +10, 0 or -10.
int paid(const sim::ClientReport& client, int stake) {
    return client.result == "win" ? 2 * stake : client.result == "draw" ? stake : 0;
}

// The host keeps its own wallet from the coin calls. Equal end balances could still hide a wrong
// balance on the way, so the mismatch count is checked too.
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
    // No overs given means a single over of 6 balls; {2} asks for two overs, hence 12.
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
        // Each client's view is checked against the balls both of them recorded, so a score lost
        // or changed on its way through the relay shows up on the other side.
        for (const sim::ClientReport* seen : {&a, &b}) {
            EXPECT_EQ(seen->scores.at(a.loginId), runs(a.ballResults));
            EXPECT_EQ(seen->scores.at(b.loginId), runs(b.ballResults));
            expectWalletAgrees(*seen);
        }
        // A win and a loss give -10 + 20 - 10 = 0, and a draw returns both stakes, so the sum of
        // coins never moves.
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
    // Equal balances alone would also pass if a stake were taken and paid back, so the calls
    // themselves are searched.
    for (const auto& call : me.hostCalls) {
        EXPECT_NE(call.method, "orbo_deductCoin");
        EXPECT_NE(call.method, "orbo_creditCoin");
    }
    expectWalletAgrees(me);
}

// Headless clients with Ovrin's real scenes against a relay on loopback, for what the runner's
// report does not show.
class Live {
public:
    // The field is captured by value because the session runs the callback later, when clients are
    // added, and the argument may be gone by then. If the relay fails to start, the port is 0 and
    // the failure is already recorded.
    explicit Live(const scenes::OvrinField& field = {}) : relay_(quiet()) {
        const relay::Result<std::uint16_t> port = relay_.start();
        EXPECT_TRUE(port) << (port ? "" : port.error());
        session_ = std::make_unique<sim::Session>(
            "127.0.0.1", port ? port.value() : 0,
            [field](engine::App& app) { scenes::registerSuperoverScenes(app, field); });
    }
    sim::Session& session() { return *session_; }
    sim::Client& enter() {
        sim::Client& client = session_->addClient({});
        EXPECT_TRUE(session_->enterMenu<match::Superover>(client));
        return client;
    }
    template <class T>
    static T* inst(sim::Client& client, const engine::Instance<T>& slot) {
        // Every client has its own App, so the slot has to be read inside that client's scope. The
        // result is null while the screen does not exist, and callers that wait for a screen check
        // for that.
        engine::App::Scope scope(client.app());
        return slot.get();
    }
    // The result screen may not exist yet, which counts as not declared, so this can be called
    // while play is still going on. It returns false when the seconds run out.
    bool resultDeclared(sim::Client& client, double seconds = 120) {
        return session_->runUntil(
            [&] {
                const auto* results = inst(client, match::superover_winUI::Inst);
                return results && results->isResultDeclared;
            },
            seconds);
    }

private:
    static relay::ServerOptions quiet() {
        relay::ServerOptions options;
        options.log = [](const std::string&) {};
        return options;
    }
    // Declared before the session so that it is destroyed after it: clients disconnect while the
    // relay is still there.
    relay::Server relay_;
    std::unique_ptr<sim::Session> session_;
};

// A practice innings of wickets only: every ball sends 7 and the row shows a red "W".
TEST(Practice, AWicketSendsSevenAndTheRowShowsARedWWithTheTotalUnchanged) {
    scenes::OvrinField wickets;
    // With "W" as the only tile, every ball gives a wicket wherever it lands, so the expected row
    // does not depend on the seed.
    wickets.tiles = {{"W"}};
    Live live(wickets);
    sim::Client& client = live.enter();
    ASSERT_TRUE(live.session().press(client, client.app().find("Stage"), "tutorial"));
    ASSERT_TRUE(live.session().runUntil(
        [&] {
            const auto* tutorial = Live::inst(client, match::superover_tutorialUI::Inst);
            return tutorial && tutorial->isFinishTutorial;
        },
        30));
    EXPECT_TRUE(Live::inst(client, match::superover_tutorialUI::Inst)->animatePanel->activeSelf())
        << "the hint shows over the first ball";
    ASSERT_TRUE(live.resultDeclared(client));
    EXPECT_FALSE(Live::inst(client, match::superover_preloader::Inst)->isShown())
        << "the result is not hidden behind the waiting overlay";
    auto* game = Live::inst(client, match::superover_MatchController::Inst);
    ASSERT_EQ(game->_gamePlayers.size(), 2u);
    const match::superover_qPlayer& mine = *game->_gamePlayers[0];
    // Six wickets of code 7 leave the total at 0; adding the codes as runs would give 42.
    EXPECT_EQ(mine.playerInfo.score, 0);
    for (const auto& cell : mine._6ballScore) {
        EXPECT_EQ(cell->text, "W");
        EXPECT_EQ(cell->color, engine::Color::fromBytes(255, 0, 0)) << "a red W";
    }
    engine::App::Scope scope(client.app());
    EXPECT_EQ(superover::ballCodes(client.app()), std::vector<int>(6, superover::kWicket));
}

TEST(Rematch, AgainstTheBotTheScreenPlaysAFreshInningsForASecondStake) {
    Live live;
    sim::Client& client = live.enter();
    // Attached once and used for both innings, as the rematch stays in the same App.
    superover::attachScriptedTapper(client.app(), {}, 3);
    ASSERT_TRUE(live.session().press(client, client.app().find("Stage"), "playwatch"));
    ASSERT_TRUE(live.resultDeclared(client));
    // Leaves time for the first match's payout to arrive before the coins are noted. The outcome
    // is not fixed here, so the second stake is measured as a difference of 10 from this value.
    live.session().runFor(2);
    const int afterFirst = client.coins();
    auto* results = Live::inst(client, match::superover_winUI::Inst);
    ASSERT_TRUE(live.session().press(client, &results->gameObject(), "rematch"));
    ASSERT_TRUE(live.session().runUntil(
        [&] {
            const auto* game = Live::inst(client, superover::superover_gameUIController::Inst);
            // The first ball of the new innings is the sign that the rematch has really begun;
            // waiting only for the screen could catch the old one.
            return game && game->ballLaunch == 1;
        },
        60));
    EXPECT_EQ(client.coins(), afterFirst - 10) << "the second stake";
    ASSERT_TRUE(live.resultDeclared(client));
    engine::App::Scope scope(client.app());
    // The log has to restart with the rematch: had it carried on, it would hold 12 results.
    EXPECT_EQ(superover::ballLog(client.app()).results.size(), 6u) << "the second innings only";
}

}  // namespace
}  // namespace superovertest
