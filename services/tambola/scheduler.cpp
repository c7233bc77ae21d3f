/*
 * Carries games from upcoming through live to completed, calling numbers as the clock makes them
 * due. Each tick first turns games whose start has come live, then advances every live game whose
 * lease this process holds, each in a write of its own. No game state is kept in memory between
 * ticks: loadLiveGame rebuilds it from the database, so another process can take over a game where
 * the last one stopped. Subscribers' events are collected during the writes and published after
 * them, so they tell of calls already stored.
 */
#include <algorithm>
#include <cassert>
#include <map>
#include <nlohmann/json.hpp>

#include "services/tambola/draw.h"
#include "services/tambola/records.h"
#include "services/tambola/schema.h"
#include "services/tambola/tambola.h"

namespace arcade::services {

using nlohmann::json;

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// What the winner events and inserts need of a prize category; its judging terms are in the
// PrizeRule at the same index.
struct Category {
    int64_t id;
    std::string slug;
    std::string title;
};

// One game as read at the start of a write. categories and rules run in parallel, and the rule
// numbers in wins and in the judge's claims index both.
struct LiveGame {
    int64_t publishedTime = 0;
    int64_t callInterval = 5;
    std::vector<int> order;  // fixed in advance; empty: drawn call by call
    std::vector<int> called;
    std::vector<Category> categories;
    std::vector<PrizeRule> rules;
    std::vector<TicketEntry> tickets;
    std::map<int64_t, std::pair<int64_t, std::string>> owners;  // ticket -> (user id, name)
    std::vector<std::pair<int, int64_t>> wins;                  // (rule, ticket)
};

LiveGame loadLiveGame(Connection& c, int64_t gameId) {
    LiveGame game;
    auto head =
        c.prepare("SELECT published_time, call_interval, draw_order FROM games WHERE id = ?");
    head.bindAll(gameId);
    head.step();
    game.publishedTime = head.integer(0);
    // At least one second, because the interval is a divisor when the due calls are counted.
    game.callInterval = std::max<int64_t>(1, head.integer(1));
    game.order = parseOrder(head.text(2));

    auto calls =
        c.prepare("SELECT number FROM called_numbers WHERE game_id = ? ORDER BY call_index");
    calls.bindAll(gameId);
    while (calls.step()) game.called.push_back(static_cast<int>(calls.integer(0)));

    std::map<int64_t, int> ruleOf;  // category id -> rule index
    auto categories = c.prepare(
        "SELECT id, slug, title, total_winner_allowed, prize_paise, winner_count "
        "FROM prize_categories WHERE game_id = ? ORDER BY position");
    categories.bindAll(gameId);
    while (categories.step()) {
        const CategoryPlan* plan = categoryBySlug(categories.text(1));
        if (!plan) continue;  // a category this build does not know is never judged
        // Takes the index the rule is about to get, so it must come before the push. Skipped
        // categories leave no gap, which is why a rule's index can differ from its category's
        // position.
        ruleOf[categories.integer(0)] = static_cast<int>(game.rules.size());
        game.categories.push_back({categories.integer(0), categories.text(1), categories.text(2)});
        game.rules.push_back({plan->pattern, static_cast<int>(categories.integer(3)),
                              categories.integer(4), static_cast<int>(categories.integer(5))});
    }

    // Blank cells are filtered out here, and their grid places keep the initial value. Sorting by
    // ticket keeps each ticket's cells together, so a new id means a new ticket.
    auto cells = c.prepare(
        "SELECT t.id, c.row, c.col, c.value, u.id, u.name FROM tickets t "
        "JOIN ticket_cells c ON c.ticket_id = t.id JOIN users u ON u.id = t.user_id "
        "WHERE t.game_id = ? AND c.value IS NOT NULL ORDER BY t.id");
    cells.bindAll(gameId);
    while (cells.step()) {
        const int64_t ticketId = cells.integer(0);
        if (game.tickets.empty() || game.tickets.back().id != ticketId) {
            game.tickets.push_back({ticketId, {}});
            game.owners[ticketId] = {cells.integer(4), cells.text(5)};
        }
        const int64_t row = cells.integer(1), col = cells.integer(2);
        // Guards the fixed-size grid: a stored cell outside it is ignored instead of written past
        // the array.
        if (row >= 0 && row < kRows && col >= 0 && col < kColumns)
            game.tickets.back().grid[row][col] = static_cast<int>(cells.integer(3));
    }

    auto wins = c.prepare(
        "SELECT w.category_id, w.ticket_id FROM winners w "
        "JOIN prize_categories k ON k.id = w.category_id WHERE k.game_id = ?");
    wins.bindAll(gameId);
    while (wins.step()) {
        auto rule = ruleOf.find(wins.integer(0));
        // Wins in a category skipped above have no rule and are left out.
        if (rule != ruleOf.end()) game.wins.push_back({rule->second, wins.integer(1)});
    }
    return game;
}

std::string endMessage(const std::vector<std::string>& fullHouseWinners) {
    // The client turns the two characters backslash and n into a line break.
    if (fullHouseWinners.empty()) return "Game over!\\nAll 90 numbers have been called.";
    std::string names;
    for (const std::string& name : fullHouseWinners) names += (names.empty() ? "" : ", ") + name;
    return "Game over!\\nFull House: " + names;
}

}  // namespace

