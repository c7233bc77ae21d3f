/*
 * Maps the Tambola records to their JSON keys, turns times into display text, and judges draws and
 * tickets. The jsonFields overloads pair keys with members, and a record that contains others
 * relies on their overloads. The time texts share split for durations and dateText for calendar
 * dates. drawVerified checks a revealed draw against a commitment and the calls seen, while
 * completesCategory works on rows that rowsOf builds from a ticket's text fields. Nothing here
 * keeps state between calls.
 */
#include "tambola/core/records.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/text/utf8.h"

namespace tambola {

double secondsUntil(double publishedTime, UnixSeconds now) {
    // The clock is floored to a whole second, so the result steps once a second: published at 160
    // with now at 100.9 gives 60. A time already past gives a negative result.
    const auto whole = static_cast<std::int32_t>(static_cast<std::int64_t>(std::floor(now)));
    return publishedTime - whole;
}

std::string mediaData::getPrefsKey() const {
    // The timestamp is part of the key, so a record with the same id and a new timestamp gets a
    // different key.
    return std::to_string(id) + "_" + timestamp;
}

std::string mediaData::getFileName(std::size_t i) const {
    // Id 7 with ball 42 gives "7_42". at() throws when i is past the end of media.
    return std::to_string(id) + "_" + std::to_string(media.at(i).ball_number);
}

std::string Events::getwinner_totalRatio() const {
    return std::to_string(winner_count) + " / " + std::to_string(total_winner_allowed);
}

// The quoted strings are the JSON keys. They are independent of the member names, so renaming a
// member must leave its string alone.
void jsonFields(engine::json::Fields& f, mediaDetail& r) {
    f("ball_number", r.ball_number)("media_url", r.media_url);
}
void jsonFields(engine::json::Fields& f, mediaData& r) {
    f("id", r.id)("timestamp", r.timestamp)("name", r.name)("media", r.media);
}
void jsonFields(engine::json::Fields& f, gameDetail& r) {
    f("id", r.id)("title", r.title)("banner_image_url", r.banner_image_url);
    f("prize_money", r.prize_money)("start_time", r.start_time);
    f("max_tickets_allowed", r.max_tickets_allowed);
    f("total_participant_count", r.total_participant_count);
    f("published_time", r.published_time)("share_url", r.share_url);
    f("author_id", r.author_id)("author_name", r.author_name);
    // These three belong together: drawVerified hashes the salt and the order and compares the
    // result with the commitment.
    f("draw_commitment", r.draw_commitment)("draw_salt", r.draw_salt);
    f("draw_order", r.draw_order);
}
void jsonFields(engine::json::Fields& f, getListingBanner& r) {
    f("id", r.id)("url", r.url);
}
void jsonFields(engine::json::Fields& f, getListingData& r) {
    f("banner", r.banner)("completed_games", r.completed_games)("live_games", r.live_games);
    f("time_over_text", r.time_over_text)("game_starts_in", r.game_starts_in);
    f("next_page_number", r.next_page_number)("upcoming_games", r.upcoming_games);
}
void jsonFields(engine::json::Fields& f, getCompleteListingData& r) {
    f("next_page_number", r.next_page_number)("games", r.games);
}
void jsonFields(engine::json::Fields& f, Ticket_numbers& r) {
    f("id", r.id)("ticket_id", r.ticket_id)("row", r.row)("col", r.col);
    f("value", r.value)("is_marked", r.is_marked);
}
void jsonFields(engine::json::Fields& f, Tickets& r) {
    f("id", r.id)("ticket_numbers", r.ticket_numbers);
}
void jsonFields(engine::json::Fields& f, Events& r) {
    f("slug", r.slug)("title", r.title)("is_default", r.is_default);
    f("winner_count", r.winner_count)("total_winner_allowed", r.total_winner_allowed);
}
void jsonFields(engine::json::Fields& f, ticketConent& r) {
    f("tickets", r.tickets)("game_id", r.game_id)("published_time", r.published_time);
    f("events", r.events)("called_numbers", r.called_numbers)("called_times", r.called_times);
    f("call_interval", r.call_interval)("game_status", r.game_status);
    f("game_over_text", r.game_over_text);
}
void jsonFields(engine::json::Fields& f, contentData& r) {
    f("content", r.content);
}
void jsonFields(engine::json::Fields& f, leaderboardUser& r) {
    f("rank", r.rank)("user_code", r.user_code)("name", r.name)("points", r.points);
}
void jsonFields(engine::json::Fields& f, leaderboardData& r) {
    f("users", r.users);
}
void jsonFields(engine::json::Fields& f, leaderboardContent& r) {
    f("events", r.events)("leaderboard", r.leaderboard);
}
void jsonFields(engine::json::Fields& f, liveWinner& r) {
    f("name", r.name)("points", r.points);
}
void jsonFields(engine::json::Fields& f, liveMessage& r) {
    f("type", r.type)("msg", r.msg)("game_id", r.game_id)("ball_number", r.ball_number);
    f("called_numbers", r.called_numbers)("slug", r.slug)("title", r.title);
    f("winner_count", r.winner_count)("total_winner_allowed", r.total_winner_allowed);
    f("winners", r.winners);
}

namespace {

constexpr double kDay = 24 * 3600;

struct Parts {
    long long hours, minutes, seconds;
};
Parts split(double seconds) {
    // The sign and the fraction are dropped, so a time in the past splits like one ahead: -3725.9
    // becomes 3725, which is 1 hour, 2 minutes and 5 seconds.
    const auto whole = static_cast<long long>(std::fabs(seconds));
    return {whole / 3600, whole % 3600 / 60, whole % 60};
}

}  // namespace

std::string clockText(double seconds) {
    const Parts p = split(seconds);
    char text[48];
    // Two digits are a minimum width and hours do not roll over into days: 90000 seconds gives
    // "25:00:00".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", p.hours, p.minutes, p.seconds);
    return text;
}

std::string ticketCountdownText(double seconds) {
    const Parts p = split(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "Game starts in %02lldh:%02lldm:%02llds", p.hours, p.minutes,
                  p.seconds);
    return text;
}

std::string dateText(double seconds, UnixSeconds now, std::string_view separator) {
    // seconds is an offset from now, negative for a time in the past.
    const auto at = static_cast<std::time_t>(std::floor(now + seconds));
    std::tm local{};
    // The date is in the machine's local time zone, so the same moment can read differently
    // elsewhere.
    localtime_r(&at, &local);
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Hours 0 and 12 both show as 12: 00:05 becomes "12:05 AM" and 13:05 becomes "01:05 PM".
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char day[16], time[16];
    std::snprintf(day, sizeof day, "%02d %s,", local.tm_mday, kMonths[local.tm_mon]);
    std::snprintf(time, sizeof time, "%02d:%02d %s", hour12, local.tm_min,
                  local.tm_hour < 12 ? "AM" : "PM");
    return std::string(day) + std::string(separator) + time;
}

std::string cellTimeText(double totalTime, bool completed, UnixSeconds now) {
    // The running clock is kept for games not completed that start within a day. The limit itself
    // still counts as within: 86400 seconds gives "24:00:00", and anything longer gives a date.
    if (totalTime <= 0 || std::fabs(totalTime) > kDay || completed)
        return dateText(totalTime, now, "\n");
    return clockText(totalTime);
}

std::string ticketTimeText(double totalTime, UnixSeconds now) {
    if (std::fabs(totalTime) > kDay) return "Game starting at " + dateText(totalTime, now, " ");
    return ticketCountdownText(totalTime);
}

std::string lineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Turns the two characters backslash and n into a real line break and steps over both.
        // Other backslashes, including one at the very end, are copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 yields 32 bytes, so the text is 64 characters long.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    // Lowercase digits matter, because drawVerified compares the text exactly.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace

bool drawVerified(const gameDetail& completed, std::string_view commitmentSeen,
                  const std::vector<std::int32_t>& callsSeen) {
    // A draw without a commitment, salt or order cannot be checked and counts as not verified.
    if (commitmentSeen.empty() || completed.draw_salt.empty() || completed.draw_order.empty())
        return false;
    std::string order;
    for (std::int32_t number : completed.draw_order) {
        // The hashed text must match the committed one byte for byte: plain decimals, commas, no
        // spaces. Salt "ab" with order 5, 12, 80 is hashed as "ab:5,12,80".
        if (!order.empty()) order += ',';
        order += std::to_string(number);
    }
    if (sha256Hex(completed.draw_salt + ":" + order) != commitmentSeen) return false;
    // Checked before the loop, which indexes draw_order by the position in callsSeen.
    if (callsSeen.size() > completed.draw_order.size()) return false;
    // The calls seen must be the beginning of the order. For 5, 12, 80, the calls 5, 12 pass and
    // 12, 5 fail; with no calls seen, the hash alone decides.
    for (std::size_t i = 0; i < callsSeen.size(); ++i) {
        if (callsSeen[i] != completed.draw_order[i]) return false;
    }
    return true;
}

std::string maskedUserCode(std::string_view userCode) {
    constexpr std::size_t kShown = 4;
    // Counted in characters, not bytes, so a multi-byte character is not cut in half.
    const std::size_t characters = engine::utf8::length(userCode);
    // A code this short is masked completely, since showing four characters would reveal it whole:
    // "abc" becomes "***".
    if (characters <= kShown) return std::string(characters, '*');
    // prefixBytes converts the character count into the byte offset substr needs. "AB12345" has 7
    // characters, so 3 are masked: "***2345".
    return std::string(characters - kShown, '*') +
           std::string(userCode.substr(engine::utf8::prefixBytes(userCode, characters - kShown)));
}

namespace {

// A ticket's numbers row by row, left to right.
using TicketRows = std::array<std::vector<std::int32_t>, 3>;

std::optional<std::int32_t> number(const std::string& text) {
    // One or two digits are accepted, so std::stoi below can neither throw nor overflow. An empty
    // cell, "-1" and "100" all give no number.
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

TicketRows rowsOf(const Tickets& ticket) {
    std::array<std::vector<std::pair<std::int32_t, std::int32_t>>, 3> cells;  // column, value
    for (const Ticket_numbers& entry : ticket.ticket_numbers) {
        const auto row = number(entry.row), col = number(entry.col), value = number(entry.value);
        // The row is checked before it is used as an index. An entry with an unreadable field or a
        // row above 2 is left out.
        if (row && col && value && *row < 3)
            cells[static_cast<std::size_t>(*row)].emplace_back(*col, *value);
    }
    TicketRows rows;
    for (std::size_t r = 0; r < 3; ++r) {
        // Pairs sort by column first, which makes the front and back of a row its leftmost and
        // rightmost numbers.
        std::sort(cells[r].begin(), cells[r].end());
        for (const auto& cell : cells[r]) rows[r].push_back(cell.second);
    }
    return rows;
}

}  // namespace

std::optional<bool> completesCategory(std::string_view slug, const Tickets& ticket,
                                      const std::set<std::int32_t>& called) {
    const TicketRows rows = rowsOf(ticket);
    auto allCalled = [&](const std::vector<std::int32_t>& numbers) {
        // std::all_of is true for an empty list, so a row without numbers is ruled out first.
        return !numbers.empty() && std::all_of(numbers.begin(), numbers.end(),
                                               [&](std::int32_t n) { return called.count(n) > 0; });
    };
    if (slug == "top_line") return allCalled(rows[0]);
    if (slug == "middle_line") return allCalled(rows[1]);
    if (slug == "bottom_line") return allCalled(rows[2]);
    if (slug == "four_corners") {
        // front() and back() must not be called on an empty row.
        if (rows[0].empty() || rows[2].empty()) return false;
        return allCalled({rows[0].front(), rows[0].back(), rows[2].front(), rows[2].back()});
    }
    // The remaining categories look at the whole ticket, so its numbers and those already called
    // are counted across the rows.
    std::size_t marked = 0, total = 0;
    for (const auto& row : rows) {
        total += row.size();
        for (std::int32_t n : row) marked += called.count(n);
    }
    if (slug == "early_five") return marked >= 5;
    // The test on total keeps a ticket without numbers, where 0 equals 0, from counting as a full
    // house.
    if (slug == "full_house") return total > 0 && marked == total;
    // An unknown slug gives no answer rather than false, leaving the caller to decide what that
    // means.
    return std::nullopt;
}

}  // namespace tambola
