// ns per object per frame: every object carries one component with an update() and one
// running routine that waits a frame at a time, as a scene full of small behaviours does.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/app.h"

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;
    int ticks = 0;

protected:
    void start() override { startRoutine(tick()); }
    void update() override { angle += static_cast<float>(app().time().deltaTime()) * 90; }

private:
    engine::Routine tick() {
        while (true) {
            ++ticks;
            co_await engine::nextFrame();
        }
    }
};

void frame(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    engine::App app;
    for (int i = 0; i < objects; ++i) {
        app.createObject("spinner " + std::to_string(i)).addComponent<Spinner>();
    }
    app.step();  // start() and the routines' first run
    for (auto _ : state) app.step();
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
