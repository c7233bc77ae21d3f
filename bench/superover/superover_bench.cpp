// Ovrin on the virtual clock: whole two-over matches against a bot through the runner (menus,
// an in-process relay, the match scene, a scripted tapper), and the CPU cost of one frame of
// the play screen while an innings is being played.
#include <benchmark/benchmark.h>

#include "engine/core/app.h"
#include "sim/superover/superover_plugin.h"
#include "tests/support/superover/fixture.h"

namespace {

void botMatchOfTwoOvers(benchmark::State& state) {
    sim::GamePlugin plugin = sim::superoverPlugin();
    // A public match is joined with the settings' overs; the runner offers no choice for it.
    plugin.menuOpened = [](sim::Client& client) {
        engine::App::Scope scope(client.app());
        match::superover_GS::Inst->gameOver = 2;
    };
    sim::Runner runner;
    runner.addGame("superover", plugin);
    sim::MatchOptions options;
    options.game = match::findProfile("superover");
    options.mode = sim::Mode::Bot;
    double virtualSeconds = 0;
    std::size_t balls = 0;
    for (auto _ : state) {
        engine::Result<sim::Report> report = runner.run(options);
        if (!report) {
            state.SkipWithError(report.error().c_str());
            return;
        }
        virtualSeconds += report.value().virtualSeconds;
        balls += report.value().clients[0].ballResults.size();
        ++options.seed;
    }
    const auto matches = static_cast<double>(state.iterations());
    state.counters["matches_per_s"] = benchmark::Counter(matches, benchmark::Counter::kIsRate);
    state.counters["virtual_s_per_match"] = virtualSeconds / matches;
    state.counters["balls_per_match"] = static_cast<double>(balls) / matches;
}

void playScreenFrame(benchmark::State& state) {
    superovertest::PlayOptions options;
    options.gameOver = 1 << 20;  // an innings that outlasts the measurement
    superovertest::PlayApp game(options);
    superover::attachScriptedTapper(game.app(), {}, 17);
    game.load();
    game.runFor(20);  // past the countdown, into the balls
    engine::App::Scope scope(game.app());
    for (auto _ : state) game.app().step();
    state.counters["balls"] = static_cast<double>(game.results().size());
}

}  // namespace

BENCHMARK(botMatchOfTwoOvers)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(playScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
