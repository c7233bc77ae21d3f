#include "sim/runner/sim.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "relay/server/server.h"
#include "sim/runner/match_run.h"

namespace sim {
namespace {

using engine::Error;
using namespace matchrun;

// Compares with modeName's own texts, so parsing and printing cannot drift apart. A new mode has
// to be added to this list as well, or it stays unknown on the command line.
std::optional<Mode> modeOf(std::string_view name) {
    for (Mode mode : {Mode::Bot, Mode::Public, Mode::Private, Mode::Practice, Mode::Challenge}) {
        if (name == modeName(mode)) return mode;
    }
    return std::nullopt;
}

// Builds the choices for an error message, such as "10, 20, 50" for a list of those three.
std::string offered(const std::vector<double>& list) {
    std::string text;
    for (double value : list) text += (text.empty() ? "" : ", ") + std::to_string(int(value));
    return text;
}

// Refuses what the chosen game and mode do not offer, with the reason.
std::optional<std::pair<std::string, std::uint16_t>> relayAddress(std::string_view text) {
    // Splits at the last colon, so "localhost:4000" gives the host "localhost" and port 4000,
    // while ":4000" and "localhost" are refused. Port 0 is refused too, since a relayPort of 0 in
    // the options asks for an in-process relay.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto port = number(text.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    return std::pair{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(*port)};
}

// Returns the reason for a refusal, or nothing when the options fit together. Match depends on
// these rules without repeating them, for instance when it takes a second client in private mode.
// The game pointer must be set, as it is dereferenced at once.
std::optional<std::string> refusal(const MatchOptions& o) {
    const match::GameProfile& game = *o.game;
    const std::string title(game.title);
    const bool twoPlayerMode = o.mode == Mode::Public || o.mode == Mode::Private;
    if (o.players == 2 && !twoPlayerMode) return "--players 2 needs --mode public or private";
    if (o.secondRelay && o.players != 2) return "--relay A,B needs --players 2";
    if (o.mode == Mode::Private && o.players != 2) {
        return "a private match needs --players 2: client 2 joins the room client 1 shows";
    }
    if (o.mode == Mode::Practice && !game.hasPractice()) {
        return title + " has no practice match; its third mode is the challenge";
    }
    if (o.mode == Mode::Challenge && !game.hasChallenge()) {
        return title + " has no challenge levels; its third mode is the practice match";
    }
    if (o.stake && o.mode != Mode::Private) {
        return "--stake is chosen in the private panel only; " + title + "'s " + modeName(o.mode) +
               " matches have a fixed stake";
    }
    // The stake is reached by pressing through the list, so a value outside it has no number of
    // presses that leads there.
    if (o.stake && indexIn(menuValues().privateStakes, *o.stake) < 0) {
        return "stake " + std::to_string(*o.stake) + " is not offered: choose " +
               offered(menuValues().privateStakes);
    }
    if (!o.overs.empty()) {
        if (!game.usesOvers()) return title + " has no overs";
        // A private match has the chooser in its creation panel; public and bot matches have one
        // only in games whose profile says so.
        const bool chooser =
            o.mode == Mode::Private ||
            (game.publicOverChooser && (o.mode == Mode::Public || o.mode == Mode::Bot));
        if (!chooser)
            return "--overs is not chosen in " + title + "'s " + modeName(o.mode) + " matches";
        // One value with two players is fine, as both then use it; two values with one player
        // would leave the second without a client.
        if (o.overs.size() > static_cast<std::size_t>(o.players))
            return "--overs A,B needs --players 2";
        if (o.mode == Mode::Private && o.overs.size() > 1) {
            return "in a private match the creator chooses the overs: give one value";
        }
        for (int overs : o.overs) {
            if (indexIn(menuValues().overs, overs) < 0) {
                return "overs " + std::to_string(overs) + " is not offered: choose " +
                       offered(menuValues().overs);
            }
        }
    }
    if (o.accuracy && !game.needsQuestions) return "--accuracy is for the quiz's answerer";
    // The level has no unset state, so an explicit --level 1 outside challenge mode cannot be told
    // from the default and passes.
    if (o.level != 1 && o.mode != Mode::Challenge) return "--level is for --mode challenge";
    if (o.level < 1) return "--level counts from 1";
    return std::nullopt;
}

// Scores are whole numbers in every game; they print without a fraction.
nlohmann::json scoresJson(const std::map<std::string, double>& scores) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [id, score] : scores) {
        // Converts to a whole number and back to see whether anything is lost: 12.0 is written as
        // 12, while 7.5 stays as it is.
        if (score == static_cast<double>(static_cast<long long>(score))) {
            out[id] = static_cast<long long>(score);
        } else {
            out[id] = score;
        }
    }
    return out;
}

// Writes a call as a flat array with the method first, such as ["method", 50, 950], and keeps
// numbers as numbers where the text form would lose the type.
nlohmann::json hostCallJson(const shell::DevHost::Call& call) {
    nlohmann::json line = nlohmann::json::array({call.method});
    for (const engine::HostArg& arg : call.args) {
        if (const auto* value = std::get_if<std::int32_t>(&arg)) {
            line.push_back(*value);
        } else {
            line.push_back(std::get<std::string>(arg));
        }
    }
    return line;
}

