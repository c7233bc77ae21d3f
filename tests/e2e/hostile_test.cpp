// A hostile opponent against our client, through the real arcade-relay program: after each
// attack the honest player's coins are what an honest match (or the cheater's forfeit) gives,
// one stake at most was taken, its match ended, and nothing the attacker forged was applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "sim/hostile/attacker.h"
#include "sim/pogwick/pogwick_plugin.h"
#include "sim/runner/sim.h"
#include "sim/zandor/zandor_plugin.h"
#include "tests/support/servers/process.h"

namespace e2e {
namespace {

using hostile::Attack;

constexpr int kStake = 10;
constexpr int kCoins = 1000;

struct Played {
    sim::ClientReport victim;
    bool attackDone = false;
};

Played playAgainst(const std::string& game, Attack attack) {
    const std::string log = ::testing::TempDir() + "arcade-hostile-" + std::to_string(::getpid()) +
                            "-" + game + ".log";
    RelayProgram relay(log);
    EXPECT_NE(relay.port(), 0) << "arcade-relay did not start";
    const match::GameProfile& profile = *match::findProfile(game);
    hostile::Attacker mallory(profile, {"127.0.0.1", relay.port(), kStake, 1}, attack);
    sim::MatchOptions options;
    options.game = &profile;
    options.mode = sim::Mode::Public;
    options.seed = 3;
    options.relayPort = relay.port();
    options.afterFrame = [&] { mallory.service(); };
    sim::Runner runner;
    runner.addGame("cricket", sim::zandorPlugin());
    runner.addGame("pogwick", sim::pogwickPlugin());
    engine::Result<sim::Report> report = runner.run(options);
    EXPECT_TRUE(report) << report.error();
    if (!report || report.value().clients.empty()) return {};
    if (std::getenv("ARCADE_HOSTILE_REPORT")) std::fprintf(stderr, "%s\n", sim::toJson(report.value()).c_str());
    return {report.value().clients[0], mallory.done()};
}

int total(const sim::ClientReport& victim, const std::string& method) {
    int sum = 0;
    for (const auto& call : victim.hostCalls) {
        if (call.method == method && !call.args.empty()) sum += std::get<std::int32_t>(call.args[0]);
    }
    return sum;
}

// The coins an honest ending gives: a win's stake, a loss's, nothing for a draw or a void.
void expectHonestCoins(const sim::ClientReport& victim) {
    const int taken = total(victim, "orbo_deductCoin");
    EXPECT_LE(taken, kStake) << "one match takes one stake";
    EXPECT_EQ(victim.coinsEnd, kCoins - taken + total(victim, "orbo_creditCoin"));
    EXPECT_EQ(victim.hostWallet, victim.coinsEnd);
    EXPECT_EQ(victim.hostBalanceMismatches, 0);
    const int change = victim.coinsEnd - kCoins;
    const int expected = victim.result == "win" ? kStake : victim.result == "lost" ? -kStake : 0;
    EXPECT_EQ(change, expected) << victim.result;
}

bool toldOfTheForfeit(const sim::ClientReport& victim) {
    return std::any_of(victim.toasts.begin(), victim.toasts.end(), [](const std::string& toast) {
        return toast.find("broke the rules") != std::string::npos;
    });
}

double opponentScore(const sim::ClientReport& victim) {
    const auto found = victim.scores.find(std::string(hostile::Attacker::kLogin));
    return found == victim.scores.end() ? 0 : found->second;
}

struct Case {
    const char* game;
    Attack attack;
    bool forfeit;          // the attacker broke the game's rules and loses the match
    double mostOpponent;   // the most the attacker's row may show
};

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, TheHonestPlayersCoinsSurvive) {
    const Case& c = GetParam();
    const Played played = playAgainst(c.game, c.attack);
    const sim::ClientReport& victim = played.victim;
    EXPECT_TRUE(played.attackDone) << "the attack was not carried out";
    EXPECT_TRUE(victim.ended) << "the honest player's match never ended";
    expectHonestCoins(victim);
    EXPECT_LE(opponentScore(victim), c.mostOpponent);
    for (const auto& [login, score] : victim.scores) EXPECT_GE(score, 0) << login;
    if (c.forfeit) {
        EXPECT_EQ(victim.result, "win");
        EXPECT_TRUE(toldOfTheForfeit(victim));
    } else {
        EXPECT_FALSE(toldOfTheForfeit(victim));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, Hostile,
    ::testing::Values(
        // The relay takes the match's network objects down with any load of the master's, so
        // a load nobody waited for ends the match: the master forfeits it.
        Case{"cricket", Attack::ReloadMatch, true, 0},
        Case{"pogwick", Attack::ReloadMatch, true, 0},
        // Six sixes are applied; the seventh ball breaks the innings' length.
        Case{"cricket", Attack::ForgedScores, true, 36},
        Case{"pogwick", Attack::ImpossibleRun, true, 0},
        Case{"cricket", Attack::ForgedIdentity, false, 6},
        Case{"pogwick", Attack::ForgedIdentity, false, 6},
        Case{"cricket", Attack::EarlyFinish, true, 1},
        Case{"cricket", Attack::UnaskedRematch, false, 6},
        // Fair, but sent before the victim's own player is there to hear it.
        Case{"cricket", Attack::InstantInnings, false, 6}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = std::string(info.param.game) + "_";
        for (const hostile::AttackInfo& attack : hostile::attacks()) {
            if (attack.attack != info.param.attack) continue;
            for (char ch : attack.name) name += ch == '-' ? '_' : ch;
        }
        return name;
    });

// A public room listed for a stake of 10 that also carries a private one of 500: the joiner
// pays only what it chose, leaves it with a message and plays in a room of its own.
TEST(HostileRoom, AHiddenStakeIsNeverPaid) {
    const Played played = playAgainst("cricket", Attack::HiddenStake);
    const sim::ClientReport& victim = played.victim;
    EXPECT_TRUE(played.attackDone) << "the victim never came into the room";
    expectHonestCoins(victim);
    EXPECT_TRUE(std::any_of(victim.toasts.begin(), victim.toasts.end(), [](const std::string& t) {
        return t.find("not the one you chose") != std::string::npos;
    }));
    ASSERT_TRUE(victim.opponent.has_value());
    EXPECT_TRUE(victim.opponent->bot) << "the search went on, and a bot came";
}

}  // namespace
}  // namespace e2e
