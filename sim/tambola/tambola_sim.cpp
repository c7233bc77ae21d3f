/*
 * Plays one Tambola game from login to result through a TambolaClient and compares what the
 * screens showed with the server's answers. Control goes from run through parse to play, whose
 * Report becomes a summary line and, on request, JSON. When no services address is given, play
 * starts a LocalServices server and drives its clock from the client's virtual time, so both
 * advance frame by frame. The steps in play build on one another: tickets are copied before the
 * live game, calls and marks are read after the wait for its end, and the leaderboards are queried
 * last, against those copies.
 */
#include "sim/tambola/tambola_sim.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/net/http.h"
#include "sim/tambola/local_services.h"

namespace sim::tambola {
namespace {

using namespace ::tambola;
using nlohmann::json;

constexpr std::int64_t kOwnCallInterval = 1;
constexpr std::int64_t kOwnStartIn = 12;  // seconds to take the tickets in
// Limit on the wait for the game-over popup, in the client's seconds: 90 * 6 + 60 = 600.
constexpr double kLongestGame = 90 * 6 + 60;
// The own server's clock starts here (2026-03-01 12:00:00 UTC), so a seed replays exactly.
constexpr std::int64_t kOwnEpoch = 1772366400;

// The numbers of a ticket, row by row.
std::vector<std::int32_t> numbersOf(const Tickets& ticket) {
    std::vector<std::int32_t> numbers;
    for (int row = 0; row < 3; ++row) {
        // Columns arrive as text, so they are converted before sorting; as strings, "10" would
        // come before "2". Pairing each column with its value lets the sort carry the values
        // along: columns 7 and 0 holding 72 and 4 come out as 4, 72.
        std::vector<std::pair<int, std::int32_t>> cells;
        for (const Ticket_numbers& entry : ticket.ticket_numbers) {
            // Blank cells have an empty value and are skipped, which also keeps std::stoi from
            // throwing on them.
            if (entry.row == std::to_string(row) && !entry.value.empty())
                cells.emplace_back(std::stoi(entry.col), std::stoi(entry.value));
        }
        std::sort(cells.begin(), cells.end());
        for (const auto& cell : cells) numbers.push_back(cell.second);
    }
    return numbers;
}

// A POST outside the module, for what the server decided.
json postForm(const std::string& url, const engine::net::FormFields& form) {
    engine::net::HttpClient http;
    engine::net::HttpCall call = http.postForm(url, form);
    // Nothing else drives this private client, so the loop has to wait for the network and poll
    // until the call finishes.
    while (!call.isDone()) {
        http.wait(std::chrono::milliseconds(50));
        http.poll();
    }
    // A transport error gives a null value. In the parse below, false turns exceptions off, so a
    // body that is not JSON gives a discarded value instead of throwing.
    if (!call.error().empty()) return json();
    return json::parse(call.body(), nullptr, false);
}

}  // namespace

std::string usage() {
    return "usage: arcade-sim tambola [--services URL] [--mqtt HOST:PORT] [--seed S] [--json]\n"
           "  --services  the services' base address (default: a Tambola server of the run's own\n"
           "              on the run's virtual clock, calling a number a second, with a game\n"
           "              that starts 12 s in)\n"
           "  --mqtt      the broker the dev host links to for live calls (default: none; the "
           "live\n"
           "              screen then asks the server)\n"
           "  --seed      the client's random seed (default 1)\n"
           "  --json      print the report as one JSON object on the last line\n";
}

engine::Result<Options> parse(std::span<const std::string_view> args) {
    Options options;
    // args[0] is skipped; options begin at index 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        // Takes the next argument by advancing the loop's own index, so that argument is not read
        // again as a flag. At the end of the list it returns an empty string, which the checks of
        // --services, --mqtt and --seed all refuse.
        auto value = [&]() -> std::string {
            return i + 1 < args.size() ? std::string(args[++i]) : std::string();
        };
        if (flag == "--json") {
            options.json = true;
        } else if (flag == "--services") {
            options.services = value();
            if (!options.services.starts_with("http"))
                return engine::Error{"--services wants an http address"};
            // play appends the API path straight to this address, so it has to end in a slash.
            if (!options.services.ends_with('/')) options.services += '/';
        } else if (flag == "--mqtt") {
            options.mqtt = value();
            if (options.mqtt.find(':') == std::string::npos)
                return engine::Error{"--mqtt wants HOST:PORT"};
        } else if (flag == "--seed") {
            const std::string seed = value();
            // Digits are checked first because std::stoull would accept a leading minus sign and
            // wrap the value around.
            if (seed.empty() || seed.find_first_not_of("0123456789") != std::string::npos)
                return engine::Error{"--seed wants a whole number"};
            options.seed = std::stoull(seed);
        } else {
            return engine::Error{"unknown option \"" + std::string(flag) + "\""};
        }
    }
    return options;
}

