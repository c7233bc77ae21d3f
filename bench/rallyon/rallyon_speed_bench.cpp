// rallyon_speed_bench: each mini-game played against the AI by the careful player, seeds 1..N,
// as `arcade-sim rallyon` plays it (a fresh App per game, the scene built, every frame on the
// virtual clock); prints game time over wall time and over CPU time per game, min / median /
// max. CPU time is the figure to compare on a machine that other jobs keep busy.
//
//   rallyon_speed_bench [--seeds N (20)] [--game NAME]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/rallyon/rallyon_sim.h"

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 20;
    std::vector<std::string> games{"vexa", "mupo", "tindle", "kolbo", "darro"};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seeds") {
            seeds = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--game") {
            games = {argv[i + 1]};
        } else {
            std::fprintf(stderr, "usage: rallyon_speed_bench [--seeds N] [--game NAME]\n");
            return 2;
        }
    }
    std::printf("%-7s %6s  %-28s %-28s\n", "game", "runs", "x real time, wall (min/med/max)",
                "x real time, CPU (min/med/max)");
    for (const std::string& game : games) {
        sim::rallyon::Options options;
        options.game = game;
        std::vector<double> byWall, byCpu;
        for (int seed = 1; seed <= seeds; ++seed) {
            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            auto outcome = sim::rallyon::play(options, static_cast<std::uint64_t>(seed));
            const double cpu = threadCpuSeconds() - cpuStart;
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            if (!outcome) {
                std::fprintf(stderr, "%s seed %d: %s\n", game.c_str(), seed,
                             outcome.error().c_str());
                return 1;
            }
            byWall.push_back(outcome.value().gameSeconds / wall);
            byCpu.push_back(outcome.value().gameSeconds / cpu);
        }
        const Spread w = spreadOf(byWall), c = spreadOf(byCpu);
        std::printf("%-7s %6d  %6.0f / %6.0f / %6.0f       %6.0f / %6.0f / %6.0f\n", game.c_str(),
                    seeds, w.min, w.median, w.max, c.min, c.median, c.max);
    }
    return 0;
}
