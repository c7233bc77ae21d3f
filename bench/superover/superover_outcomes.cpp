// The scripted tapper's outcomes per speed class over many seeds: long innings on the play
// screen (no relay), one table of how often each tile came up for each class, and the runs a
// ball. Usage: superover_outcomes [seeds] [balls per seed]
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sim/superover/scripted_tapper.h"
#include "tests/support/superover/fixture.h"

// Plays one innings per seed with the scripted tapper, files each ball under its speed class, then
// prints a line per class with tile shares, untapped share and runs a ball. The first innings that
// stalls ends the program with 1, before any table is printed.
int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 40;
    const int balls = argc > 2 ? std::atoi(argv[2]) : 60;
    const std::array<std::string, 7> tiles{"DOT", "1", "2", "3", "4", "6", "W"};
    std::array<std::map<std::string, int>, 3> counts;
    std::array<int, 3> totals{}, runs{}, untapped{};
    for (int seed = 1; seed <= seeds; ++seed) {
        superovertest::PlayOptions options;
        options.seed = static_cast<std::uint64_t>(seed);
        // Rounds up to whole overs: 60 balls need 10, 61 need 11.
        options.gameOver = (balls + 5) / 6;
        superovertest::PlayApp game(options);
        superover::attachScriptedTapper(game.app(), {}, static_cast<std::uint64_t>(seed) * 31);
        game.load();
        // Allows 20 seconds a ball, so 1200 for 60 balls.
        if (!game.runUntil([&] { return static_cast<int>(game.results().size()) >= balls; },
                           balls * 20.0)) {
            std::fprintf(stderr, "seed %d: the innings stalled\n", seed);
            return 1;
        }
        for (const superover::BallResult& ball : game.results()) {
            // The enum value is the array index, so it must stay below 3.
            const auto speed = static_cast<std::size_t>(ball.speed);
            ++counts[speed][ball.outcome];
            ++totals[speed];
            // Codes above 6 add no runs.
            runs[speed] += ball.code <= 6 ? ball.code : 0;
            untapped[speed] += !ball.tapped;
        }
    }
    std::printf("%d seeds x %d balls\nclass    balls", seeds, balls);
    for (const std::string& tile : tiles) std::printf(" %6s", tile.c_str());
    std::printf("  untapped  runs/ball\n");
    for (std::size_t speed = 0; speed < 3; ++speed) {
        std::printf("%-7s %6d", superover::superover_playUI::speedName(
                                    static_cast<superover::BallSpeed>(speed)),
                    totals[speed]);
        // A class without balls divides by 1 and prints zeros.
        const double n = totals[speed] ? totals[speed] : 1;
        // An outcome missing from tiles still counts in the total, so a line can add up to less
        // than 100%.
        for (const std::string& tile : tiles) std::printf(" %5.1f%%", 100 * counts[speed][tile] / n);
        std::printf("  %7.1f%%  %9.2f\n", 100 * untapped[speed] / n, runs[speed] / n);
    }
    return 0;
}
