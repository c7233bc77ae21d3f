#include "services/tambola/records.h"

#include <ctime>
#include <set>

#include "services/tambola/tambola.h"

namespace arcade::services {

using nlohmann::json;

std::string formatRupees(int64_t rupees) {
    std::string digits = std::to_string(rupees < 0 ? -rupees : rupees);
    std::string grouped;
    int place = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++place) {
        if (place == 3 || (place > 3 && place % 2 == 1)) grouped.insert(grouped.begin(), ',');
        grouped.insert(grouped.begin(), *it);
    }
    return rupees < 0 ? "-" + grouped : grouped;
}

std::string formatPaise(int64_t paise) {
    std::string text = formatRupees(paise / 100);
    if (int64_t rest = paise % 100) {
        text += '.';
        text += static_cast<char>('0' + rest / 10);
        text += static_cast<char>('0' + rest % 10);
    }
    return text;
}

std::string isoTime(int64_t unixSeconds) {
    std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string maskedUserCode(const std::string& userCode) {
    constexpr size_t kShown = 4;
    if (userCode.size() <= kShown) return std::string(userCode.size(), '*');
    return std::string(userCode.size() - kShown, '*') + userCode.substr(userCode.size() - kShown);
}

json gameDetail(const Statement& row, const std::string& mediaBase) {
    const std::string title = row.text(1);
    const std::string prize = formatRupees(row.integer(3));
    return {
        {"id", row.integer(0)},
        {"title", title},
        {"banner_image_url", mediaBase + "pictures/" + row.text(2)},
        {"prize_money", prize},
        {"start_time", isoTime(row.integer(6))},
        {"max_tickets_allowed", row.integer(4)},
        {"total_participant_count", row.integer(5)},
        {"published_time", static_cast<double>(row.integer(6))},
        {"share_url", "Join me for " + title + " on Tarvio Tambola and play for \u20b9 " + prize +
                          "! Free tickets in the Tarvio app."},
        {"author_id", std::to_string(row.integer(7))},
        {"author_name", row.text(8)},
    };
}

json gameList(Statement& rows, const std::string& mediaBase) {
    json games = json::array();
    while (rows.step()) games.push_back(gameDetail(rows, mediaBase));
    return games;
}

json gameEvents(Connection& c, int64_t gameId) {
    auto rows = c.prepare(
        "SELECT slug, title, is_default, winner_count, total_winner_allowed "
        "FROM prize_categories WHERE game_id = ? ORDER BY position");
    rows.bindAll(gameId);
    json events = json::array();
    while (rows.step())
        events.push_back({{"slug", rows.text(0)},
                          {"title", rows.text(1)},
                          {"is_default", rows.integer(2)},
                          {"winner_count", rows.integer(3)},
                          {"total_winner_allowed", rows.integer(4)}});
    return events;
}

json ticketContent(Connection& c, int64_t gameId, int64_t publishedTime, int64_t userId) {
    json called = json::array();
    std::set<int64_t> calledSet;
    auto calls =
        c.prepare("SELECT number FROM called_numbers WHERE game_id = ? ORDER BY call_index");
    calls.bindAll(gameId);
    while (calls.step()) {
        called.push_back(calls.integer(0));
        calledSet.insert(calls.integer(0));
    }

    json tickets = json::array();
    auto cells = c.prepare(
        "SELECT t.id, c.id, c.row, c.col, c.value FROM tickets t "
        "JOIN ticket_cells c ON c.ticket_id = t.id "
        "WHERE t.game_id = ? AND t.user_id = ? ORDER BY t.id, c.row, c.col");
    cells.bindAll(gameId, userId);
    while (cells.step()) {
        const int64_t ticketId = cells.integer(0);
        if (tickets.empty() || tickets.back()["id"] != ticketId)
            tickets.push_back({{"id", ticketId}, {"ticket_numbers", json::array()}});
        const bool blank = cells.isNull(4);
        // A blank position is an entry with an empty value, so clients see all 27.
        tickets.back()["ticket_numbers"].push_back({
            {"id", cells.integer(1)},
            {"ticket_id", ticketId},
            {"row", std::to_string(cells.integer(2))},
            {"col", std::to_string(cells.integer(3))},
            {"value", blank ? std::string() : std::to_string(cells.integer(4))},
            {"is_marked", !blank && calledSet.count(cells.integer(4)) ? 1 : 0},
        });
    }
    return {{"content",
             {{"tickets", tickets},
              {"game_id", gameId},
              {"published_time", static_cast<double>(publishedTime)},
              {"events", gameEvents(c, gameId)},
              {"called_numbers", called}}}};
}

}  // namespace arcade::services
