// The desktop app's frame cost at its usual 540 x 960 window: the Zandor match scene during an
// innings, stepped and drawn by the software renderer (3D field, score rows, labels) as
// `arcade` draws it, against the same frames without a window. 60 fps leaves 16.7 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "sim/batting/scripted_batter.h"
#include "tests/support/cricket/fixture.h"

namespace {

void cricketScene(benchmark::State& state, bool drawn) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    crickettest::FieldOptions options;
    options.totalBall = 1 << 20;  // an innings that outlasts the measurement
    crickettest::FieldApp field(options);
    engine::App& app = field.app();
    std::unique_ptr<frontend::Desktop> desktop;
    if (drawn) {
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop = frontend::Desktop::open(app, window, error);
        if (!desktop) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    cricket::attachScriptedBatter(app, {}, 17);
    field.load("swipecricketGame");
    engine::App::Scope scope(app);
    app.runFor(20);  // past the intro and the countdown, into the deliveries
    for (auto _ : state) {
        if (desktop) desktop->pollEvents();
        app.step();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void cricketSceneDrawn(benchmark::State& state) {
    cricketScene(state, true);
}
void cricketSceneUndrawn(benchmark::State& state) {
    cricketScene(state, false);
}

}  // namespace

BENCHMARK(cricketSceneDrawn)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(cricketSceneUndrawn)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
