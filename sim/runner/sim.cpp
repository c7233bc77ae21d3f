#include "sim/runner/sim.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/storage/storage.h"
#include "match/framework/match.h"
#include "relay/server/server.h"
#include "scenes/menus/menus.h"
#include "shell/launch/launch.h"

namespace sim {
namespace {

using engine::Error;

constexpr double kMatchSeconds = 900;  // a whole match, of any length the menus offer
constexpr double kPayoutSeconds = 3;   // after the result: winnings, coins, toasts
constexpr int kStartingCoins = 1000;   // every client's wallet

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Bot:
            return "bot";
        case Mode::Public:
            return "public";
        case Mode::Private:
            return "private";
        case Mode::Practice:
            return "practice";
        case Mode::Challenge:
            return "challenge";
    }
    return "bot";
}

std::optional<Mode> modeOf(std::string_view name) {
    for (Mode mode : {Mode::Bot, Mode::Public, Mode::Private, Mode::Practice, Mode::Challenge}) {
        if (name == modeName(mode)) return mode;
    }
    return std::nullopt;
}

std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The scene values the menus offer, as the runner presses its way to them.
const scenes::MenuSceneValues& menuValues() {
    static const scenes::MenuSceneValues values;
    return values;
}

int indexIn(const std::vector<double>& list, int value) {
    const auto found = std::find(list.begin(), list.end(), static_cast<double>(value));
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::string offered(const std::vector<double>& list) {
    std::string text;
    for (double value : list) text += (text.empty() ? "" : ", ") + std::to_string(int(value));
    return text;
}

// Refuses what the chosen game and mode do not offer, with the reason.
std::optional<std::pair<std::string, std::uint16_t>> relayAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto port = number(text.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    return std::pair{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(*port)};
}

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
    if (o.stake && indexIn(menuValues().privateStakes, *o.stake) < 0) {
        return "stake " + std::to_string(*o.stake) + " is not offered: choose " +
               offered(menuValues().privateStakes);
    }
    if (!o.overs.empty()) {
        if (!game.usesOvers()) return title + " has no overs";
        const bool chooser =
            o.mode == Mode::Private ||
            (game.publicOverChooser && (o.mode == Mode::Public || o.mode == Mode::Bot));
        if (!chooser)
            return "--overs is not chosen in " + title + "'s " + modeName(o.mode) + " matches";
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
    if (o.level != 1 && o.mode != Mode::Challenge) return "--level is for --mode challenge";
    if (o.level < 1) return "--level counts from 1";
    return std::nullopt;
}

// Calls f with the game's tag value. A game the runner does not know is refused: taking it
// for another would report a match that was never played.
template <class F>
engine::Result<Report> withGame(const match::GameProfile& game, F&& f) {
    if (game.key == "cricket") return f(match::Cricket{});
    if (game.key == "pogwick") return f(match::Pogwick{});
    if (game.key == "superover") return f(match::Superover{});
    if (game.key == "quiz") return f(match::Quiz{});
    return Error{"the runner knows no game \"" + std::string(game.key) + "\""};
}

// What one client's relay traffic tells the report: its own per-ball codes and the private
// room it was in.
struct Witness : relay::Listener {
    Witness(Client& client, const match::GameProfile& game) : client(client), game(game) {
        client.link().addListener(this);
    }
    ~Witness() override { client.link().removeListener(this); }
    void onJoinedRoom() override {
        const std::string& name = client.link().room()->name;
        if (name.rfind(std::string(game.roomPrefix), 0) == 0) room = name;
    }
    void onEvent(const relay::Event& event) override {
        if (event.sender != client.link().localActor()) return;
        const std::optional<match::MatchEvent> meaning = game.eventOf(event.code);
        if (meaning == match::MatchEvent::RequestScore && event.payload.size() >= 5) {
            ballResults.push_back(static_cast<int>(number(event.payload[3]).value_or(0)));
        } else if (meaning == match::MatchEvent::RightAnswer ||
                   meaning == match::MatchEvent::WrongAnswer) {
            ballResults.push_back(event.code);
        }
    }
    Client& client;
    const match::GameProfile& game;
    std::optional<std::string> room;
    std::vector<int> ballResults;
};

double lastNumber(const std::string& text) {
    const std::size_t space = text.find_last_of(' ');
    const std::string tail = space == std::string::npos ? text : text.substr(space + 1);
    return static_cast<double>(number(tail).value_or(0));
}

class Match {
public:
    Match(const MatchOptions& options, const GamePlugin& plugin, Session& session)
        : options_(options), plugin_(plugin), session_(session) {}

    template <class G>
    engine::Status play() {
        for (int i = 0; i < options_.players; ++i) {
            ClientOptions client;
            client.login = "sim-" + std::to_string(i + 1);
            client.seed = options_.seed * 1000 + static_cast<std::uint64_t>(i + 1);
            client.coins = kStartingCoins;
            if (!options_.services.empty()) client.servicesUrl = options_.services;
            if (i == 1 && options_.secondRelay) {
                std::tie(client.relayHost, client.relayPort) = *options_.secondRelay;
            }
            Client& made = session_.addClient(client);
            clients_.push_back(&made);
            witnesses_.push_back(std::make_unique<Witness>(made, G::profile()));
            if (plugin_.preparePlayer) plugin_.preparePlayer(made, options_, i);
            if (options_.mode == Mode::Challenge) {
                engine::App::Scope scope(made.app());
                auto& stored = engine::storedSettings(made.app());
                stored.setInt(G::profile().challengeKey, options_.level - 1);
            }
            if (!session_.enterMenu<G>(made))
                return Error{"the menu of " + made.login() + " did not open"};
            if (plugin_.menuOpened) plugin_.menuOpened(made);
            if (engine::Status level = checkLevel<G>(made); !level) return level;
        }
        if (engine::Status started = start<G>(); !started) return started;
        // A match that does not end is reported all the same, as far as it went.
        const double begun = clients_[0]->app().time().unscaledTime();
        bool interrupted = !options_.interrupt;
        session_.runUntil(
            [&] {
                if (!interrupted && clients_[0]->app().time().unscaledTime() - begun >=
                                        options_.interruptAfterSeconds) {
                    interrupted = true;
                    options_.interrupt();
                }
                return allEnded<G>();
            },
            kMatchSeconds);
        session_.runFor(kPayoutSeconds);
        return engine::Status::success();
    }

    template <class G>
    Report report() {
        Report report;
        report.game = std::string(G::profile().key);
        report.mode = modeName(options_.mode);
        report.seed = options_.seed;
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            Client& client = *clients_[i];
            report.virtualSeconds =
                std::max(report.virtualSeconds, client.app().time().unscaledTime());
            report.clients.push_back(describe<G>(client, *witnesses_[i]));
        }
        report.ended = std::all_of(report.clients.begin(), report.clients.end(),
                                   [](const ClientReport& c) { return c.ended; });
        return report;
    }

private:
    template <class G>
    engine::Status checkLevel(Client& client) {
        if (options_.mode != Mode::Challenge) return engine::Status::success();
        engine::App::Scope scope(client.app());
        const std::size_t levels = match::GS<G>::Inst->_challengeList.size();
        if (static_cast<std::size_t>(options_.level) <= levels) return engine::Status::success();
        return Error{"level " + std::to_string(options_.level) + ": " +
                     std::string(G::profile().title) + " has " + std::to_string(levels) +
                     " challenge levels"};
    }

    template <class G>
    engine::Status start() {
        Client& first = *clients_[0];
        switch (options_.mode) {
            case Mode::Bot:
            case Mode::Public:
                for (std::size_t i = 0; i < clients_.size(); ++i) {
                    if (engine::Status joined = joinPublic<G>(*clients_[i], oversFor(i)); !joined)
                        return joined;
                }
                return engine::Status::success();
            case Mode::Private:
                return playPrivate<G>(first, *clients_[1]);
            case Mode::Practice:
                return pressOrFail(first, stage(first), "tutorial");
            case Mode::Challenge:
                return pressOrFail(first, stage(first), "challenge");
        }
        return engine::Status::success();
    }

    int oversFor(std::size_t client) const {
        if (options_.overs.empty()) return 0;
        return options_.overs[std::min(client, options_.overs.size() - 1)];
    }

    engine::GameObject* stage(Client& client) { return client.app().find("Stage"); }

    template <class T>
    engine::GameObject* screen(Client& client) {
        engine::App::Scope scope(client.app());
        T* found = client.app().template findComponent<T>();
        return found ? &found->gameObject() : nullptr;
    }

    engine::Status pressOrFail(Client& client, engine::GameObject* root, std::string_view name) {
        if (session_.press(client, root, name)) return engine::Status::success();
        return Error{client.login() + ": no button \"" + std::string(name) + "\" to press"};
    }

    // Presses "plus" (or "oplus") until the value shown is the wanted one.
    engine::Status step(Client& client, engine::GameObject* panel, const std::vector<double>& list,
                        int wanted, const std::string& button) {
        const int steps = indexIn(list, wanted);
        for (int i = 0; i < steps; ++i) {
            if (engine::Status pressed = pressOrFail(client, panel, button); !pressed)
                return pressed;
        }
        return engine::Status::success();
    }

    template <class G>
    engine::Status joinPublic(Client& client, int overs) {
        if (engine::Status pressed = pressOrFail(client, stage(client), "playwatch"); !pressed)
            return pressed;
        if (G::profile().publicOverChooser) {
            engine::GameObject* panel = screen<match::cricket_globalUI>(client);
            if (overs) {
                if (engine::Status stepped =
                        step(client, panel, menuValues().overs, overs, "oplus");
                    !stepped)
                    return stepped;
            }
            if (engine::Status played = pressOrFail(client, panel, "play"); !played) return played;
        }
        if (!session_.runUntil([&] { return client.link().inRoom(); }, 30)) {
            return Error{client.login() + " found no room: " + lastToast(client)};
        }
        return engine::Status::success();
    }

    template <class G>
    engine::Status playPrivate(Client& creator, Client& joiner) {
        using Panel = match::privateUI<G>;
        if (engine::Status pressed = pressOrFail(creator, stage(creator), "private"); !pressed)
            return pressed;
        engine::GameObject* panel = screen<Panel>(creator);
        if (engine::Status pressed = pressOrFail(creator, panel, "firstPanel/create"); !pressed)
            return pressed;
        if (options_.stake) {
            if (engine::Status stepped = step(creator, panel, menuValues().privateStakes,
                                              *options_.stake, "secondPanel/plus");
                !stepped)
                return stepped;
        }
        if (!options_.overs.empty()) {
            if (engine::Status stepped = step(creator, panel, menuValues().overs, options_.overs[0],
                                              "secondPanel/oplus");
                !stepped)
                return stepped;
        }
        if (engine::Status pressed = pressOrFail(creator, panel, "secondPanel/create"); !pressed)
            return pressed;
        if (!session_.runUntil([&] { return creator.link().inRoom(); }, 30)) {
            return Error{creator.login() +
                         " could not create a private room: " + lastToast(creator)};
        }
        const std::string code = shownCode<G>(creator);
        if (engine::Status pressed = pressOrFail(joiner, stage(joiner), "private"); !pressed)
            return pressed;
        engine::GameObject* join = screen<Panel>(joiner);
        if (engine::Status pressed = pressOrFail(joiner, join, "firstPanel/join"); !pressed)
            return pressed;
        if (!session_.type(joiner, join, "codeField", code))
            return Error{"could not type the room code"};
        if (engine::Status pressed = pressOrFail(joiner, join, "thirdPanel/join"); !pressed)
            return pressed;
        if (!session_.runUntil([&] { return joiner.link().inRoom(); }, 30)) {
            return Error{joiner.login() + " could not join room " + code + ": " +
                         lastToast(joiner)};
        }
        return engine::Status::success();
    }

    // The code as the creator's waiting screen shows it, after the "room code" caption.
    template <class G>
    std::string shownCode(Client& client) {
        engine::App::Scope scope(client.app());
        const std::string& caption = shell::game_utility::Inst->_localData.roomCodeMsg;
        const std::string shown = match::menuUI<G>::Inst->_waitingUI->privateRoomCodeTxt->text;
        return shown.substr(std::min(caption.size(), shown.size()));
    }

    static std::string lastToast(Client& client) {
        const auto toasts = client.toasts();
        return toasts.empty() ? "no message" : toasts.back();
    }

    template <class G>
    bool ended(Client& client) {
        engine::App::Scope scope(client.app());
        if (match::winUI<G>* results = match::winUI<G>::Inst; results && results->isResultDeclared)
            return true;
        if constexpr (match::hasChallengeLevels<G>) {
            if (match::challengeWinUI<G>::Inst) return true;
        }
        return leftTheMatch<G>(client);
    }

    // Back in the menu after the match scene had loaded.
    template <class G>
    static bool leftTheMatch(Client& client) {
        const std::vector<std::string>& scenes = client.scenes();
        const auto match = std::find(scenes.begin(), scenes.end(), G::profile().matchScene);
        return match != scenes.end() && scenes.back() == G::profile().menuScene;
    }

    template <class G>
    bool allEnded() {
        return std::all_of(clients_.begin(), clients_.end(),
                           [&](Client* c) { return ended<G>(*c); });
    }

    template <class G>
    ClientReport describe(Client& client, const Witness& witness) {
        engine::App::Scope scope(client.app());
        ClientReport out;
        out.loginId = client.login();
        out.coinsStart = kStartingCoins;
        out.coinsEnd = client.coins();
        out.hostWallet = client.host().wallet();
        out.hostBalanceMismatches = client.host().balanceMismatches();
        out.room = witness.room;
        out.ballResults = plugin_.ballResults ? plugin_.ballResults(client) : witness.ballResults;
        if (plugin_.questionsPlayed) out.questions = plugin_.questionsPlayed(client);
        out.hostCalls = client.host().calls();
        out.toasts = client.toasts();
        out.scenes = client.scenes();
        out.ended = ended<G>(client);
        if (options_.confirm) out.confirmed = options_.confirm(client);
        if (match::winUI<G>* results = match::winUI<G>::Inst;
            results && results->isResultDeclared) {
            describeResult(*results, out);
        } else if constexpr (match::hasChallengeLevels<G>) {
            if (match::challengeWinUI<G>* level = match::challengeWinUI<G>::Inst) {
                out.result = level->nextBtn && level->nextBtn->interactable ? "win" : "lost";
            }
        }
        return out;
    }

    template <class G>
    void describeResult(match::winUI<G>& results, ClientReport& out) {
        const double mine = results.player1 ? results.player1->playerInfo.score : 0;
        const double theirs = results.player2 ? results.player2->playerInfo.score : 0;
        if (results.opponentLeft || mine > theirs) {
            out.result = "win";
        } else {
            out.result = mine == theirs ? "draw" : "lost";
        }
        if (results.playerScores.size() > 1) {
            out.scores[out.loginId] = lastNumber(results.playerScores[0]->text);
            match::qPlayer<G>* other = results.player2 ? results.player2.get() : nullptr;
            if (!other && match::MatchController<G>::Inst &&
                match::MatchController<G>::Inst->_gamePlayers.size() > 1) {
                other = match::MatchController<G>::Inst->_gamePlayers[1].get();
            }
            if (other) {
                out.scores[other->playerInfo._id] = lastNumber(results.playerScores[1]->text);
                const match::GS<G>* settings = match::GS<G>::Inst;
                out.opponent =
                    Opponent{other->playerInfo._id, results.playerNames[1]->text,
                             settings && settings->opponentInfo._id == other->playerInfo._id};
            }
        }
    }

    const MatchOptions& options_;
    const GamePlugin& plugin_;
    Session& session_;
    std::vector<Client*> clients_;
    std::vector<std::unique_ptr<Witness>> witnesses_;
};

// Scores are whole numbers in every game; they print without a fraction.
nlohmann::json scoresJson(const std::map<std::string, double>& scores) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [id, score] : scores) {
        if (score == static_cast<double>(static_cast<long long>(score))) {
            out[id] = static_cast<long long>(score);
        } else {
            out[id] = score;
        }
    }
    return out;
}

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

std::uint64_t playerSeed(const MatchOptions& options, int clientIndex) {
    return options.seed * 7919 + static_cast<std::uint64_t>(clientIndex);
}

std::string usage() {
    return "usage: arcade-sim match --game cricket|pogwick|superover|quiz\n"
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
    Match match(served, plugin->second, session);
    return withGame(*options.game, [&](auto tag) -> engine::Result<Report> {
        using G = decltype(tag);
        if (engine::Status played = match.play<G>(); !played) return Error{played.error()};
        if (options.afterMatch) {
            for (const auto& client : session.clients()) options.afterMatch(*client);
        }
        return match.report<G>();
    });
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
