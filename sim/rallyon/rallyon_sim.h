// `arcade-sim rallyon`: one whole team-battle mini-game headless on the virtual clock, with
// scripted fingers playing the player's side (and the second person's in local mode) the way
// people would, and a report of the result.
//
//   arcade-sim rallyon --game vexa|mupo|tindle|kolbo|darro --mode ai|local [--seed S]
//                      [--runs N] [--difficulty 0|1|2] [--player careful|casual|...] [--json]
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/result.h"
#include "rallyon/shell/shell.h"
#include "sim/runner/session.h"

namespace sim::rallyon {

// A headless App with the launch manager and every team-battle scene, on the virtual clock.
class BattleApp {
public:
    explicit BattleApp(std::uint64_t seed = 1);
    ~BattleApp();
    engine::App& app() { return *app_; }
    ::rallyon::RallyonUtility& state();
    // Opens the mini-game's scene as the host or the game-choice screen would, with the teams
    // and the mode set first, and steps into it.
    void open(std::string_view scene, ::rallyon::GameMode mode, int yourTeam = 0, int oppTeam = 1);
    // Frames until the start overlay is gone.
    bool startPlay();
    bool inMenu() const { return app_->activeSceneName() == "Rallyon_Menu"; }

private:
    TempFolder data_;
    std::unique_ptr<engine::App> app_;
};

// The scene of a short name ("mupo": "Rallyon_Mupo"); empty for an unknown one.
std::string sceneOf(std::string_view game);

struct Options {
    std::string game = "mupo";  // the short name: vexa, mupo, tindle, kolbo, darro
    bool local = false;         // a second person instead of the AI
    std::uint64_t seed = 1;
    int runs = 1;                    // seeds seed .. seed + runs - 1
    std::optional<int> difficulty;   // the AI's; unset: the scene's own
    std::string player = "careful";  // a strategy of playerNames(game)
    bool json = false;
};

engine::Result<Options> parse(std::span<const std::string_view> args);
std::string usage();

struct Outcome {
    std::string game, mode, player;
    std::uint64_t seed = 0;
    int userScore = 0, oppScore = 0;
    std::string result;      // win, lost or tie
    std::string resultLine;  // "12 - 8", as the result screen shows it
    double gameSeconds = 0;  // game time from the first tick to the result
};

// Fingers that play one side like a person: they read positions on the screen and touch it.
class ScriptedPlayer {
public:
    virtual ~ScriptedPlayer() = default;
    virtual void frame(engine::App& app) = 0;
};
// A strategy by name, null for an unknown one. "careful" and "casual" play every mode; the
// others (random, idle, the stalls, each game's single repeated inputs) the player's side
// against the AI.
std::unique_ptr<ScriptedPlayer> scriptedPlayer(std::string_view game, std::string_view player,
                                               bool local, std::uint64_t seed);
// The strategies of a game, careful first.
std::vector<std::string> playerNames(std::string_view game);

// Plays one mini-game in an App made for it.
engine::Result<Outcome> play(const Options& options, std::uint64_t seed);
std::string toJson(const Outcome& outcome);

// The subcommand: prints a line per run (JSON with --json) and, for several runs, the tally.
int run(std::span<const std::string_view> args);

}  // namespace sim::rallyon