// `remaining` must be in ascending order for the binary search, and not empty, or size() - 1 would
// wrap round. A number from the draw option that isn't in it trips the assert; where asserts are
// compiled out, a random pick replaces it.
int TambolaService::drawNumber(int64_t gameId, const std::vector<int>& remaining) {
    if (options_.draw) {
        const int number = options_.draw(gameId, remaining);
        const bool valid = std::binary_search(remaining.begin(), remaining.end(), number);
        assert(valid && "a draw must pick one of the remaining numbers");
        if (valid) return number;
    }
    std::lock_guard<std::mutex> lock(randomMutex_);
    std::uniform_int_distribution<size_t> pick(0, remaining.size() - 1);
    return remaining[pick(random_)];
}

Result<Done> TambolaService::tick() {
    return advanceGames(true);
}

// With announceCompleted false, the events of games that end during this call are dropped, while
// those of games still live are published. The lock lets one thread of this process advance games
// at a time.
Result<Done> TambolaService::advanceGames(bool announceCompleted) {
    std::lock_guard<std::mutex> lock(tickMutex_);
    // Read once after the lock, so every game in this pass is measured against the same moment,
    // and not one from before the wait.
    const int64_t now = options_.clock();
    bool listingMoved = false;
    auto live = db_->write<std::vector<int64_t>>([&](Connection& c) {
        c.prepare(
             "UPDATE games SET status = 'live' WHERE status = 'upcoming' AND published_time <= ?")
            .bindAll(now)
            .run();
        // Assigned and not or-ed, so if the write is run again the flag reflects the last run
        // alone.
        listingMoved = c.changes() > 0;
        if (listingMoved) c.announce(kListingChannel);
        std::vector<int64_t> ids;
        auto rows = c.prepare("SELECT id FROM games WHERE status = 'live' ORDER BY id");
        while (rows.step()) ids.push_back(rows.integer(0));
        return ids;
    });
    if (!live) return live.failure();

    Events events;
    for (int64_t gameId : *live) {
        // Of all the processes on the database, the one holding the game's lease calls it.
        auto caller = db_->lease(kCallerLease + gameId);
        if (!caller) return caller.failure();
        if (!*caller) continue;
        Events gameEvents;
        auto ended = advanceGame(gameId, now, gameEvents);
        if (!ended) return ended.failure();
        // An ended game is no longer selected as live, so its lease has no further use.
        if (*ended) db_->releaseLease(kCallerLease + gameId);
        listingMoved = listingMoved || *ended;
        if (announceCompleted || !*ended)
            events.insert(events.end(), gameEvents.begin(), gameEvents.end());
    }
    // Called at most once a pass, however many games started or ended.
    if (listingMoved) listingChanged();
    if (options_.live)
        for (const auto& [topic, payload] : events) options_.live->publish(topic, payload);
    return db_->checkpoint();
}

