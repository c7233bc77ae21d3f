// arcade-sim's match runner: builds one App per client, opens the game's menu, presses the
// buttons a player would (through the UI events), lets the game's scripted player play, and
// reports what each client saw, on the virtual clock (with --realtime, its frames are paced to
// the wall clock, for a peer that lives on real time).
//
//   arcade-sim match --game G --mode M [--players 1|2] [--overs N|A,B] [--stake K] [--level L]
//                    [--seed S] [--relay HOST:PORT[,HOST:PORT]] [--services URL] [--accuracy A]
//                    [--player NAME] [--realtime] [--json]
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "match/profile/profile.h"
#include "match/referee/innings.h"
#include "sim/runner/session.h"

namespace sim {

enum class Mode { Bot, Public, Private, Practice, Challenge };

struct MatchOptions {
    const match::GameProfile* game = nullptr;
    Mode mode = Mode::Bot;
    int players = 1;
    std::vector<int> overs;    // empty: the first offered; one per client when two are given
    std::optional<int> stake;  // private matches only
    int level = 1;             // challenge level, from 1
    std::uint64_t seed = 1;
    std::string relayHost = "127.0.0.1";
    std::uint16_t relayPort = 0;  // 0: an in-process relay on a free port
    // --relay A,B: client 2's relay (another node of A's cluster, say); unset: A.
    std::optional<std::pair<std::string, std::uint16_t>> secondRelay;
    std::string services;            // base URL of the question and Tambola services
    std::optional<double> accuracy;  // quiz: share of right answers of the scripted answerer
    std::string player;              // the scripted player's strategy; empty: the game's own
    bool json = false;
    // Each frame waits for the wall clock to reach its virtual time, so that the seconds our
    // clients wait (for a bot, for the match to start) are seconds to a peer on real time.
    bool realtime = false;
    // Called once when the match has run this many seconds of game time since both clients
    // left the menu (killing the relay, say); unset: never.
    double interruptAfterSeconds = 0;
    std::function<void()> interrupt;
    // Serviced after every frame from the start: an opponent that is no client of the runner's.
    std::function<void()> afterFrame;
    // Called with every client once the match is over, while its App still stands.
    std::function<void(Client&)> afterMatch;
    // --referee: "auto" (a referee of the program's own on a free port), "off", or HOST:PORT
    // of a running one (its public key in --referee-key).
    std::string referee = "auto";
    std::string refereeKey;
    // Asks the referee about one client's innings: true confirmed, false refused, a null inside
    // when it cannot confirm; absent when the client played no staked innings. Unset: nobody
    // is asked.
    std::function<std::optional<std::optional<bool>>(Client&)> confirm;
};

// Reads the words after the program name ("match", "--game", "cricket", ...). A refusal
// explains itself in one line.
engine::Result<MatchOptions> parseMatchArguments(std::span<const std::string_view> args);
std::string usage();

// Back ends a game's plugin started for a run: their base URL, up while `running` lives.
struct StartedServices {
    std::string url;
    std::shared_ptr<void> running;
};

struct GamePlugin;
struct Report;
// Plays one match of a game through the runner (see playMatchesOf in match_run.h).
using PlayMatch =
    std::function<engine::Result<Report>(const MatchOptions&, const GamePlugin&, Session&)>;

// What a replayed innings sent: each ball's result, and whether it finished.
struct Replayed {
    std::vector<int> results;
    bool finished = false;
};
// Replays an innings log on a fresh client of the game (see replayInningsOf in replay_run.h).
using ReplayInnings =
    std::function<engine::Result<Replayed>(const match::InningsLog&, const GamePlugin&)>;

// What a game brings to the runner: its tag, its scenes, and the scripted player that plays
// them.
struct GamePlugin {
    PlayMatch play;  // playMatchesOf<Tag>(); unset: the runner refuses the game
    // replayInningsOf<Tag>(); unset: its innings are not replayed frame by frame (the quiz)
    ReplayInnings replay;
    SceneRegistration scenes;
    // Readies the scripted player of one client, before its menu opens, and once it is open.
    std::function<void(Client&, const MatchOptions&, int clientIndex)> preparePlayer;
    std::function<void(Client&)> menuOpened;
    // The local per-ball codes the client played; unset: the codes of its own score and
    // answer events.
    std::function<std::vector<int>(Client&)> ballResults;
    // The questions the client played, by `_id` in order (quiz).
    std::function<std::vector<std::string>(Client&)> questionsPlayed;
    // Starts the game's own back ends when --services names none; unset: none needed.
    std::function<engine::Result<StartedServices>(const MatchOptions&)> startServices;
    // Why the scripted player cannot play the strategy named by --player; nothing: it can.
    // Unset: the game's player has no strategies to choose from.
    std::function<std::optional<std::string>(std::string_view player)> refusePlayer;
};

// The seed of one client's scripted player: each client plays differently, and the same again
// for the same match seed.
std::uint64_t playerSeed(const MatchOptions& options, int clientIndex);

struct Opponent {
    std::string id;
    std::string name;  // as this client's result screen shows it
    bool bot = false;
};

struct ClientReport {
    std::string loginId;
    int coinsStart = 0;
    int coinsEnd = 0;
    std::string result;  // "win", "lost" or "draw" as declared; empty: none was declared
    // The match ended for this client: a declared result, or back in the menu after it began
    // (a departure, a stake not taken, a lost connection).
    bool ended = false;
    std::map<std::string, double> scores;  // login id: score shown on the result screen
    std::optional<Opponent> opponent;
    std::optional<std::string> room;  // the private room's name
    std::vector<int> ballResults;
    std::vector<std::string> questions;  // quiz: the `_id`s played, in order
    std::vector<shell::DevHost::Call> hostCalls;
    // The referee's verdict on its innings; absent when nobody was asked.
    std::optional<std::optional<bool>> confirmed;
    std::vector<std::string> toasts;
    std::vector<std::string> scenes;
    int hostBalanceMismatches = 0;
    int hostWallet = 0;
};

struct Report {
    std::string game;
    std::string mode;
    std::uint64_t seed = 1;
    double virtualSeconds = 0;
    bool ended = false;  // every client's match ended in time
    std::vector<ClientReport> clients;
};

class Runner {
public:
    void addGame(std::string key, GamePlugin plugin);
    engine::Result<Report> run(const MatchOptions& options);

private:
    std::map<std::string, GamePlugin, std::less<>> games_;
};

// One JSON object on one line.
std::string toJson(const Report& report);
// A few readable lines.
std::string summary(const Report& report);

}  // namespace sim
