#pragma once
// Internal to services/tambola: reading rows into the reply records.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/store/store.h"

namespace arcade::services {

// Columns every gameDetail query selects, in this order; joins presenters as p.
inline constexpr const char* kGameColumns =
    "g.id, g.title, g.picture, g.prize_rupees, g.max_tickets_allowed, g.participant_count, "
    "g.published_time, p.id, p.name, g.status, g.draw_commitment, g.draw_salt, g.draw_order "
    "FROM games g JOIN presenters p ON p.id = g.presenter_id";

nlohmann::json gameDetail(const Statement& row, const std::string& mediaBase);
nlohmann::json gameList(Statement& rows, const std::string& mediaBase);

// The prize categories of a game as `Events` records.
nlohmann::json gameEvents(Connection& c, int64_t gameId);

// What the `ticketConent` of one user's tickets is made of, with the numbers called so
// far: read in one go, so that a writer takes it within its turn and formats it after.
struct TicketRows {
    struct Cell {
        int64_t id, ticketId, row, col, value;  // value 0: blank
    };
    struct Event {
        std::string slug, title;
        int64_t isDefault, winnerCount, allowed;
    };
    int64_t gameId = 0;
    int64_t publishedTime = 0;
    std::string status;  // upcoming, live or completed
    int64_t callInterval = 0;
    std::string gameOverText;     // empty until the game is over
    std::vector<int64_t> called;  // in call order
    std::vector<int64_t> calledTimes;
    std::vector<Cell> cells;  // by ticket, row, column
    std::vector<Event> events;
};

// Refuses an unknown game.
TicketRows readTicketRows(Connection& c, int64_t gameId, int64_t userId);
// The game's part of them alone, without cells; refuses an unknown game.
TicketRows readTicketGame(Connection& c, int64_t gameId);
// The cells of the user's tickets in the game, by ticket, row and column.
std::vector<TicketRows::Cell> readTicketCells(Connection& c, int64_t gameId, int64_t userId);
// The `ticketConent` record as JSON text: byte for byte the dump of its record tree.
std::string ticketContent(const TicketRows& rows);

// Rupees with Indian digit grouping: 1234567 -> "12,34,567".
std::string formatRupees(int64_t rupees);
// Paise as rupees, with two decimals only when there are paise: "750", "83.33".
std::string formatPaise(int64_t paise);
// "2026-05-01T18:30:00Z"
std::string isoTime(int64_t unixSeconds);
// A user code as others may see it: only its last four characters.
std::string maskedUserCode(const std::string& userCode);

}  // namespace arcade::services
