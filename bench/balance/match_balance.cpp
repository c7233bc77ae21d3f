// The balance of the online games against the bot: every strategy of the game's scripted
// player over many seeds (win, tie and loss, runs a ball or points a question), a search over
// the single repeated inputs for the best one, and for the challenge ladders the share of
// seeds that pass each level. Matches run in-process on the virtual clock, several at once.
//
//   match_balance [--games cricket,pogwick,superover,quiz] [--seeds N] [--search-seeds N]
//                 [--levels] [--threads N] [--players P,Q,...] [--ladder-players P,Q,...]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/batting/scripted_batter.h"
#include "sim/pogwick/pogwick_plugin.h"
#include "sim/quiz/quiz_plugin.h"
#include "sim/superover/superover_plugin.h"
#include "sim/zandor/zandor_plugin.h"

namespace {

struct Options {
    std::vector<std::string> games{"cricket", "pogwick", "superover", "quiz"};
    std::vector<std::string> players;  // set: only these strategies, no search or ladder
    std::vector<std::string> ladderPlayers{"careful", "casual", "random"};
    int seeds = 200;
    // The first pass of the search plays every input on this smaller number of seeds; only the
    // leaders get the full `seeds`.
    int searchSeeds = 60;
    bool levels = false;
    // Must be at least 1, as playMany starts this many workers and none would mean no matches;
    // main clamps the flag's value.
    unsigned threads = 6;
};

// Holds one match or the sum of many. A fresh Tally is all zeros, so totals can start from one and
// add() the rest.
struct Tally {
    int wins = 0, ties = 0, losses = 0, unfinished = 0;
    long runs = 0, balls = 0;
    double score = 0;          // the player's own total, summed
    std::map<int, int> codes;  // how often each ball result came up
    void add(const Tally& t) {
        wins += t.wins, ties += t.ties, losses += t.losses, unfinished += t.unfinished;
        runs += t.runs, balls += t.balls, score += t.score;
        // codes[code] starts a code not seen before at 0, so the two maps need not hold the same
        // keys.
        for (const auto& [code, count] : t.codes) codes[code] += count;
    }
    // playOne sets exactly one of these four counters to 1, so their sum is the number of matches
    // tried, failed ones included.
    int played() const { return wins + ties + losses + unfinished; }
};

// Every name not listed gets the quiz plugin. main lets through whatever findProfile knows, so a
// new game needs its own line here.
sim::GamePlugin pluginFor(const std::string& game) {
    if (game == "cricket") return sim::zandorPlugin();
    if (game == "pogwick") return sim::pogwickPlugin();
    if (game == "superover") return sim::superoverPlugin();
    return sim::quizPlugin();
}

// Runs of one ball code: wickets (7, or -1 in Pogwick) and answers score none.
int runsOf(const std::string& game, int code) {
    // The game decides what a code means: in Pogwick -1 becomes 0 and 4 stays 4, while elsewhere 7
    // is the wicket and becomes 0.
    if (game == "quiz") return 0;
    if (game == "pogwick") return std::max(code, 0);
    return code == 7 ? 0 : code;
}

// Each call builds its own Runner and plugin, so playMany's workers have neither in common.
Tally playOne(const std::string& game, const std::string& player, sim::Mode mode, int level,
              std::uint64_t seed) {
    sim::Runner runner;
    runner.addGame(game, pluginFor(game));
    sim::MatchOptions options;
    options.game = match::findProfile(game);
    options.mode = mode;
    options.level = level;
    options.seed = seed;
    options.player = player;
    Tally tally;
    const engine::Result<sim::Report> report = runner.run(options);
    // A match that fails counts as unfinished instead of stopping the table. The message goes to
    // stderr, which keeps the markdown on stdout whole.
    if (!report || report.value().clients.empty()) {
        std::fprintf(stderr, "%s %s seed %llu: %s\n", game.c_str(), player.c_str(),
                     static_cast<unsigned long long>(seed),
                     report ? "no client" : report.error().c_str());
        tally.unfinished = 1;
        return tally;
    }
    // The first client is the one whose strategy is measured. Any result other than "win", "draw"
    // or "lost" counts as unfinished.
    const sim::ClientReport& client = report.value().clients[0];
    if (client.result == "win") {
        tally.wins = 1;
    } else if (client.result == "draw") {
        tally.ties = 1;
    } else if (client.result == "lost") {
        tally.losses = 1;
    } else {
        tally.unfinished = 1;
    }
    for (int code : client.ballResults) {
        tally.runs += runsOf(game, code);
        ++tally.codes[code];
    }
    tally.balls = static_cast<long>(client.ballResults.size());
    // Looked up by login id with find, so a client without a score adds 0.
    if (const auto mine = client.scores.find(client.loginId); mine != client.scores.end())
        tally.score = mine->second;
    return tally;
}

// Seeds 1..seeds of one strategy, spread over the threads.
Tally playMany(const Options& o, const std::string& game, const std::string& player,
               sim::Mode mode = sim::Mode::Bot, int level = 1, int seeds = 0) {
    // 0 stands for "the usual number": the ladder and the plain rows leave it out, the first
    // search pass gives its own.
    const int count = seeds ? seeds : o.seeds;
    // Workers draw seeds from this shared counter, so one with a slow match does not hold up the
    // others. With 3 seeds and 2 threads the draws are 1, 2 and 3, then 4 and 5, which are past
    // the count and end the two loops.
    std::atomic<int> next{1};
    // One slot per worker, so adding needs no lock. The vector has its full size before the first
    // thread starts and its elements never move.
    std::vector<Tally> tallies(o.threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < o.threads; ++t) {
        // `t` is captured by value because the loop changes it while workers run; the rest can be
        // references, as the joins below come before this function returns.
        workers.emplace_back([&, t] {
            for (int seed = next++; seed <= count; seed = next++) {
                tallies[t].add(
                    playOne(game, player, mode, level, static_cast<std::uint64_t>(seed)));
            }
        });
    }
    // The slots may be read only after every worker is done. Counts come out the same whichever
    // worker played which seed.
    for (std::thread& worker : workers) worker.join();
    Tally total;
    for (const Tally& t : tallies) total.add(t);
    return total;
}

// row() prints the same eight columns in this order; change both together.
void header() {
    std::printf("| strategy | win | tie | loss | win %% | runs a ball | score | ball results |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
}

void row(const std::string& name, const Tally& t) {
    // At least 1, so an empty tally prints zeros instead of dividing by zero. Unfinished matches
    // are in the divisor: 50 wins, 140 losses and 10 unfinished give 25.0 %.
    const double n = std::max(1, t.played());
    std::string codes;
    for (const auto& [code, count] : t.codes)
        codes += (codes.empty() ? "" : " ") + std::to_string(code) + ":" + std::to_string(count);
    // A game without ball results shows 0.00 runs a ball. The "unfinished" mark after the last bar
    // tells why win, tie and loss may not add up to the seeds.
    std::printf("| %s | %d | %d | %d | %.1f | %.2f | %.1f | %s |%s\n", name.c_str(), t.wins, t.ties,
                t.losses, 100.0 * t.wins / n, t.balls ? double(t.runs) / double(t.balls) : 0.0,
                t.score / n, codes.c_str(), t.unfinished ? " unfinished" : "");
    std::fflush(stdout);
}

// The single repeated inputs each game's scripted player can make, as --player names.
std::vector<std::string> repeatedInputs(const std::string& game) {
    std::vector<std::string> inputs;
    // Five lengths, seven angles and four lifts make 140 swipes, each of which costs searchSeeds
    // matches.
    if (game == "cricket" || game == "pogwick") {
        for (double length : {0.15, 0.25, 0.34, 0.45, 0.55})
            for (double degrees : {-40.0, -25.0, -11.0, 0.0, 11.0, 25.0, 40.0})
                for (double lift : {0.03, 0.06, 0.12, 0.25})
                    inputs.push_back(cricket::repeatedSwipeName(length, degrees, lift));
    } else if (game == "superover") {
        for (const char* tile : {"DOT", "1", "2", "3", "4", "6", "W"})
            inputs.push_back(std::string("aim:") + tile);
        // Counting in whole tenths gives exactly thirty names, tap:0.1 to tap:3.0, with no
        // rounding error building up in the loop.
        for (int tenths = 1; tenths <= 30; ++tenths) {
            char name[16];
            std::snprintf(name, sizeof name, "tap:%.1f", tenths / 10.0);
            inputs.push_back(name);
        }
    } else {
        for (const char* slot : {"slot:1", "slot:2", "slot:3", "slot:4"}) inputs.push_back(slot);
    }
    return inputs;
}

// Every repeated input on a few seeds, then the best few again on all of them.
void search(const Options& o, const std::string& game) {
    // Two passes keep the cost down: the cheap one ranks all inputs, the full one measures the
    // leaders on the same seeds as the other rows.
    std::vector<std::pair<double, std::string>> ranked;
    for (const std::string& input : repeatedInputs(game)) {
        const Tally t = playMany(o, game, input, sim::Mode::Bot, 1, o.searchSeeds);
        // A tie is worth half a win and runs only separate near equals: 40 wins, 4 ties and 500
        // runs give 40 + 2 + 0.05 = 42.05. It would take 5000 runs to match one tie.
        ranked.emplace_back(t.wins + 0.5 * t.ties + 1e-4 * double(t.runs), input);
    }
    // Sorting through reverse iterators puts the highest value first; equal values are ordered by
    // name, last one first.
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("\nsearch: %zu repeated inputs on %d seeds; the best five on %d seeds\n\n",
                ranked.size(), o.searchSeeds, o.seeds);
    header();
    // The quiz has only four inputs, so the limit must follow the size of the list.
    for (std::size_t i = 0; i < std::min<std::size_t>(5, ranked.size()); ++i)
        row(ranked[i].second, playMany(o, game, ranked[i].second));
}

void ladder(const Options& o, const std::string& game) {
    // main calls this for cricket and Pogwick only, so 24 is Pogwick's number of levels.
    const int levels = game == "cricket" ? 30 : 24;
    std::printf("\nchallenge levels, share of %d seeds passed\n\n| level |", o.seeds);
    const std::vector<std::string>& players = o.ladderPlayers;
    // One column per player; the heading, the rule below it and the rows all loop over the same
    // list to stay in step.
    for (const std::string& p : players) std::printf(" %s |", p.c_str());
    std::printf("\n|---|");
    for (std::size_t i = 0; i < players.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (int level = 1; level <= levels; ++level) {
        std::printf("| %d |", level);
        for (const std::string& p : players) {
            // Each cell is a full run of o.seeds matches. With the defaults cricket takes 30
            // levels x 3 players x 200 seeds = 18000 matches, hence the flush after every level.
            const Tally t = playMany(o, game, p, sim::Mode::Challenge, level);
            // Only a win passes a level; ties and unfinished matches lower the share.
            std::printf(" %.0f %% |", 100.0 * t.wins / std::max(1, t.played()));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> words;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        words.emplace_back(text.substr(0, comma));
        // Without a comma the rest was the last word, so the text is emptied. Taking comma + 1
        // there would wrap npos round to 0 and repeat that word for ever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Null for the last argument, so a flag that lacks its value fails every test below and
        // ends in the usage text with code 2.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--levels") {
            o.levels = true;
        } else if (flag == "--games" && value) {
            o.games = split(argv[++i]);
        } else if (flag == "--ladder-players" && value) {
            o.ladderPlayers = split(argv[++i]);
        } else if (flag == "--players" && value) {
            o.players = split(argv[++i]);
        } else if (flag == "--seeds" && value) {
            o.seeds = std::atoi(argv[++i]);
        } else if (flag == "--search-seeds" && value) {
            o.searchSeeds = std::atoi(argv[++i]);
        } else if (flag == "--threads" && value) {
            // Clamped while still signed: as unsigned, -1 would ask for billions of threads. Text
            // that is not a number reads as 0 and becomes 1.
            o.threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            std::printf(
                "usage: match_balance [--games cricket,pogwick,superover,quiz] [--seeds N]\n"
                "                     [--search-seeds N] [--levels] [--threads N]\n"
                "                     [--players P,Q,...] [--ladder-players P,Q,...]\n"
                "  bot matches of seeds 1..N (default 200) for each strategy; --levels adds\n"
                "  the challenge ladders. The same as arcade-sim match --game G --mode bot\n"
                "  --seed S --player P, one seed at a time. --players plays only those.\n");
            return flag == "--help" ? 0 : 2;
        }
    }
    for (const std::string& game : o.games) {
        // Names are checked as their turn comes, so tables of earlier games are already printed
        // when an unknown one ends the run.
        if (!match::findProfile(game)) {
            std::fprintf(stderr, "unknown game %s\n", game.c_str());
            return 2;
        }
        std::printf("\n## %s against the bot, seeds 1..%d\n\n", game.c_str(), o.seeds);
        header();
        // Named strategies take the place of the four standard ones and of the search; the ladder
        // still follows if --levels is given.
        if (!o.players.empty()) {
            for (const std::string& player : o.players) row(player, playMany(o, game, player));
            if (o.levels && (game == "cricket" || game == "pogwick")) ladder(o, game);
            continue;
        }
        for (const char* player : {"careful", "casual", "random", "idle"})
            row(player, playMany(o, game, player));
        search(o, game);
        if (o.levels && (game == "cricket" || game == "pogwick")) ladder(o, game);
    }
    return 0;
}
