/*
 * Plays one scripted cricket match against a bot on the virtual clock and prints each step with
 * its virtual time. runHeadlessDemo builds a Demo, whose play() adds a single client to a
 * sim::Session and takes it through menu, lobby, match and result. Waits go through the `until`
 * lambda in play(), which runs the session until a condition holds or the seconds run out, and
 * lets the Narrator print what is new before each check. A step that fails or times out ends
 * play() with false, which becomes exit code 1. Otherwise report() reads the result screen and
 * compares the host's wallet with the module's coins.
 */
#include "apps/arcade/demo.h"

#include <cstdio>
#include <functional>
#include <string>

#include "apps/arcade/module.h"
#include "engine/ui/ui.h"
#include "shell/launch/launch.h"
#include "sim/runner/session.h"
#include "sim/zandor/zandor_plugin.h"

namespace arcade {
namespace {

using Cricket = match::Cricket;

constexpr double kMenuSeconds = 30;    // virtual seconds allowed for each step of the menus
constexpr double kMatchSeconds = 600;  // a one-over match takes about a minute
constexpr double kPayoutSeconds = 3;   // after the result: winnings and the coin animation
constexpr std::uint64_t kSeed = 1;

// Built on the first call and kept, so preparing the player and reading the ball results go
// through the same plugin object.
const sim::GamePlugin& zandor() {
    static const sim::GamePlugin plugin = sim::zandorPlugin();
    return plugin;
}

// Writes a call the way it would look in code: integers bare, strings in quotes, as in
// launchCricket("en").
std::string describe(const shell::DevHost::Call& call) {
    std::string text = call.method + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) text += ", ";
        const engine::HostArg& arg = call.args[i];
        if (const auto* number = std::get_if<std::int32_t>(&arg)) {
            text += std::to_string(*number);
        } else {
            // std::get throws if the argument is neither an integer nor a string, so a new kind of
            // HostArg needs its own branch above.
            text += '"' + std::get<std::string>(arg) + '"';
        }
    }
    return text + ")";
}

// Code 7 must be caught first, or it would read as "7 runs"; 1 gives "1 run" and 4 gives "4 runs".
std::string ballText(int code) {
    if (code == 7) return "wicket";
    if (code == 0) return "no run";
    return std::to_string(code) + (code == 1 ? " run" : " runs");
}

// Null both when no such object exists and when it has no Text, so callers test the pointer once.
const engine::Text* textNamed(engine::App& app, const char* name) {
    engine::GameObject* object = app.find(name);
    return object ? object->getComponent<engine::Text>() : nullptr;
}

// The mode buttons have grown in.
bool menuIsUp() {
    // Only the last button is measured, and the comparison is exact: a scale of 0.99 still counts
    // as growing.
    const match::menuUI<Cricket>* menu = match::menuUI<Cricket>::Inst;
    return menu && !menu->menuBtns.empty() &&
           menu->menuBtns.back()->transform().localScale().x == 1;
}

// A lobby that does not exist yet counts as not reached, so this can be polled from the first
// frame of the wait.
bool relayIsReached() {
    const match::relayLobby<Cricket>* lobby = match::relayLobby<Cricket>::Inst;
    return lobby && lobby->isRelayConnecttoMaster;
}

// Tells what the client's App did since the last look: scenes loaded, host calls, toasts and
// the balls played.
class Narrator {
public:
    explicit Narrator(sim::Client& client) : client_(client) {}

    void say(const std::string& line) const {
        std::printf("[%7.2f s] %s\n", client_.app().time().unscaledTime(), line.c_str());
        std::fflush(stdout);
    }

    // Each list has its own cursor and only entries beyond it are printed: with balls_ at 2 and
    // four results, this tells balls 3 and 4. That relies on the lists only growing. Entries found
    // in one look come out grouped by kind, not in the order they happened.
    void look() {
        const auto& scenes = client_.scenes();
        for (; scenes_ < scenes.size(); ++scenes_) say("scene loaded: " + scenes[scenes_]);
        const auto& calls = client_.host().calls();
        for (; calls_ < calls.size(); ++calls_) say("host call: " + describe(calls[calls_]));
        const std::vector<std::string> toasts = client_.toasts();
        for (; toasts_ < toasts.size(); ++toasts_) say("toast: \"" + toasts[toasts_] + "\"");
        const std::vector<int> balls = zandor().ballResults(client_);
        for (; balls_ < balls.size(); ++balls_) {
            say("ball " + std::to_string(balls_ + 1) + ": " + ballText(balls[balls_]));
        }
    }

private:
    sim::Client& client_;
    std::size_t scenes_ = 0, calls_ = 0, toasts_ = 0, balls_ = 0;
};

class Demo {
public:
    Demo(const frontend::DesktopOptions& options, const match::RelaySettings& relay)
        : session_(relay.host, relay.port, registerGameScenes), options_(options), relay_(relay) {}

