// money_soak: plays rounds of Zandor through a real arcade-relay on every money path and
// prints, per path, how many matches each side played, the coins at the start and the end,
// how many broke the stake rule and how many wallets disagreed with the module.
//
// The stake rule, per client and match: the balance never goes below zero, at most one stake
// is taken, at most twice the stake is paid, and the balance at the end is the start minus
// what the host was charged plus what it paid.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "match/framework/match.h"
#include "sim/runner/session.h"
#include "sim/runner/sim.h"
#include "sim/zandor/zandor_plugin.h"
#include "tests/support/servers/process.h"

namespace {

using match::Cricket;
using sim::Client;
using sim::Session;

// Goes into CreatePrivateRoom, and is all the poor side of a rematch starts with. Public matches
// take no stake from here.
constexpr int kStake = 10;
// Longest wait for a match to settle. Running out is not an error: the clients are accounted as
// they stand, and one still in the match shows up as stuck.
constexpr double kMatchSeconds = 300;

// Sums over account() calls. One call covers a client's whole round, so a rematch round adds one
// side per client even when two matches were played.
struct Row {
    int sides = 0;  // client-matches
    long coinsStart = 0;
    long coinsEnd = 0;
    int ruleBroken = 0;
    int walletsApart = 0;
    int stuck = 0;  // clients left on the match screen without a result
};

// Adds up the first argument of the recorded calls to one host method. That argument has to hold
// an int32, or std::get throws.
int sumOf(Client& client, const std::string& method) {
    int sum = 0;
    for (const auto& call : client.host().calls()) {
        if (call.method == method && !call.args.empty())
            sum += std::get<std::int32_t>(call.args[0]);
    }
    return sum;
}

int countOf(Client& client, const std::string& method) {
    const auto& calls = client.host().calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const auto& c) { return c.method == method; }));
}

// Reads the second argument of two-argument host calls as the balance, so a dip during the match
// is caught even when a later payment hides it: -10 followed by +20 ends at 10.
bool balanceWentNegative(Client& client) {
    for (const auto& call : client.host().calls()) {
        if (call.args.size() == 2 && std::get<std::int32_t>(call.args[1]) < 0) return true;
    }
    return client.coins() < 0;
}

// T::Inst is looked up with the client's own app in scope, so two clients in one session don't get
// each other's panel. The result can be null, and callers check for that.
template <class T>
T* inst(Client& client) {
    engine::App::Scope scope(client.app());
    return T::Inst.get();
}

bool inMatch(Client& client) {
    return client.app().activeSceneName() == "swipecricketGame";
}

bool resultDeclared(Client& client) {
    auto* results = inst<match::cricket_winUI>(client);
    return results && results->isResultDeclared;
}

// At a declared result, or back in the menu after the match began.
bool settled(Client& client) {
    // A client that has only seen the menu is not settled; menu, game, menu is. Requiring the game
    // scene also keeps back() off an empty list.
    const auto& scenes = client.scenes();
    const bool played = std::find(scenes.begin(), scenes.end(), "swipecricketGame") != scenes.end();
    return resultDeclared(client) || (played && scenes.back() == "swipecricketMenu");
}

// Each round() opens a new session, plays one path until its clients settle, and has account()
// read their coins and host calls while the session still exists. The relay, the random generator
// and the rows carry over between rounds, so what a round draws depends on the rounds before it as
// well as on the seed.
class Soak {
public:
    Soak(e2e::RelayProgram& relay, std::uint64_t seed) : relay_(relay), random_(seed) {}

    // The name has to match one in main's list; an unknown one plays nothing and adds no row.
    void round(const std::string& path) {
        Session session("127.0.0.1", relay_.port(), plugin_.scenes);
        // Points at a local, so session_ and the Client references made from it are valid only
        // until this round returns.
        session_ = &session;
        if (path == "bot") return bot();
        if (path == "public" || path == "private") return humans(path == "private");
        if (path == "departure") return departure();
        if (path == "rematch") return rematch();
        if (path == "host refusal") return refusal();
        if (path == "relay loss") return relayLoss();
    }

    const std::map<std::string, Row>& rows() const { return rows_; }

private:
    // Draws one seed per client and uses it for the client and its match options alike. Adding or
    // reordering calls shifts the later draws.
    Client& client(const std::string& login, int coins, std::vector<std::string> failing = {}) {
        sim::ClientOptions options;
        options.login = login;
        options.coins = coins;
        options.seed = random_();
        options.failingHostCalls = std::move(failing);
        Client& made = session_->addClient(options);
        sim::MatchOptions match;
        match.seed = options.seed;
        plugin_.preparePlayer(made, match, 0);
        return made;
    }

    bool menu(Client& c) { return session_->enterMenu<Cricket>(c); }