engine::Result<Report> play(const Options& options) {
    // Declared before the player, so it is destroyed after it: the frame hook holds a reference to
    // this pointer.
    std::unique_ptr<LocalServices> own;
    // One time value shared by the server's clock callback, which reads it, and the frame hook,
    // which writes it.
    auto ownClock = std::make_shared<std::atomic<std::int64_t>>(kOwnEpoch);
    std::string services = options.services;
    // Zero means no game was created here, and the listing decides which one to play.
    std::int32_t target = 0;
    if (services.empty()) {
        LocalServicesOptions local;
        local.clock = [ownClock] { return ownClock->load(); };
        // With no thread of its own ticking, the server moves on when the frame hook calls tick,
        // which keeps calls in step with the client's frames.
        local.tickThread = false;
        local.callIntervalSeconds = kOwnCallInterval;
        local.seed = options.seed;
        auto started = LocalServices::start(local);
        if (!started) return engine::Error{started.error()};
        own = std::move(started).value();
        services = own->url();
        auto game = own->tambola().createGame(
            {"Sim Housie", own->tambola().now() + kOwnStartIn, 5000, 3, 1, "thumb_1.png"});
        if (!game) return engine::Error{game.failure().message};
        target = static_cast<std::int32_t>(*game);
    }

    // Against a server on the real clock every frame takes its own length of time.
    TambolaClient player({services, options.mqtt, options.seed, 5, !own});
    if (own) {
        // The server's clock follows the client's virtual one and makes its calls as they fall due.
        engine::App& app = player.app();
        // The screens count from the same epoch as the server, so their countdowns agree with its
        // start times.
        context(app).clock = [&app] { return kOwnEpoch + app.time().unscaledTime(); };
        player.beforeEachFrame([&app, &own, ownClock] {
            const auto now = kOwnEpoch + static_cast<std::int64_t>(app.time().unscaledTime());
            // exchange returns the previous second, so tick runs only when the whole second
            // changes. Frames at 0.4 and 0.9 s both store the epoch itself and do not tick; the
            // next frame, at 1.1 s, stores epoch + 1 and does.
            if (ownClock->exchange(now) != now) own->tick();
        });
    }
    Report report;
    if (!player.open()) return engine::Error{"the Tambola login screen did not show"};
    engine::GameObject* login = player.get(tambola_loginUI::Inst)->panel.get();
    if (!player.press(login, "play") || !player.idle(10))
        return engine::Error{"the listing did not load"};

    // The game to play: ours, else the one starting soonest.
    double soonest = 1e18;
    for (tambola_game_cell* cell : player.cells()) {
        // The comparison is strict, so of two games with equal times the one listed first is kept.
        // With upcoming games at 300 and 120 seconds, the second replaces the first.
        if (target == 0 && cell->gameStatus == "upcoming" && cell->totalTime < soonest) {
            soonest = cell->totalTime;
            report.gameId = cell->_gameInfo.id;
        }
    }
    if (target != 0) report.gameId = target;
    if (report.gameId == 0) return engine::Error{"no upcoming game in the listing"};
    if (!player.pressGame(report.gameId) || !player.idle())
        return engine::Error{"the game's cell could not be pressed"};
    generate_ticketUI* tickets = player.get(generate_ticketUI::instance);
    if (!tickets->isShown()) return engine::Error{"the ticket screen did not open"};
    // Asks for tickets one press at a time up to the game's limit. Ending with fewer is not an
    // error; the run goes on with what it got.
    while (tickets->ticketCount() <
           static_cast<std::size_t>(tickets->_gameInfo.max_tickets_allowed)) {
        // If a press leaves the count unchanged, the loop stops; otherwise a server that grants no
        // more tickets would keep it going forever.
        const std::size_t before = tickets->ticketCount();
        if (!player.press(tickets->panel.get(), "generate") || !player.idle() ||
            tickets->ticketCount() == before)
            break;
    }
    // A copy, so later changes to the ticket screen's data cannot alter what the checks at the end
    // compare.
    const std::vector<Tickets> held = tickets->_data.data.content.tickets;
    for (const Tickets& ticket : held) report.tickets.push_back(numbersOf(ticket));
    const std::vector<Events> categories = tickets->_data.data.content.events;

    // The start: a player with tickets is taken to the live game; without, the missed-game
    // popup leads back to the listing and into the live game from there.
    tambola_playUI* live = player.get(tambola_playUI::instance);
    // The limit is the screen's remaining time plus two minutes: with 12 seconds left, the wait
    // may last 132.
    if (!player.runUntil(
            [&] { return live->isShown() || player.get(tambola_missedgameUI::instance); },
            tickets->totalTime + 120))
        return engine::Error{"the game did not start"};
    if (!live->isShown()) {
        player.frames(30);
        player.press(&player.get(tambola_missedgameUI::instance)->gameObject(), "back");
        player.idle(10);
        if (!player.pressGame(report.gameId) || !player.idle())
            return engine::Error{"the live game's cell could not be pressed"};
    }
    if (!live->isShown()) return engine::Error{"the live screen did not open"};

    // A timeout here is recorded, not returned as an error: the checks below still run, and ok()
    // is false because ended is.
    report.ended = player.runUntil(
        [&] { return player.get(tambola_gameoverUI::instance) != nullptr; }, kLongestGame);
    player.frames(10);
    report.callsSeen = live->calls();
    // A number held on two tickets is marked in two cells but reported once. The set also gives
    // the ascending order that Report::marked promises and std::includes needs.
    std::set<std::int32_t> marked;
    for (auto* cell : live->ticketRect->gameObject().getComponentsInChildren<ticket_number_cell>())
        if (cell->marked()) marked.insert(std::stoi(cell->_ticketNumbers.value));
    report.marked.assign(marked.begin(), marked.end());

    const std::set<std::int32_t> called(report.callsSeen.begin(), report.callsSeen.end());
    // Duplicates collapse in the set, so the sizes differ if a number came twice: calls 7, 12, 7
    // leave two entries against three.
    report.noRepeat = called.size() == report.callsSeen.size();
    // A subset test: it holds when nothing was marked, and one marked number missing from the
    // calls makes it false.
    report.markedWereCalled =
        std::includes(called.begin(), called.end(), marked.begin(), marked.end());

    // What the server decided, category by category.
    const std::string base = services + "tambola_gamma/api/v1/";
    std::string ownCode;
    {
        engine::App::Scope scope(player.app());
        ownCode = maskedUserCode(userCode());  // as the server shows it to everyone
    }
    // Starts true and can only be cleared, so a single category in disagreement decides the
    // result.
    report.categoriesAgree = true;
    for (const Events& category : categories) {
        const json reply =
            postForm(base + "leaderBoard",
                     {{"game_id", std::to_string(report.gameId)}, {"category", category.slug}});
        const json& data = reply.is_object() ? reply["data"] : json();
        std::vector<std::string>& names = report.serverWinners[category.slug];
        bool ours = false;
        for (const json& user :
             data.value("leaderboard", json::object()).value("users", json::array())) {
            names.push_back(user.value("name", ""));
            if (user.value("user_code", "") == ownCode) ours = true;
        }
        // The reply may list several events; the one with this slug supplies the counts. If none
        // matches, both stay 0 and the places count as full in the test below.
        int count = 0, allowed = 0;
        for (const json& event : data.value("events", json::array())) {
            if (event.value("slug", "") != category.slug) continue;
            count = event.value("winner_count", 0);
            allowed = event.value("total_winner_allowed", 0);
        }
        // One complete ticket is enough. A slug that completesCategory does not know yields no
        // answer and counts as not completed. With a completed ticket and no win of ours, 1 winner
        // of 3 allowed is a disagreement, while 3 of 3 is not.
        bool completed = false;
        for (const Tickets& ticket : held)
            completed =
                completed || completesCategory(category.slug, ticket, called).value_or(false);
        // Completed by our tickets: won by us, or its places were taken before.
        if (completed && !ours && count < allowed) report.categoriesAgree = false;
        // The opposite case: a win credited to us that none of our tickets supports.
        if (ours && !completed) report.categoriesAgree = false;
    }

    // The completed game's cell, through the menu's banner.
    if (auto* over = player.get(tambola_gameoverUI::instance))
        player.press(&over->gameObject(), "home");
    player.idle(10);
    player.press(player.get(tambola_menuUI::Inst)->panel.get(), "banner");
    player.idle(10);
    for (tambola_game_cell* cell : player.cells()) {
        // If the cell or its mark is absent, drawVerified keeps its default of false. It is
        // reported but does not count towards ok().
        if (cell->_gameInfo.id == report.gameId && cell->verifiedMark)
            report.drawVerified = cell->verifiedMark->activeSelf();
    }
    return report;
}

