// Innings logs recorded by real matches, replayed by the referee: an honest log confirms, a
// log whose results were changed is refused at the ball that differs.
#include <gtest/gtest.h>

#include "match/referee/innings.h"
#include "sim/pogwick/pogwick_plugin.h"
#include "sim/referee/replay.h"
#include "sim/superover/superover_plugin.h"
#include "sim/zandor/zandor_plugin.h"

namespace {

// The key finds the match profile, registers the plugin with the runner and names the test case,
// so it must be a known profile and hold only characters gtest allows in names.
struct Game {
    const char* key;
    sim::GamePlugin (*plugin)();
};

// Plays one bot match and keeps the client's innings log.
std::optional<match::InningsLog> recordedInnings(const Game& game, std::uint64_t seed) {
    // Stays empty if the callback below never runs, which the caller's check then reports.
    std::optional<match::InningsLog> kept;
    sim::MatchOptions options;
    options.game = match::findProfile(game.key);
    options.mode = sim::Mode::Bot;
    options.seed = seed;
    sim::Runner runner;
    runner.addGame(game.key, game.plugin());
    options.afterMatch = [&](sim::Client& client) {
        kept = match::InningsRecorder::of(client.app()).log();
    };
    engine::Result<sim::Report> report = runner.run(options);
    EXPECT_TRUE(report) << report.error();
    return kept;
}

class Replay : public ::testing::TestWithParam<Game> {};

TEST_P(Replay, AnHonestInningsConfirmsAndAChangedBallIsRefused) {
    const Game& game = GetParam();
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        std::optional<match::InningsLog> log = recordedInnings(game, seed);
        ASSERT_TRUE(log && log->finished) << "no whole innings was recorded";
        // Through its text, as a referee receives it.
        engine::Result<match::InningsLog> read = match::InningsLog::fromJson(log->toJson());
        ASSERT_TRUE(read) << read.error();
        const sim::GamePlugin plugin = game.plugin();
        const match::RefereeVerdict honest = sim::judgeInnings(read.value(), &plugin);
        EXPECT_EQ(honest.confirmed, true) << honest.reason;
        match::InningsLog changed = read.value();
        ASSERT_FALSE(changed.results.empty());
        // A 6 becomes a 4 and anything else a 6, so the result differs whatever was bowled. Index
        // 2 counts from zero, as does the "ball 2:" expected in the reason.
        changed.results[2] = changed.results[2] == 6 ? 4 : 6;
        const match::RefereeVerdict lie = sim::judgeInnings(changed, &plugin);
        EXPECT_EQ(lie.confirmed, false);
        // rfind with position 0 can match only at the start, so this checks that the reason begins
        // with the ball's number.
        EXPECT_EQ(lie.reason.rfind("ball 2:", 0), 0u) << lie.reason;
    }
}

// The lambda around superoverPlugin captures nothing, so it converts to the plain function pointer
// that Game holds.
INSTANTIATE_TEST_SUITE_P(Games, Replay,
                         ::testing::Values(Game{"cricket", sim::zandorPlugin},
                                           Game{"pogwick", sim::pogwickPlugin},
                                           Game{"superover", [] { return sim::superoverPlugin(); }}),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
