#pragma once
// Internal to services/tambola: reading rows into the reply records.
#include <nlohmann/json.hpp>
#include <string>

#include "services/store/store.h"

namespace arcade::services {

// Columns every gameDetail query selects, in this order; joins presenters as p.
inline constexpr const char* kGameColumns =
    "g.id, g.title, g.picture, g.prize_rupees, g.max_tickets_allowed, g.participant_count, "
    "g.published_time, p.id, p.name FROM games g JOIN presenters p ON p.id = g.presenter_id";

nlohmann::json gameDetail(const Statement& row, const std::string& mediaBase);
nlohmann::json gameList(Statement& rows, const std::string& mediaBase);

// The prize categories of a game as `Events` records.
nlohmann::json gameEvents(Connection& c, int64_t gameId);

// The `ticketConent` of one user's tickets, with the numbers called so far.
nlohmann::json ticketContent(Connection& c, int64_t gameId, int64_t publishedTime, int64_t userId);

// Rupees with Indian digit grouping: 1234567 -> "12,34,567".
std::string formatRupees(int64_t rupees);
// Paise as rupees, with two decimals only when there are paise: "750", "83.33".
std::string formatPaise(int64_t paise);
// "2026-05-01T18:30:00Z"
std::string isoTime(int64_t unixSeconds);
// A user code as others may see it: only its last four characters.
std::string maskedUserCode(const std::string& userCode);

}  // namespace arcade::services