std::string toJson(const Report& report) {
    // nlohmann's default object type sorts its keys, so the output is alphabetical whatever the
    // order of these assignments.
    json out;
    out["game_id"] = report.gameId;
    out["tickets"] = report.tickets;
    out["calls_seen"] = report.callsSeen;
    out["marked"] = report.marked;
    out["server_winners"] = report.serverWinners;
    out["draw_verified"] = report.drawVerified;
    out["ended"] = report.ended;
    out["marked_were_called"] = report.markedWereCalled;
    out["no_repeat"] = report.noRepeat;
    out["categories_agree"] = report.categoriesAgree;
    out["ok"] = report.ok();
    // dump without an indent writes a single line, as --json promises.
    return out.dump();
}

// The exit status is 0 for help or a run whose checks hold, 1 for a run that stopped early or
// failed a check, and 2 for bad options.
int run(std::span<const std::string_view> args) {
    // Looked for before parsing, since parse would refuse --help as an unknown option.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    const engine::Result<Options> options = parse(args);
    if (!options) {
        std::fprintf(stderr, "arcade-sim tambola: %s\n%s", options.error().c_str(),
                     usage().c_str());
        return 2;
    }
    const engine::Result<Report> report = play(options.value());
    if (!report) {
        std::fprintf(stderr, "arcade-sim tambola: %s\n", report.error().c_str());
        return 1;
    }
    const Report& r = report.value();
    std::printf("tambola game %d: %zu tickets, %zu calls seen, %zu marked, draw %s; %s\n", r.gameId,
                r.tickets.size(), r.callsSeen.size(), r.marked.size(),
                r.drawVerified ? "verified" : "not verified",
                r.ok() ? "all checks hold" : "a check failed");
    if (options.value().json) std::printf("%s\n", toJson(r).c_str());
    return r.ok() ? 0 : 1;
}

}  // namespace sim::tambola