// Runs `then` after each frame, then waits until the wall clock has caught up with the frames'
// virtual time. A frame that took longer is followed by the next at once, so the virtual clock
// never lags the wall by more than one slow frame.
std::function<void()> pacedToWallClock(std::function<void()> then) {
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(engine::AppConfig{}.frameSeconds));
    auto due = std::make_shared<Clock::time_point>(Clock::now());
    return [frame, due, then = std::move(then)] {
        if (then) then();
        *due += frame;
        std::this_thread::sleep_until(*due);
    };
}

}  // namespace

// Uses another multiplier than the seeds of the Apps, so a scripted player does not simply repeat
// its App's draws. Seed 2 with client index 1 gives 15839.
std::uint64_t playerSeed(const MatchOptions& options, int clientIndex) {
    return options.seed * 7919 + static_cast<std::uint64_t>(clientIndex);
}

std::string usage() {
    std::string games;
    for (const match::GameProfile* game : match::allProfiles())
        games += (games.empty() ? "" : "|") + std::string(game->key);
    return "usage: arcade-sim match --game " + games +
           "\n"
           "                        --mode bot|public|private|practice|challenge\n"
           "                        [--players 1|2] [--overs N|A,B] [--stake K] [--level L]\n"
           "                        [--seed S] [--relay HOST:PORT[,HOST:PORT]] [--services URL]\n"
           "                        [--accuracy A] [--player NAME] [--realtime]\n"
           "                        [--referee auto|off|HOST:PORT] [--referee-key KEY] [--json]\n"
           "  --player: careful, casual, random, idle, or one repeated input (the game's list)\n"
           "  --realtime: frames paced to the wall clock (60 a second), for a peer on real time\n"
           "  --referee: who confirms each staked innings by replaying it (auto: a referee of\n"
           "             its own on a free port; off: nobody)\n";
}

engine::Result<MatchOptions> parseMatchArguments(std::span<const std::string_view> args) {
    if (args.empty() || args[0] != "match") return Error{"the first word must be \"match\""};
    MatchOptions options;
    bool haveMode = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        if (flag == "--json") {
            options.json = true;
            continue;
        }
        if (flag == "--realtime") {
            options.realtime = true;
            continue;
        }
        if (i + 1 >= args.size()) return Error{std::string(flag) + " needs a value"};
        const std::string_view value = args[++i];
        if (flag == "--game") {
            options.game = match::findProfile(value);
            if (!options.game) return Error{"unknown game \"" + std::string(value) + "\""};
        } else if (flag == "--mode") {
            const std::optional<Mode> mode = modeOf(value);
            if (!mode) return Error{"unknown mode \"" + std::string(value) + "\""};
            options.mode = *mode;
            haveMode = true;
        } else if (flag == "--players") {
            const auto players = number(value);
            if (!players || (*players != 1 && *players != 2)) return Error{"--players is 1 or 2"};
            options.players = static_cast<int>(*players);
        } else if (flag == "--overs") {
            options.overs.clear();
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                const auto overs = number(rest.substr(0, comma));
                if (!overs || *overs < 1 || *overs > 100) return Error{"--overs takes N or A,B"};
                options.overs.push_back(static_cast<int>(*overs));
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            if (options.overs.empty() || options.overs.size() > 2)
                return Error{"--overs takes N or A,B"};
        } else if (flag == "--stake") {
            const auto stake = number(value);
            if (!stake || *stake < 0 || *stake > 1000000)
                return Error{"--stake takes a number of coins"};
            options.stake = static_cast<int>(*stake);
        } else if (flag == "--level") {
            const auto level = number(value);
            if (!level || *level < 1 || *level > 1000) return Error{"--level counts from 1"};
            options.level = static_cast<int>(*level);
        } else if (flag == "--seed") {
            const auto seed = number(value);
            if (!seed || *seed < 0) return Error{"--seed takes a whole number"};
            options.seed = static_cast<std::uint64_t>(*seed);
        } else if (flag == "--relay") {
            // A,B: client 1 reaches the relay at A, client 2 the one at B.
            const std::size_t comma = value.find(',');
            const auto first = relayAddress(value.substr(0, comma));
            const auto second = comma == std::string_view::npos
                                    ? first
                                    : relayAddress(value.substr(comma + 1));
            if (!first || !second) return Error{"--relay takes HOST:PORT or HOST:PORT,HOST:PORT"};
            std::tie(options.relayHost, options.relayPort) = *first;
            options.secondRelay.reset();
            if (comma != std::string_view::npos) options.secondRelay = *second;
        } else if (flag == "--referee") {
            options.referee = std::string(value);
        } else if (flag == "--referee-key") {
            options.refereeKey = std::string(value);
        } else if (flag == "--player") {
            options.player = std::string(value);
        } else if (flag == "--services") {
            options.services = std::string(value);
        } else if (flag == "--accuracy") {
            double accuracy = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), accuracy);
            if (error != std::errc() || end != value.data() + value.size() || !(accuracy >= 0) ||
                accuracy > 1) {
                return Error{"--accuracy takes a share from 0 to 1"};
            }
            options.accuracy = accuracy;
        } else {
            return Error{"unknown option " + std::string(flag)};
        }
    }
    if (!options.game) return Error{"--game is required"};
    if (!haveMode) return Error{"--mode is required"};
    if (std::optional<std::string> refused = refusal(options)) return Error{*refused};
    return options;
}