    // The panel is looked up only after the first press. True means the client is in a room, not
    // that the match has begun.
    bool pressPublic(Client& c) {
        if (!session_->press(c, c.app().find("Stage"), "playwatch")) return false;
        auto* panel = inst<match::cricket_globalUI>(c);
        return panel && session_->press(c, &panel->gameObject(), "play") &&
               session_->runUntil([&] { return c.link().inRoom(); }, 30);
    }

    // Two clients meet in a public room, or in a private room by its code.
    bool meet(Client& a, Client& b, bool privately) {
        if (!menu(a) || !menu(b)) return false;
        if (!privately) {
            if (!pressPublic(a) || !pressPublic(b)) return false;
        } else {
            {
                // Inst follows the app in scope, so each lobby call needs its own client's scope.
                // This block closes A's before the session runs on.
                engine::App::Scope scope(a.app());
                match::cricket_relayLobby::Inst->CreatePrivateRoom(kStake, 1);
            }
            if (!session_->runUntil([&] { return a.link().inRoom(); }, 30)) return false;
            // The join code is the room name without its prefix: "Zandor:AB12" gives "AB12".
            const std::string code = a.link().room()->name.substr(std::string("Zandor:").size());
            engine::App::Scope scope(b.app());
            match::cricket_relayLobby::Inst->JoinPrivateRoom(code);
        }
        return session_->runUntil([&] { return inMatch(a) && inMatch(b); }, 30);
    }

