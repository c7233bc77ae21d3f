// Rallyon's balance table: every strategy of `arcade-sim rallyon --player` against the AI at
// each difficulty, over the same seeds, as win/tie/loss and mean scores.
//
//   rallyon_balance [--games vexa,mupo,...] [--seeds N] [--first S] [--players a,b,...]
//
// Each row is what `arcade-sim rallyon --game G --player P --difficulty D --seed S --runs N`
// tallies; the table is markdown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/rallyon/rallyon_sim.h"

namespace {

// Empty parts are dropped, so "vexa,,mupo," gives just vexa and mupo.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> parts;
    std::stringstream stream{std::string(text)};
    for (std::string part; std::getline(stream, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Sums over the seeds of one table row; the scores are divided by the number of seeds only when
// printed.
struct Tally {
    int wins = 0, ties = 0, losses = 0;
    double userScore = 0, oppScore = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> games{"vexa", "mupo", "tindle", "kolbo", "darro"}, players;
    int seeds = 200;
    std::uint64_t first = 1;
    // Options come in pairs of name and value, so the step is 2 and argv[i + 1] exists throughout
    // the loop.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i], value = argv[i + 1];
        if (option == "--games")
            games = split(value);
        else if (option == "--players")
            players = split(value);
        else if (option == "--seeds")
            seeds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--first")
            first = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(
                stderr,
                "usage: rallyon_balance [--games a,b] [--players a,b] [--seeds N] [--first S]\n");
            return 2;
        }
    }
    // Both ends are included, hence the -1: first 1 with 200 seeds prints 1 to 200.
    std::printf("seeds %llu to %llu\n\n", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(first + static_cast<std::uint64_t>(seeds) - 1));
    std::printf(
        "| game | player | difficulty | win | tie | loss | player's score | AI's score |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const std::string& game : games) {
        // Without --players the strategies are asked for anew for each game, since the list
        // depends on the game; a given list is used for all of them.
        for (const std::string& player :
             players.empty() ? sim::rallyon::playerNames(game) : players) {
            for (int difficulty = 0; difficulty <= 2; ++difficulty) {
                sim::rallyon::Options options;
                options.game = game;
                options.player = player;
                options.difficulty = difficulty;
                Tally tally;
                // Every row starts again from `first`, so strategies and difficulties are compared
                // on the same seeds.
                for (int i = 0; i < seeds; ++i) {
                    auto outcome =
                        sim::rallyon::play(options, first + static_cast<std::uint64_t>(i));
                    // One failed match ends the whole program: leaving it out would make the row's
                    // means cover fewer matches than the divisor says. Rows already printed stay.
                    if (!outcome) {
                        std::fprintf(stderr, "%s %s: %s\n", game.c_str(), player.c_str(),
                                     outcome.error().c_str());
                        return 1;
                    }
                    const sim::rallyon::Outcome& done = outcome.value();
                    // Each comparison adds 1 or 0, so at most one of the three counters moves per
                    // match.
                    tally.wins += done.result == "win";
                    tally.ties += done.result == "tie";
                    tally.losses += done.result == "lost";
                    tally.userScore += done.userScore;
                    tally.oppScore += done.oppScore;
                }
                // All seeds have been played by now, so dividing by `seeds` is exact: a summed
                // score of 2100 over 200 seeds prints as 10.5.
                std::printf("| %s | %s | %d | %d | %d | %d | %.1f | %.1f |\n", game.c_str(),
                            player.c_str(), difficulty, tally.wins, tally.ties, tally.losses,
                            tally.userScore / seeds, tally.oppScore / seeds);
                // Shows each row as soon as it is ready, also when the output goes to a file or a
                // pipe.
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
