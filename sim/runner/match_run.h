// The runner's match, written once over a game tag: a plugin binds its game's tag with
// `playMatchesOf<Tag>()`, so the runner itself names no game.
#pragma once

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/storage.h"
#include "match/framework/match.h"
#include "scenes/menus/menus.h"
#include "shell/launch/launch.h"
#include "sim/runner/sim.h"

namespace sim {
namespace matchrun {

using engine::Error;

constexpr double kMatchSeconds = 900;  // a whole match, of any length the menus offer
constexpr double kPayoutSeconds = 3;   // after the result: winnings, coins, toasts
constexpr int kStartingCoins = 1000;   // every client's wallet

// A value outside the enum falls through the switch to "bot".
inline const char* modeName(Mode mode) {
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

// Accepts a whole decimal integer and nothing else: "12" gives 12, while "12a", "+5", " 5", an
// empty text and a value too large for long long all give nullopt.
inline std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The scene values the menus offer, as the runner presses its way to them.
inline const scenes::MenuSceneValues& menuValues() {
    static const scenes::MenuSceneValues values;
    return values;
}

// The position of a value in a menu list, which is also how many presses lead to it from the first
// entry: 5 in {2, 5, 10} gives 1. A value that is not listed gives -1, which step turns into no
// presses.
inline int indexIn(const std::vector<double>& list, int value) {
    const auto found = std::find(list.begin(), list.end(), static_cast<double>(value));
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// What one client's relay traffic tells the report: its own per-ball codes and the private
// room it was in.
struct Witness : relay::Listener {
    // The link holds this object's address from here until the destructor takes it back, so the
    // client must outlive its witness and the witness must not move in memory.
    Witness(Client& client, const match::GameProfile& game) : client(client), game(game) {
        client.link().addListener(this);
    }
    ~Witness() override { client.link().removeListener(this); }
    void onJoinedRoom() override {
        const std::string& name = client.link().room()->name;
        // Rooms without the game's prefix leave the field unset, so public rooms are not reported
        // as private ones.
        if (name.rfind(std::string(game.roomPrefix), 0) == 0) room = name;
    }
    void onEvent(const relay::Event& event) override {
        // Events of the other players come through the same listener; without this test their
        // balls would be mixed with the client's own.
        if (event.sender != client.link().localActor()) return;
        const std::optional<match::MatchEvent> meaning = game.eventOf(event.code);
        // A score event carries the ball's result in payload item 3, and text that is not a number
        // counts as 0. For an answer event the event code itself is the result. Codes the game
        // gives no meaning match neither branch.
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

// Reads the integer after the last space, or the whole text when there is none: "Score 120" and
// "120" both give 120. A last word that is not an integer gives 0.
inline double lastNumber(const std::string& text) {
    const std::size_t space = text.find_last_of(' ');
    const std::string tail = space == std::string::npos ? text : text.substr(space + 1);
    return static_cast<double>(number(tail).value_or(0));
}

// Drives one match through the real menus and then describes it. Call play first, then report,
// which reads the clients play added. The options, plugin and session are held by reference and
// must outlive the object. Methods templated on G reach the game's own screens and settings
// through its tag.
class Match {
public:
    Match(const MatchOptions& options, const GamePlugin& plugin, Session& session)
        : options_(options), plugin_(plugin), session_(session) {}

    template <class G>
    engine::Status play() {
        for (int i = 0; i < options_.players; ++i) {
            ClientOptions client;
            client.login = "sim-" + std::to_string(i + 1);
            // Each client gets its own seed, and a run's seeds can be repeated: seed 7 gives 7001
            // to the first client and 7002 to the second.
            client.seed = options_.seed * 1000 + static_cast<std::uint64_t>(i + 1);
            client.coins = kStartingCoins;
            if (!options_.services.empty()) client.servicesUrl = options_.services;
            // Only the second client goes to the other relay, which puts two players of one match
            // on different servers.
            if (i == 1 && options_.secondRelay) {
                std::tie(client.relayHost, client.relayPort) = *options_.secondRelay;
            }
            Client& made = session_.addClient(client);
            clients_.push_back(&made);
            witnesses_.push_back(std::make_unique<Witness>(made, G::profile()));
            if (plugin_.preparePlayer) plugin_.preparePlayer(made, options_, i);
            // The level is stored before the menu opens and after the plugin's preparation, so the
            // menu starts with it and the plugin cannot overwrite it. Options count levels from 1
            // and the setting from 0: level 3 is stored as 2.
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
        // Starting as true when there is no hook keeps the empty function from being called.
        // Otherwise the flag makes the hook fire once, although the condition is tested again and
        // again.
        bool interrupted = !options_.interrupt;
        session_.runUntil(
            [&] {
                // Measured on the first client's unscaled clock from the moment the match was
                // started, so a changed time scale does not shift it. With a start at 40 and a
                // delay of 10, the hook runs at the first test at or after 50.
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

    // Collects one entry per client in the order they were added. The run's length is the longest
    // client clock, and the match counts as ended only if every client's part did.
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
        // Inst is read inside the client's scope because several apps live in this process, each
        // with its own game state.
        engine::App::Scope scope(client.app());
        const std::size_t levels = match::GS<G>::Inst->_challengeList.size();
        // Levels count from 1, so with 12 levels in the list 12 passes and 13 is an error.
        if (static_cast<std::size_t>(options_.level) <= levels) return engine::Status::success();
        return Error{"level " + std::to_string(options_.level) + ": " +
                     std::string(G::profile().title) + " has " + std::to_string(levels) +
                     " challenge levels"};
    }

    // Bot and public matches take the same path through the menus. Private mode uses the first two
    // clients, so it needs at least two players; practice and challenge press a button on the
    // first client only.
    template <class G>
    engine::Status start() {
        Client& first = *clients_[0];
        switch (options_.mode) {
            case Mode::Bot:
            case Mode::Public:
                for (std::size_t i = 0; i < clients_.size(); ++i) {
                    // One client at a time: joinPublic returns once its client is in a room, so
                    // the first room exists before the next client looks for one.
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

    // The overs a client asks for; clients beyond the list share its last entry, so {2, 5} gives
    // 2, 5, 5 to three clients. Zero means no wish and leaves the menu's own choice.
    int oversFor(std::size_t client) const {
        if (options_.overs.empty()) return 0;
        return options_.overs[std::min(client, options_.overs.size() - 1)];
    }

    engine::GameObject* stage(Client& client) { return client.app().find("Stage"); }

    // Finds a screen by its component type in the client's app, null when there is none.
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
        // The presses are counted in advance and the display is not read, so the panel must still
        // stand on the list's first entry. With {2, 5, 10}, a wish for 10 takes two presses.
        const int steps = indexIn(list, wanted);
        for (int i = 0; i < steps; ++i) {
            if (engine::Status pressed = pressOrFail(client, panel, button); !pressed)
                return pressed;
        }
        return engine::Status::success();
    }

    // Goes from the menu into a public room. Games without an over chooser start looking for a
    // room on the first press; the others wait until play is pressed on the panel.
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
        // Joining goes through the relay and takes several frames, so the session keeps running
        // for up to 30 seconds. On failure the last toast usually holds what the player would have
        // been told.
        if (!session_.runUntil([&] { return client.link().inRoom(); }, 30)) {
            return Error{client.login() + " found no room: " + lastToast(client)};
        }
        return engine::Status::success();
    }

    // The creator opens a room and the joiner enters it with the code from the creator's screen,
    // as two people would. The order matters: the code is read only once the creator is in the
    // room, and the joiner's menu is not touched before that.
    template <class G>
    engine::Status playPrivate(Client& creator, Client& joiner) {
        using Panel = match::privateUI<G>;
        if (engine::Status pressed = pressOrFail(creator, stage(creator), "private"); !pressed)
            return pressed;
        engine::GameObject* panel = screen<Panel>(creator);
        if (engine::Status pressed = pressOrFail(creator, panel, "firstPanel/create"); !pressed)
            return pressed;
        // Stake and overs are chosen on the creator's side only, and before create is pressed,
        // since that press makes the room.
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
        // Cuts off as many characters as the caption has: with the caption "Code: ", "Code: 4821"
        // leaves "4821". The min keeps substr from throwing when the text is shorter than the
        // caption, which then gives an empty code.
        return shown.substr(std::min(caption.size(), shown.size()));
    }

    static std::string lastToast(Client& client) {
        const auto toasts = client.toasts();
        return toasts.empty() ? "no message" : toasts.back();
    }

    // A client is done when its result is declared, when a challenge result screen exists, or when
    // it has gone back to the menu without either.
    template <class G>
    bool ended(Client& client) {
        engine::App::Scope scope(client.app());
        if (match::winUI<G>* results = match::winUI<G>::Inst; results && results->isResultDeclared)
            return true;
        // The compile-time test keeps games without challenge levels from needing that screen's
        // type at all.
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
        // Being in the menu is not enough, because every client starts there: menu, match, menu
        // counts as left, menu alone does not.
        return match != scenes.end() && scenes.back() == G::profile().menuScene;
    }

    template <class G>
    bool allEnded() {
        return std::all_of(clients_.begin(), clients_.end(),
                           [&](Client* c) { return ended<G>(*c); });
    }

    // Gathers a client's report from its wallet, host, scenes and result screen, all read in its
    // own scope. With no result screen, as after leaving early, the result keeps its default.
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
        // A plugin that counts balls its own way takes precedence over what the witness heard on
        // the relay.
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
                // A passed level is recognised by a next button that can be pressed; a missing or
                // disabled button means the level was lost.
                out.result = level->nextBtn && level->nextBtn->interactable ? "win" : "lost";
            }
        }
        return out;
    }

    // Win, draw or loss comes from the players' score fields, with a missing player counting as 0,
    // while the reported scores are read from the texts on the screen. An opponent who left makes
    // it a win even at 10 to 40.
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
            // The result screen may hold no second player; the match controller's second entry
            // then supplies the id under which the opponent's score is filed.
            if (!other && match::MatchController<G>::Inst &&
                match::MatchController<G>::Inst->_gamePlayers.size() > 1) {
                other = match::MatchController<G>::Inst->_gamePlayers[1].get();
            }
            if (other) {
                out.scores[other->playerInfo._id] = lastNumber(results.playerScores[1]->text);
                const match::GS<G>* settings = match::GS<G>::Inst;
                // The last value tells whether this opponent is the one the game settings name, by
                // comparing ids.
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
    // Entry i watches clients_[i]. Each witness sits behind a pointer because the link keeps its
    // address, which a growing vector of plain objects would change.
    std::vector<std::unique_ptr<Witness>> witnesses_;
};

}  // namespace matchrun

// Plays matches of the game of tag G through the runner's menus, screens and report.
template <class G>
PlayMatch playMatchesOf() {
    // The lambda captures nothing, so one PlayMatch serves any number of matches. The Match ends
    // with the call while the session and its clients live on, which lets the witnesses
    // unregister.
    return [](const MatchOptions& options, const GamePlugin& plugin,
              Session& session) -> engine::Result<Report> {
        matchrun::Match match(options, plugin, session);
        if (engine::Status played = match.play<G>(); !played) return engine::Error{played.error()};
        // Runs before the report is built, so whatever the hook changes in a client shows up
        // there.
        if (options.afterMatch) {
            for (const auto& client : session.clients()) options.afterMatch(*client);
        }
        return match.report<G>();
    };
}

}  // namespace sim