// A second plugin under the same key replaces the first.
void Runner::addGame(std::string key, GamePlugin plugin) {
    games_[std::move(key)] = std::move(plugin);
}

engine::Result<Report> Runner::run(const MatchOptions& options) {
    if (std::optional<std::string> refused = refusal(options)) return Error{*refused};
    const auto plugin = games_.find(options.game->key);
    if (plugin == games_.end()) {
        return Error{"no scripted player for " + std::string(options.game->title) + " (" +
                     std::string(options.game->key) + ") yet: its game is not built"};
    }
    // A plugin that binds no tag is refused: taking it for another game would report a match
    // that was never played.
    if (!plugin->second.play) {
        return Error{"the runner knows no game \"" + std::string(options.game->key) + "\""};
    }
    if (!options.player.empty()) {
        const GamePlugin& game = plugin->second;
        if (!game.refusePlayer) {
            return Error{std::string(options.game->title) + "'s scripted player has no strategies"};
        }
        if (std::optional<std::string> refused = game.refusePlayer(options.player))
            return Error{*refused};
    }
    std::unique_ptr<relay::Server> relay;
    std::uint16_t port = options.relayPort;
    if (port == 0) {
        relay::ServerOptions serverOptions;
        serverOptions.log = [](const std::string&) {};
        relay = std::make_unique<relay::Server>(serverOptions);
        relay::Result<std::uint16_t> started = relay->start();
        if (!started) return Error{"the in-process relay did not start: " + started.error()};
        port = started.value();
    }
    // The game's own back ends, unless the options name some.
    MatchOptions served = options;
    std::shared_ptr<void> services;
    if (served.services.empty() && plugin->second.startServices) {
        engine::Result<StartedServices> started = plugin->second.startServices(served);
        if (!started) return Error{"the services did not start: " + started.error()};
        served.services = started.value().url;
        services = started.value().running;
    }
    Session session(served.relayHost, port, plugin->second.scenes);
    session.afterFrame =
        options.realtime ? pacedToWallClock(options.afterFrame) : options.afterFrame;
    return plugin->second.play(served, plugin->second, session);
}

std::string toJson(const Report& report) {
    nlohmann::json clients = nlohmann::json::array();
    for (const ClientReport& c : report.clients) {
        nlohmann::json calls = nlohmann::json::array();
        for (const auto& call : c.hostCalls) calls.push_back(hostCallJson(call));
        nlohmann::json opponent = nullptr;
        if (c.opponent) {
            opponent = {
                {"id", c.opponent->id}, {"name", c.opponent->name}, {"bot", c.opponent->bot}};
        }
        clients.push_back(
            {{"login_id", c.loginId},
             {"coins_start", c.coinsStart},
             {"coins_end", c.coinsEnd},
             {"result", c.result.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.result)},
             {"ended", c.ended},
             {"scores", scoresJson(c.scores)},
             {"opponent", opponent},
             {"room", c.room ? nlohmann::json(*c.room) : nlohmann::json(nullptr)},
             {"ball_results", c.ballResults},
             {"questions", c.questions},
             {"host_calls", calls},
             {"toasts", c.toasts},
             {"scenes", c.scenes}});
        if (c.confirmed) {
            clients.back()["confirmed"] =
                *c.confirmed ? nlohmann::json(**c.confirmed) : nlohmann::json(nullptr);
        }
    }
    const nlohmann::json out = {{"game", report.game},   {"mode", report.mode},
                                {"seed", report.seed},   {"virtual_seconds", report.virtualSeconds},
                                {"ended", report.ended}, {"clients", clients}};
    return out.dump();
}

// The short form for people: one heading, then a line per client. The module's coins and the
// host's wallet stand side by side, so a difference between the two balances shows at once.
std::string summary(const Report& report) {
    std::ostringstream out;
    out << report.game << " " << report.mode << " (seed " << report.seed
        << "): " << report.virtualSeconds << " s of game time\n";
    for (const ClientReport& c : report.clients) {
        out << "  " << c.loginId << ": " << (c.result.empty() ? "no result" : c.result)
            << (c.ended ? "" : " (the match did not end)") << ", coins " << c.coinsStart << " -> "
            << c.coinsEnd << " (host wallet " << c.hostWallet << ")";
        if (c.opponent)
            out << ", against " << c.opponent->name << (c.opponent->bot ? " (bot)" : "");
        if (c.room) out << ", room " << *c.room;
        out << "\n";
    }
    return out.str();
}

}  // namespace sim