// Stores every call due by `now` with its winners, and returns true if the game ended. Calls,
// wins, counts and the end share one write, so a failure cannot leave a call stored without its
// winners.
Result<bool> TambolaService::advanceGame(int64_t gameId, int64_t now, Events& events) {
    return db_->write<bool>([&](Connection& c) {
        events.clear();  // a write given up to another's and begun again starts afresh
        LiveGame game = loadLiveGame(c, gameId);
        // The first number is due at the start itself, hence the + 1. With a start of 1000, an
        // interval of 5 and now at 1012, 12 / 5 + 1 makes 3 calls due, for 1000, 1005 and 1010.
        // The cap keeps a long-past game from running beyond its last number.
        const int64_t due =
            std::min<int64_t>(kHighestNumber, (now - game.publishedTime) / game.callInterval + 1);
        if (static_cast<int64_t>(game.called.size()) >= due) return false;

        WinnerJudge judge(game.rules, game.tickets);
        // The judge is new in each write, so it has to be given the earlier calls and wins before
        // it hears a new number.
        judge.restore(game.called, game.wins);
        // Filled in ascending order, which erasing preserves and drawNumber relies on.
        std::vector<int> remaining;
        for (int n = 1; n <= kHighestNumber; ++n)
            if (std::find(game.called.begin(), game.called.end(), n) == game.called.end())
                remaining.push_back(n);

        const std::string topic = liveTopic(gameId);
        for (int64_t index = static_cast<int64_t>(game.called.size()); index < due; ++index) {
            const int number = game.order.empty() ? drawNumber(gameId, remaining)
                                                  : game.order[static_cast<size_t>(index)];
            // The number has to be present, as erasing end() is undefined. drawNumber returns one
            // of these, and a stored order repeats none, so long as the earlier calls followed
            // that same order.
            remaining.erase(std::find(remaining.begin(), remaining.end(), number));
            game.called.push_back(number);
            // The time the call was due, not the time it is stored: index 2 of a game started at
            // 1000 with interval 5 gets 1010 even if caught up much later.
            const int64_t calledTime = game.publishedTime + index * game.callInterval;
            c.prepare(
                 "INSERT INTO called_numbers (game_id, call_index, number, called_time) "
                 "VALUES (?, ?, ?, ?)")
                .bindAll(gameId, index, number, calledTime)
                .run();

            // Gathers this call's claims by category, so several tickets winning the same prize on
            // one number make one event with a list of winners.
            std::map<int, json> winnersByRule;
            for (const Claim& claim : judge.call(number)) {
                const auto& [user, name] = game.owners[claim.ticketId];
                c.prepare(
                     "INSERT INTO winners (category_id, ticket_id, user_id, call_index, "
                     "prize_paise) VALUES (?, ?, ?, ?, ?)")
                    .bindAll(game.categories[claim.rule].id, claim.ticketId, user, index,
                             claim.prizePaise)
                    .run();
                // Kept in step with the rows in winners, because the next load gives this count to
                // the judge as the prizes already won.
                c.prepare(
                     "UPDATE prize_categories SET winner_count = winner_count + 1 WHERE id = ?")
                    .bindAll(game.categories[claim.rule].id)
                    .run();
                winnersByRule[claim.rule].push_back(
                    {{"name", name}, {"points", formatPaise(claim.prizePaise)}});
            }
            // Unlike the ball events below, these are sent for caught-up calls too, and they go
            // ahead of the ball event for the same number.
            for (auto& [rule, winners] : winnersByRule)
                events.push_back({topic, json{{"type", "winner_category"},
                                              {"game_id", gameId},
                                              {"slug", game.categories[rule].slug},
                                              {"title", game.categories[rule].title},
                                              {"winner_count", judge.rules()[rule].won},
                                              {"total_winner_allowed", judge.rules()[rule].allowed},
                                              {"winners", winners}}
                                             .dump()});

            // A game ends when the judge closes the full house or the last number is out,
            // whichever is first. The remaining due calls are then not made.
            const bool over = judge.fullHouseClosed() || remaining.empty();
            // Calls caught up after a pause are history: only the latest is news.
            if (index == due - 1 || over)
                events.push_back({topic, json{{"type", "live_ball"},
                                              {"game_id", gameId},
                                              {"ball_number", number},
                                              {"called_time", static_cast<double>(calledTime)},
                                              {"calls_made", index + 1},
                                              {"called_numbers", game.called}}
                                             .dump()});
            if (over) {
                std::vector<std::string> fullHouse;
                // Runs on the same connection after the inserts above, so it includes winners of
                // this very call. Ordering by w.id lists them as they were recorded.
                auto rows = c.prepare(
                    "SELECT u.name FROM winners w JOIN prize_categories k ON k.id = w.category_id "
                    "JOIN users u ON u.id = w.user_id WHERE k.game_id = ? AND k.slug = "
                    "'full_house' "
                    "ORDER BY w.id");
                rows.bindAll(gameId);
                while (rows.step()) fullHouse.push_back(rows.text(0));
                const std::string msg = endMessage(fullHouse);
                // ended_time is the last call's due time, so a game played through late still
                // shows when it should have finished.
                c.prepare(
                     "UPDATE games SET status = 'completed', ended_time = ?, end_msg = ? WHERE id "
                     "= ?")
                    .bindAll(calledTime, msg, gameId)
                    .run();
                c.announce(kListingChannel);
                events.push_back(
                    {topic, json{{"type", "game_end"}, {"game_id", gameId}, {"msg", msg}}.dump()});
                return true;
            }
        }
        // The due calls are made and the game stays live for a later tick.
        return false;
    });
}

}  // namespace arcade::services