    // Waits until every listed client is settled at the same moment, or the time is up.
    void untilSettled(std::initializer_list<Client*> clients) {
        session_->runUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](Client* c) { return settled(*c); });
            },
            kMatchSeconds);
        session_->runFor(3);  // winnings and refunds
    }

    // Some seconds into the match, as a random moment.
    void playFor(double most) {
        std::uniform_real_distribution<double> seconds(0.5, most);
        session_->runFor(seconds(random_));
    }

    // Checks one client's round as a whole; matches is the most stakes it may have been charged.
    // From 1000 with 10 charged and 20 paid, the end must be 1010. Two stakes of 10 in a rematch
    // allow up to 40 paid.
    void account(const std::string& row, Client& c, int start, int matches) {
        Row& r = rows_[row];
        r.sides += 1;
        r.coinsStart += start;
        r.coinsEnd += c.coins();
        const int charged = sumOf(c, "orbo_deductCoin");
        const int paid = sumOf(c, "orbo_creditCoin");
        const bool rule = !balanceWentNegative(c) && countOf(c, "orbo_deductCoin") <= matches &&
                          paid <= 2 * charged && c.coins() == start - charged + paid;
        r.ruleBroken += rule ? 0 : 1;
        // Counts a client once if its final wallet differs from its coins or the host noted a
        // mismatch on the way.
        r.walletsApart +=
            c.host().wallet() == c.coins() && c.host().balanceMismatches() == 0 ? 0 : 1;
        r.stuck += inMatch(c) && !resultDeclared(c) ? 1 : 0;
    }

    // An opponent who left makes it a win whatever the scores. Otherwise player1's score, taken as
    // this client's own, is compared with player2's.
    static std::string outcome(Client& c) {
        auto* results = inst<match::cricket_winUI>(c);
        if (!results || !results->isResultDeclared || !results->player1 || !results->player2)
            return "no result";
        const double mine = results->player1->playerInfo.score;
        const double theirs = results->player2->playerInfo.score;
        return results->opponentLeft || mine > theirs ? "win" : mine == theirs ? "draw" : "loss";
    }

    // Only one client enters, so no second client can join it. A round that fails to start returns
    // before account(), here and in the other paths, and shows only as fewer sides.
    void bot() {
        Client& a = client("bot-player", 1000);
        if (!menu(a) || !pressPublic(a)) return;
        untilSettled({&a});
        account("bot " + outcome(a), a, 1000, 1);
    }

    // Each side is filed under its own outcome, so a decided match feeds two rows. With 10 charged
    // and 20 paid, the win row gains 10 and the loss row drops 10.
    void humans(bool privately) {
        Client& a = client("player-a", 1000);
        Client& b = client("player-b", 1000);
        if (!meet(a, b, privately)) return;
        untilSettled({&a, &b});
        const std::string kind = privately ? "private " : "public ";
        account(kind + outcome(a), a, 1000, 1);
        account(kind + outcome(b), b, 1000, 1);
    }

    void departure() {
        Client& a = client("player-a", 1000);
        Client& b = client("player-b", 1000);
        if (!meet(a, b, false)) return;
        playFor(50);
        {
            // B leaves for the menu, as the leave question's yes does.
            engine::App::Scope scope(b.app());
            b.link().setAutomaticSceneSync(false);
            b.app().loadScene("swipecricketMenu");
        }
        untilSettled({&a, &b});
        account("departure", a, 1000, 1);
        account("departure", b, 1000, 1);
    }

    // After the result the loser asks for a rematch; half of the time he cannot pay it.
    void rematch() {
        // With only kStake coins, B can pay again only if the first match brought coins back.
        const bool poor = random_() % 2 == 0;
        const int coinsB = poor ? kStake : 1000;
        Client& a = client("player-a", 1000);
        Client& b = client("player-b", coinsB);
        if (!meet(a, b, false)) return;
        untilSettled({&a, &b});
        // Either side may be the one to ask, by a draw that ignores the score.
        Client& asker = random_() % 2 ? a : b;
        auto* results = inst<match::cricket_winUI>(asker);
        if (results && session_->press(asker, &results->gameObject(), "rematch")) {
            Client& other = &asker == &a ? b : a;
            session_->runUntil(
                [&] {
                    return inst<match::cricket_alertUI>(other) ||
                           inst<match::cricket_alertUI>(asker);
                },
                5);
            if (auto* alert = inst<match::cricket_alertUI>(other);
                alert && alert->exitStatus == "rematch") {
                session_->press(other, &alert->gameObject(), "yes");
                // The old result must clear on both sides first. While it stands settled() is
                // true, and the next wait would end before the rematch was played.
                session_->runUntil([&] { return !resultDeclared(a) && !resultDeclared(b); }, 10);
                untilSettled({&a, &b});
            } else {
                session_->runFor(3);
            }
        }
        // Two matches is an upper limit, so a round whose rematch never began is held to the same
        // check.
        account(poor ? "rematch (one side short)" : "rematch", a, 1000, 2);
        account(poor ? "rematch (one side short)" : "rematch", b, coinsB, 2);
    }

    void refusal() {
        const bool onStake = random_() % 2 == 0;
        Client& a = client("player-a", 1000, {onStake ? "orbo_deductCoin" : "orbo_creditCoin"});
        Client& b = client("player-b", 1000);
        // Does not use meet(), which gives up unless both clients reach the match. Here only B is
        // waited for, and accounting goes ahead either way.
        if (!menu(a) || !menu(b) || !pressPublic(a) || !pressPublic(b)) return;
        session_->runUntil([&] { return inMatch(b); }, 30);
        untilSettled({&a, &b});
        const std::string row = onStake ? "host refuses the stake" : "host refuses winnings";
        account(row, a, 1000, 1);
        account(row, b, 1000, 1);
    }

    // kill -9 at a random moment of the match; mostly the relay is back at once (a supervised
    // restart), sometimes it stays away until both clients give up.
    void relayLoss() {
        Client& a = client("player-a", 1000);
        Client& b = client("player-b", 1000);
        if (!meet(a, b, false)) return;
        playFor(50);
        relay_.kill();
        // True for three draws in four.
        const bool back = random_() % 4 != 0;
        if (back) relay_.restart();
        untilSettled({&a, &b});
        // Later rounds use the same relay, so it has to be running again, but only after the
        // clients have settled without it.
        if (!back) relay_.restart();
        const std::string row = back ? "relay loss, restarted" : "relay loss, not back";
        account(row, a, 1000, 1);
        account(row, b, 1000, 1);
    }

    e2e::RelayProgram& relay_;
    std::mt19937_64 random_;
    sim::GamePlugin plugin_ = sim::zandorPlugin();
    Session* session_ = nullptr;
    // Ordered by name, which sets the order of the printed table.
    std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 700;
    std::uint64_t seed = 1;
    // Reads flags in pairs; a last flag without a value is ignored. A --rounds value that isn't a
    // number becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    if (argc > 1 && std::string(argv[1]) == "--help") {
        std::puts("usage: money_soak [--rounds N (default 700)] [--seed S]");
        return 0;
    }
    const std::string log =
        (std::filesystem::temp_directory_path() / "money_soak_relay.log").string();
    e2e::RelayProgram relay(log);
    if (relay.port() == 0) {
        std::fputs("money_soak: arcade-relay did not start\n", stderr);
        return 1;
    }
    const std::vector<std::string> paths{"bot",     "public",       "private",   "departure",
                                         "rematch", "host refusal", "relay loss"};
    Soak soak(relay, seed);
    for (int i = 0; i < rounds; ++i) {
        // Takes the paths in turn, so the default 700 rounds play each of the seven 100 times.
        soak.round(paths[static_cast<std::size_t>(i) % paths.size()]);
        if ((i + 1) % 50 == 0) std::fprintf(stderr, "money_soak: %d of %d rounds\n", i + 1, rounds);
    }
    std::printf(
        "| path | sides | coins start | coins end | change | stake rule broken | wallets apart | "
        "stuck |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& [path, row] : soak.rows()) {
        std::printf("| %s | %d | %ld | %ld | %+ld | %d | %d | %d |\n", path.c_str(), row.sides,
                    row.coinsStart, row.coinsEnd, row.coinsEnd - row.coinsStart, row.ruleBroken,
                    row.walletsApart, row.stuck);
    }
    return 0;
}