    bool play() {
        sim::ClientOptions player;
        player.login = "dev-user-1";
        player.name = "Dev Player";
        // The wallet line in report() has "started with 500" in its text, so the two must change
        // together.
        player.coins = 500;
        player.seed = kSeed;
        player.separateGame = options_.noHost;
        if (!options_.servicesUrl.empty()) player.servicesUrl = options_.servicesUrl;
        sim::Client& client = session_.addClient(player);
        engine::App& app = client.app();
        engine::App::Scope scope(app);
        Narrator narrator(client);
        narrator.look();
        sim::MatchOptions match;
        match.seed = kSeed;
        match.player = "careful";  // the demo shows the game played well
        zandor().preparePlayer(client, match, 0);

        // The narrator looks before `done` is asked, so the event that ends a wait is printed
        // before the script's next line.
        auto until = [&](const std::function<bool()>& done, double seconds) {
            return session_.runUntil(
                [&] {
                    narrator.look();
                    return done();
                },
                seconds);
        };
        // A condition that never holds turns `until` into a plain delay; its false result is
        // expected and dropped.
        until([] { return false; }, 0.1);  // the launch manager says it is up

        narrator.say("the dev host sends launchCricket(\"en\")");
        client.host().launch("launchCricket", "en");
        if (!until(menuIsUp, kMenuSeconds)) return fail(narrator, "the menu did not open");
        if (!until(relayIsReached, kMenuSeconds)) {
            return fail(narrator, "the relay at " + relay_.host + ":" +
                                      std::to_string(relay_.port) + " was not reached");
        }
        narrator.say("menu: the three mode buttons are up and the relay is reached");
        if (const engine::Text* coins = textNamed(app, "coins")) {
            narrator.say("coin panel: " + coins->text + " coins for " +
                         shell::game_utility::Inst->playerData._playerName);
        }

        narrator.say("script: press \"playwatch\" (a public match), then \"play\" for one over");
        if (!session_.press(client, app.find("Stage"), "playwatch")) {
            return fail(narrator, "no public match button");
        }
        auto* panel = app.findComponent<match::cricket_globalUI>();
        // The null test comes first because the panel's own object is the root under which "play"
        // is searched.
        if (!panel || !session_.press(client, &panel->gameObject(), "play")) {
            return fail(narrator, "no over chooser");
        }
        // Being in a room has to be certain before the next line reads room()->name.
        if (!until([&] { return client.link().inRoom(); }, kMenuSeconds)) {
            return fail(narrator, "no room was found or made");
        }
        narrator.say("waiting screen: searching in room " + client.link().room()->name);
        match::GS<Cricket>* settings = match::GS<Cricket>::Inst;
        if (!until([&] { return !settings->opponentInfo._id.empty(); }, kMenuSeconds)) {
            return fail(narrator, "no bot was seated");
        }
        narrator.say("nobody came: the bot " + settings->opponentInfo.userName() + " is seated");
        if (!until([&] { return app.activeSceneName() == "swipecricketGame"; }, kMenuSeconds)) {
            return fail(narrator, "the match did not start");
        }
        narrator.say("the scripted batter swipes at every ball");
        if (!until(
                [&] {
                    // Inst is fetched afresh on every check, since the result screen need not
                    // exist when the wait begins.
                    match::winUI<Cricket>* results = match::winUI<Cricket>::Inst;
                    return results && results->isResultDeclared;
                },
                kMatchSeconds)) {
            return fail(narrator, "the match did not end");
        }
        // report() reads the balances straight away, so the payout needs this time to run first.
        until([] { return false; }, kPayoutSeconds);
        return report(narrator, client);
    }

private:
    bool fail(const Narrator& narrator, const std::string& why) {
        narrator.say("demo stopped: " + why);
        return false;
    }

    // Call it only after the result is declared: `results` is used without a null test.
    bool report(const Narrator& narrator, sim::Client& client) {
        match::winUI<Cricket>* results = match::winUI<Cricket>::Inst;
        std::string line =
            "result screen: \"" + (results->winningTxt ? results->winningTxt->text : "") + "\"";
        // Stops at the shorter of the two lists, so a name without a score is left out.
        for (std::size_t i = 0; i < results->playerNames.size() && i < results->playerScores.size();
             ++i) {
            line += (i ? ", " : "; ") + results->playerNames[i]->text + " " +
                    results->playerScores[i]->text;
        }
        narrator.say(line);
        const int module = client.coins();
        // Without a host there is no wallet to compare, so reaching the result is enough for
        // success.
        if (options_.noHost) {
            narrator.say("final balance: " + std::to_string(module) + " coins (no host)");
            return true;
        }
        shell::DevHost& host = client.host();
        narrator.say("final wallet: " + std::to_string(host.wallet()) +
                     " coins (started with 500; the module shows " + std::to_string(module) + ", " +
                     std::to_string(host.balanceMismatches()) + " disagreements)");
        // Equal totals at the end are not enough: one disagreement along the way fails the demo
        // even if both sides finish on 550.
        return host.wallet() == module && host.balanceMismatches() == 0;
    }

    // Members are built in the order declared, so the session comes before relay_; the constructor
    // therefore passes it the `relay` parameter, not the member.
    sim::Session session_;
    frontend::DesktopOptions options_;
    match::RelaySettings relay_;
};

}  // namespace

int runHeadlessDemo(const frontend::DesktopOptions& options, const match::RelaySettings& relay) {
    std::printf("arcade: headless demo of Zandor against a bot, relay %s:%u, virtual clock\n",
                relay.host.c_str(), static_cast<unsigned>(relay.port));
    Demo demo(options, relay);
    const bool played = demo.play();
    std::printf("arcade: demo %s\n", played ? "finished" : "failed");
    return played ? 0 : 1;
}

}  // namespace arcade
