/*
 * Turns database rows into the JSON that clients receive, along with the money, time and masking
 * formats used in it. Ticket replies are built in two stages: readTicketGame and readTicketCells
 * copy plain values out of the database, then ticketContent formats them without needing a
 * connection. That formatting relies on the order the queries sort by, since a ticket's cells are
 * recognised by standing next to each other. Game records take their columns by position, so they
 * depend on the order in kGameColumns.
 */
#include "services/tambola/records.h"

#include <charconv>
#include <ctime>
#include <set>

#include "engine/text/utf8.h"

#include "services/tambola/draw.h"

#include "services/tambola/tambola.h"

namespace arcade::services {

using nlohmann::json;

// Works from the last digit forward, with a comma after the first three digits and then after
// every two. For 1234567 the commas fall at places 3 and 5, giving 12,34,567. The sign is put back
// at the end so that it doesn't count as a place.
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
    // The two digits are written separately to keep a leading zero: 8305 paise gives 83.05, and
    // 75000 gives 750 with no decimals.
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
    // gmtime_r fills the caller's own struct, so threads formatting times at once don't share a
    // buffer.
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string maskedUserCode(const std::string& userCode) {
    constexpr size_t kShown = 4;
    // Counted in characters, not bytes, so a multi-byte character is never cut in two.
    const size_t characters = engine::utf8::length(userCode);
    // A code of four characters or fewer is starred completely, as showing its last four would
    // reveal all of it. A longer one such as AB12CD becomes **12CD.
    if (characters <= kShown) return std::string(characters, '*');
    return std::string(characters - kShown, '*') +
           userCode.substr(engine::utf8::prefixBytes(userCode, characters - kShown));
}

// The row must be one already stepped to, with the columns of kGameColumns in their order;
// inserting a column there shifts the numbers used here. Column 6 appears twice, as ISO text in
// start_time and as seconds in published_time. The draw's salt and order keep their keys before
// the end, with empty values, so the record has the same shape in every status.
json gameDetail(const Statement& row, const std::string& mediaBase) {
    const std::string title = row.text(1);
    const std::string prize = formatRupees(row.integer(3));
    const bool over = row.text(9) == "completed";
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
        {"draw_commitment", row.text(10)},
        // The secret half of the draw stays hidden until the game is over.
        {"draw_salt", over ? row.text(11) : std::string()},
        {"draw_order", over ? json(parseOrder(row.text(12))) : json::array()},
    };
}

// Expects a statement that is bound but not yet stepped; no rows give an empty array rather than
// null.
json gameList(Statement& rows, const std::string& mediaBase) {
    json games = json::array();
    while (rows.step()) games.push_back(gameDetail(rows, mediaBase));
    return games;
}

std::vector<TicketRows::Event> readEvents(Connection& c, int64_t gameId) {
    auto rows = c.prepare(
        "SELECT slug, title, is_default, winner_count, total_winner_allowed "
        "FROM prize_categories WHERE game_id = ? ORDER BY position");
    rows.bindAll(gameId);
    std::vector<TicketRows::Event> events;
    while (rows.step())
        events.push_back(
            {rows.text(0), rows.text(1), rows.integer(2), rows.integer(3), rows.integer(4)});
    return events;
}

json eventsRecord(const std::vector<TicketRows::Event>& events) {
    json records = json::array();
    for (const TicketRows::Event& e : events)
        records.push_back({{"slug", e.slug},
                           {"title", e.title},
                           {"is_default", e.isDefault},
                           {"winner_count", e.winnerCount},
                           {"total_winner_allowed", e.allowed}});
    return records;
}

json gameEvents(Connection& c, int64_t gameId) {
    return eventsRecord(readEvents(c, gameId));
}

// Both reads should run on the same connection within one read or write, so that the calls and the
// cells belong to the same state of the game.
TicketRows readTicketRows(Connection& c, int64_t gameId, int64_t userId) {
    TicketRows rows = readTicketGame(c, gameId);
    rows.cells = readTicketCells(c, gameId, userId);
    return rows;
}

TicketRows readTicketGame(Connection& c, int64_t gameId) {
    TicketRows rows;
    rows.gameId = gameId;
    auto game =
        c.prepare("SELECT published_time, status, call_interval, end_msg FROM games WHERE id = ?");
    game.bindAll(gameId);
    // A missing game leaves by exception, so a caller never gets a half-filled TicketRows.
    if (!game.step()) throw Refusal{{404, "Game not found"}};
    rows.publishedTime = game.integer(0);
    rows.status = game.text(1);
    rows.callInterval = game.integer(2);
    rows.gameOverText = game.text(3);
    rows.events = readEvents(c, gameId);

    auto calls = c.prepare(
        "SELECT number, called_time FROM called_numbers WHERE game_id = ? ORDER BY call_index");
    calls.bindAll(gameId);
    while (calls.step()) {
        // called and calledTimes grow together: the same index in both is the same call.
        rows.called.push_back(calls.integer(0));
        rows.calledTimes.push_back(calls.integer(1));
    }
    return rows;
}

