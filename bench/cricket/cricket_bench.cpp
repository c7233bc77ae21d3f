// Zandor and Pogwick on the virtual clock: whole two-over matches against a bot through the
// runner (menus, an in-process relay, the match scene, a scripted batter), and the CPU cost of
// one frame of the match scene while an innings is being played.
#include <benchmark/benchmark.h>

#include "sim/batting/scripted_batter.h"
#include "tests/support/cricket/fixture.h"
#include "tests/support/cricket/sim_plugin.h"
#include "tests/support/cricket/pogwick_field.h"

namespace {

// Out of line, so that a profiler can count the measured frames alone (callgrind's
// --toggle-collect='*playFrames*' with --benchmark_filter=zandorFrame).
[[gnu::noinline]] void playFrames(benchmark::State& state, engine::App& app) {
    for (auto _ : state) app.step();
}

void botMatchOfTwoOvers(benchmark::State& state, const char* game) {
    double virtualSeconds = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        engine::Result<sim::Report> report =
            crickettest::playMatch(sim::Mode::Bot, 1, seed++, {2}, game);
        if (!report) {
            state.SkipWithError(report.error().c_str());
            return;
        }
        virtualSeconds += report.value().virtualSeconds;
    }
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["virtual_s_per_match"] =
        virtualSeconds / static_cast<double>(state.iterations());
}

template <class Field>
void matchSceneFrame(benchmark::State& state, const char* scene) {
    crickettest::FieldOptions options;
    options.totalBall = 1 << 20;  // an innings that outlasts the measurement
    Field field(options);
    cricket::attachScriptedBatter(field.app(), {}, 17);
    field.load(scene);
    engine::App::Scope scope(field.app());
    field.app().runFor(20);  // past the intro and the countdown, into the deliveries
    playFrames(state, field.app());
    state.counters["balls"] = static_cast<double>(field.results().size());
}

void zandorFrame(benchmark::State& state) {
    matchSceneFrame<crickettest::FieldApp>(state, "swipecricketGame");
}

void pogwickFrame(benchmark::State& state) {
    matchSceneFrame<pogwicktest::PogwickApp>(state, "pogwickGame");
}

}  // namespace

BENCHMARK_CAPTURE(botMatchOfTwoOvers, zandor, "cricket")->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK_CAPTURE(botMatchOfTwoOvers, pogwick, "pogwick")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5);
BENCHMARK(zandorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(pogwickFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
