/*
 * Plays mini-games from the command line with a scripted player instead of a person, and prints
 * who won. Arguments become an Options value, and each run then gets its own BattleApp, is driven
 * frame by frame until the menu returns, and is boiled down to an Outcome printed as text or JSON.
 * The battle state is reached through the static Inst pointer, so the app must be set up and the
 * state filled in before a scene is opened. Runs differ only in their seed, which counts up from
 * the one given.
 */
#include "sim/rallyon/rallyon_sim.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "rallyon/frame/frame.h"
#include "scenes/launch/launch_screen.h"
#include "scenes/rallyon/rallyon_scenes.h"
#include "shell/launch/launch.h"

namespace sim::rallyon {
namespace {

using ::rallyon::GameMode;
using ::rallyon::RallyonResult;
using ::rallyon::RallyonUtility;

constexpr double kStartTimeout = 20;     // seconds of virtual time
// Measured on the unscaled clock in play, from the moment the start overlay has gone.
constexpr double kGameTimeout = 120;

// The tally in run compares against these exact strings, so a changed word here must change there
// too.
const char* resultName(RallyonResult result) {
    switch (result) {
        case RallyonResult::win: return "win";
        case RallyonResult::lost: return "lost";
        case RallyonResult::tie: return "tie";
    }
    // Reached only if the value is none of the three enumerators.
    return "tie";
}

// Builds the value digit by digit, so "407" goes 4, 40, 407. The limit of 18 digits keeps the
// result well inside 64 bits, so the multiplication can't overflow. A sign or a space is refused
// like any other non-digit.
engine::Result<std::uint64_t> number(std::string_view text, std::string_view option) {
    if (text.empty() || text.size() > 18) return engine::Error{std::string(option) + " needs a number"};
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return engine::Error{std::string(option) + " needs a number, not \"" + std::string(text) + "\""};
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// "vexa" for "Rallyon_Vexa": the name the command line gives a mini-game.
std::string shortNameOf(std::string_view scene) {
    // Drops the first eight characters without checking what they are. The min matters for shorter
    // names, where substr would throw if the start lay past the end.
    std::string name(scene.substr(std::min(scene.size(), std::string_view("Rallyon_").size())));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Compares the text as typed with the lowercased short name, so "vexa" matches but "Vexa" doesn't.
// Returns null for an unknown game.
const ::rallyon::MiniGame* miniGameNamed(std::string_view game) {
    // Static because callers keep the returned pointer, which points into this vector.
    static const std::vector<::rallyon::MiniGame> games = scenes::rallyonMiniGames();
    for (const ::rallyon::MiniGame& known : games)
        if (shortNameOf(known.scene) == game) return &known;
    return nullptr;
}

}  // namespace

// An empty string means there is no such game, and parse relies on that to reject --game.
std::string sceneOf(std::string_view game) {
    const ::rallyon::MiniGame* known = miniGameNamed(game);
    return known ? known->scene : std::string();
}

// The game list comes from the registered mini-games, so a new one shows up by itself. Modes and
// player names are fixed text and need editing by hand.
std::string usage() {
    std::string games;
    for (const ::rallyon::MiniGame& known : scenes::rallyonMiniGames())
        games += (games.empty() ? "" : "|") + shortNameOf(known.scene);
    return "usage: arcade-sim rallyon --game " + games +
           " --mode ai|local\n"
           "                          [--seed S] [--runs N] [--difficulty 0|1|2] [--json]\n"
           "                          [--player careful|casual|random|idle|hold|score-once|lead-idle|\n"
           "                                    mash (mupo)|sweep|charge (vexa)|sweep (tindle)|\n"
           "                                    wiggle1|wiggle2|wiggle3 (kolbo)|flick-up|tap (darro)]\n";
}

engine::Result<Options> parse(std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The subcommand's own name is skipped only in first place; later on it is treated as an
        // option.
        if (arg == "rallyon" && i == 0) continue;
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        // Everything except --json takes a value, so this check comes before the option is even
        // recognised.
        if (i + 1 >= args.size()) return engine::Error{std::string(arg) + " needs a value"};
        const std::string_view value = args[++i];
        if (arg == "--game") {
            if (sceneOf(value).empty())
                return engine::Error{"no mini-game \"" + std::string(value) + "\""};
            options.game = std::string(value);
        } else if (arg == "--mode") {
            if (value != "ai" && value != "local")
                return engine::Error{"--mode is ai or local, not \"" + std::string(value) + "\""};
            options.local = value == "local";
        } else if (arg == "--player") {
            options.player = std::string(value);
        } else if (arg == "--seed" || arg == "--runs" || arg == "--difficulty") {
            engine::Result<std::uint64_t> read = number(value, arg);
            if (!read) return engine::Error{read.error()};
            if (arg == "--seed") options.seed = read.value();
            // Capped before the cast so that the number fits an int: --runs 50000 plays 10000
            // games. Zero gets through here and is refused after the loop.
            if (arg == "--runs") options.runs = static_cast<int>(std::min<std::uint64_t>(read.value(), 10000));
            if (arg == "--difficulty") {
                if (read.value() > 2) return engine::Error{"--difficulty is 0, 1 or 2"};
                options.difficulty = static_cast<int>(read.value());
            }
        } else {
            return engine::Error{"unknown option \"" + std::string(arg) + "\""};
        }
    }
    if (options.runs < 1) return engine::Error{"--runs needs at least 1"};
    // These checks wait until all arguments are read, because they depend on game, mode and player
    // together and the options may come in any order.
    const ::rallyon::MiniGame* chosen = miniGameNamed(options.game);
    if (options.local && !(chosen && chosen->localMode))
        return engine::Error{options.game + " has no two-player mode"};
    // The player built here is thrown away; only whether one exists matters, so the seed of 1 is
    // arbitrary.
    if (!scriptedPlayer(options.game, options.player, options.local, 1))
        return engine::Error{"no player \"" + options.player + "\" for " + options.game +
                             (options.local ? " in two-player mode" : "")};
    return options;
}

// --- the App

BattleApp::BattleApp(std::uint64_t seed) {
    engine::AppConfig config;
    config.name = "rallyon";
    config.seed = seed;
    config.assetsFolder = ARCADE_ASSETS;
    config.persistentDataFolder = data_.path().string();
    app_ = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*app_);
    scenes::LaunchSceneValues launch;
    launch.isSeparateGame = false;
    scenes::registerLaunchScene(*app_, launch);
    scenes::registerRallyonScenes(*app_);
    app_->loadScene("launchScreen");
    app_->step();
}

BattleApp::~BattleApp() {
    // Runs before any member is destroyed, so data_, whose path the app was given, still exists
    // while the app shuts down.
    app_.reset();
}

// Creates the shared state on first use and steps one frame before reading Inst again. Later calls
// return the existing object as long as Inst is set.
RallyonUtility& BattleApp::state() {
    engine::App::Scope scope(*app_);
    if (!RallyonUtility::Inst) {
        app_->instantiate(RallyonUtility::kTemplate);
        app_->step();
    }
    return *RallyonUtility::Inst;
}

// Fills in the mode, teams and game name first, so they are in place when the scene starts.
void BattleApp::open(std::string_view scene, GameMode mode, int yourTeam, int oppTeam) {
    RallyonUtility& shellState = state();
    engine::App::Scope scope(*app_);
    shellState._gameMode = mode;
    shellState.yourTeamId = yourTeam;
    shellState.oppTeamId = oppTeam;
    shellState.gameName = std::string(scene);
    const std::string message = "launch" + std::string(scene);
    // For Rallyon_Vexa the message is "launchRallyon_Vexa". If sendMessage reports failure, the
    // scene is loaded directly.
    if (!app_->sendMessage("LAUNCHMANAGER", message, "en")) app_->loadScene(scene);
    app_->step();
}

// Steps until the start overlay's Inst is null, and gives false if that takes longer than
// kStartTimeout.
bool BattleApp::startPlay() {
    engine::App::Scope scope(*app_);
    return app_->runUntil([] { return !::rallyon::BattleStart::Inst; }, kStartTimeout);
}

// --- one game

engine::Result<Outcome> play(const Options& options, std::uint64_t seed) {
    BattleApp battle(seed);
    engine::App& app = battle.app();
    engine::Random teams(seed * 7919 + 1);
    const int yourTeam = teams.range(0, ::rallyon::kTeamCount);
    // Adds an offset of at least 1 and wraps round, so the opponent differs from your team while
    // the offset stays below kTeamCount. With ten teams, team 8 and offset 5 give 13 % 10 = 3.
    const int oppTeam = (yourTeam + teams.range(1, ::rallyon::kTeamCount)) % ::rallyon::kTeamCount;
    const std::string scene = sceneOf(options.game);
    battle.state().aiDifficulty = options.difficulty;
    battle.open(scene, options.local ? GameMode::LocalPlayer : GameMode::AIPlayer, yourTeam, oppTeam);
    // Declared after battle, so on every return it is released before the app is destroyed.
    engine::App::Scope scope(app);
    if (!battle.startPlay()) return engine::Error{"the start overlay never closed"};
    const double started = app.time().time();
    std::unique_ptr<ScriptedPlayer> player = scriptedPlayer(options.game, options.player, options.local, seed);
    if (!player) return engine::Error{"no scripted player for " + options.game};
    const double deadline = app.time().unscaledTime() + kGameTimeout;
    while (!battle.inMenu()) {
        if (app.time().unscaledTime() > deadline) return engine::Error{"the game never ended"};
        // The player acts before the step, so its input is there for the frame about to run.
        player->frame(app);
        app.step();
    }
    const RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return engine::Error{"the team battle's state is gone"};
    Outcome outcome;
    outcome.game = options.game;
    outcome.mode = options.local ? "local" : "ai";
    outcome.player = options.player;
    outcome.seed = seed;
    outcome.result = resultName(state->gameResult);
    outcome.resultLine = state->resultScore;
    // A result line of "3 - 1" gives userScore 3 and oppScore 1. A score that can't be read keeps
    // the value Outcome started with.
    std::sscanf(state->resultScore.c_str(), "%d - %d", &outcome.userScore, &outcome.oppScore);
    outcome.gameSeconds = app.time().time() - started;
    return outcome;
}

// Seconds are rounded to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
std::string toJson(const Outcome& o) {
    const nlohmann::json out = {{"game", o.game},
                                {"mode", o.mode},
                                {"player", o.player},
                                {"seed", o.seed},
                                {"user_score", o.userScore},
                                {"opp_score", o.oppScore},
                                {"result", o.result},
                                {"result_line", o.resultLine},
                                {"game_seconds", std::round(o.gameSeconds * 100) / 100}};
    return out.dump();
}

// Returns 2 for bad arguments, 1 when a game fails and 0 otherwise. The first failed game ends the
// whole batch without a tally. Errors go to stderr, which leaves stdout to the results.
int run(std::span<const std::string_view> args) {
    engine::Result<Options> options = parse(args);
    if (!options) {
        std::fprintf(stderr, "arcade-sim: %s\n%s", options.error().c_str(), usage().c_str());
        return 2;
    }
    const Options& o = options.value();
    int wins = 0, losses = 0, ties = 0;
    for (int i = 0; i < o.runs; ++i) {
        // With --seed 5 --runs 3 the games use seeds 5, 6 and 7, so a single game can be replayed
        // by passing its printed seed.
        const std::uint64_t seed = o.seed + static_cast<std::uint64_t>(i);
        engine::Result<Outcome> outcome = play(o, seed);
        if (!outcome) {
            std::fprintf(stderr, "arcade-sim: %s (seed %llu)\n", outcome.error().c_str(),
                         static_cast<unsigned long long>(seed));
            return 1;
        }
        const Outcome& done = outcome.value();
        wins += done.result == "win";
        losses += done.result == "lost";
        ties += done.result == "tie";
        if (o.json)
            std::printf("%s\n", toJson(done).c_str());
        else
            std::printf("%s %s seed %llu: %s (%s) after %.2f s\n", done.game.c_str(), done.mode.c_str(),
                        static_cast<unsigned long long>(seed), done.result.c_str(),
                        done.resultLine.c_str(), done.gameSeconds);
    }
    // The tally is a JSON line even when the games themselves were printed as text.
    if (o.runs > 1) {
        const nlohmann::json tally = {{"runs", o.runs}, {"player_wins", wins}, {"opponent_wins", losses},
                                      {"ties", ties}};
        std::printf("%s\n", tally.dump().c_str());
    }
    return 0;
}

}  // namespace sim::rallyon