std::vector<TicketRows::Cell> readTicketCells(Connection& c, int64_t gameId, int64_t userId) {
    std::vector<TicketRows::Cell> found;
    // Sorting by ticket first is what lets appendCells find a ticket's end where the id changes. A
    // NULL value becomes 0, the mark of a blank position.
    auto cells = c.prepare(
        "SELECT t.id, c.id, c.row, c.col, c.value FROM tickets t "
        "JOIN ticket_cells c ON c.ticket_id = t.id "
        "WHERE t.game_id = ? AND t.user_id = ? ORDER BY t.id, c.row, c.col");
    cells.bindAll(gameId, userId);
    while (cells.step())
        found.push_back({cells.integer(1), cells.integer(0), cells.integer(2), cells.integer(3),
                         cells.isNull(4) ? 0 : cells.integer(4)});
    return found;
}

namespace {

void appendNumber(std::string& text, int64_t value) {
    // An int64_t needs at most 20 characters with its sign, so to_chars cannot run out of room and
    // its error is not checked.
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// One ticket's cells as nlohmann's dump writes them: members in name order, no spaces. Only
// numbers and digit strings go in, so nothing needs escaping.
void appendCells(std::string& text, const std::vector<TicketRows::Cell>& cells, size_t& at,
                 const std::set<int64_t>& called) {
    // `at` must point to a ticket's first cell; on return it points to the next ticket's first
    // cell, or to the end.
    const int64_t ticket = cells[at].ticketId;
    text += "{\"id\":";
    appendNumber(text, ticket);
    text += ",\"ticket_numbers\":[";
    for (bool first = true; at < cells.size() && cells[at].ticketId == ticket; ++at) {
        const TicketRows::Cell& cell = cells[at];
        // A blank has value 0 and so is unmarked whatever has been called.
        const bool marked = cell.value && called.count(cell.value);
        text += first ? "{\"col\":\"" : ",{\"col\":\"";
        first = false;
        appendNumber(text, cell.col);
        text += "\",\"id\":";
        appendNumber(text, cell.id);
        text += marked ? ",\"is_marked\":1,\"row\":\"" : ",\"is_marked\":0,\"row\":\"";
        appendNumber(text, cell.row);
        text += "\",\"ticket_id\":";
        appendNumber(text, ticket);
        // A blank position is an entry with an empty value, so clients see all 27.
        text += ",\"value\":\"";
        if (cell.value) appendNumber(text, cell.value);
        text += "\"}";
    }
    text += "]}";
}

}  // namespace

std::string ticketContent(const TicketRows& rows) {
    json calledTimes = json::array();  // as published_time: seconds since 1970, a double
    for (int64_t time : rows.calledTimes) calledTimes.push_back(static_cast<double>(time));
    // Everything but the tickets goes through nlohmann, which escapes the stored texts and
    // writes the doubles; the tickets, most of the reply, are written here directly.
    const json rest = {{"game_id", rows.gameId},
                       {"published_time", static_cast<double>(rows.publishedTime)},
                       {"events", eventsRecord(rows.events)},
                       {"called_numbers", rows.called},
                       {"game_status", rows.status},
                       {"called_times", calledTimes},
                       {"call_interval", rows.callInterval},
                       {"game_over_text", rows.gameOverText}};
    // The replace handler puts a substitute character for invalid UTF-8 in a stored name or title,
    // where the default would throw and lose the whole reply.
    std::string text = "{\"content\":" + rest.dump(-1, ' ', false, json::error_handler_t::replace);
    // "tickets" sorts after every other member: it goes last, before the closing brace.
    text.pop_back();
    text += ",\"tickets\":[";
    const std::set<int64_t> called(rows.called.begin(), rows.called.end());
    // A rough size per cell, to spare repeated reallocation; a wrong guess costs only time or
    // memory.
    text.reserve(text.size() + rows.cells.size() * 96);
    // appendCells moves `at` forward itself, so the loop has no step of its own. `at` is 0 just
    // for the first ticket, which therefore gets no comma before it.
    for (size_t at = 0; at < rows.cells.size();) {
        if (at) text += ',';
        appendCells(text, rows.cells, at, called);
    }
    // Closes the tickets array, then the content object whose brace was popped above, then the
    // outer object.
    text += "]}}";
    return text;
}

}  // namespace arcade::services
