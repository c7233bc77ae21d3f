// The Tambola server's replies as the module reads them: the envelope, one record per
// endpoint, and the values derived from them (time to start, display texts, the draw check).
// A field missing from a reply reads as zero, empty text or an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

namespace tambola {

// Seconds since 1970-01-01 00:00 UTC, as the server writes `published_time`.
using UnixSeconds = double;

// Seconds until `publishedTime`: positive before the start. The current count is cut to 32
// bits first, as the phone build does.
double secondsUntil(double publishedTime, UnixSeconds now);

// --- voice packs ("downloadBallMedia")
struct mediaDetail {
    std::int32_t ball_number = 0;
    std::string media_url;
};
struct mediaData {
    std::int32_t id = 0;
    std::string timestamp;
    std::string name;
    std::vector<mediaDetail> media;

    // Stored-settings key that marks the pack as fetched.
    std::string getPrefsKey() const;
    // Cache file name of recording i, without extension.
    std::string getFileName(std::size_t i) const;
};

// --- games ("getListing", "getCompletedGames")
struct gameDetail {
    std::int32_t id = 0;
    std::string title;
    std::string banner_image_url;
    std::string prize_money;
    std::string start_time;
    std::int32_t max_tickets_allowed = 0;
    std::int32_t total_participant_count = 0;
    double published_time = 0;
    std::string share_url;
    std::string author_id;
    std::string author_name;
    // The verifiable draw: the commitment before the start, salt and order once completed.
    std::string draw_commitment;
    std::string draw_salt;
    std::vector<std::int32_t> draw_order;

    double secondsElapsed(UnixSeconds now) const { return secondsUntil(published_time, now); }
};

struct getListingBanner {
    std::int32_t id = 0;
    std::string url;
};
struct getListingData {
    getListingBanner banner;
    std::vector<gameDetail> completed_games;
    std::vector<gameDetail> live_games;
    std::string time_over_text;
    std::string game_starts_in;
    std::int32_t next_page_number = 0;
    std::vector<gameDetail> upcoming_games;
};
struct getCompleteListingData {
    std::int32_t next_page_number = 0;
    std::vector<gameDetail> games;
};

// --- tickets ("getUserTicket", "generateTicket")
struct Ticket_numbers {
    std::int32_t id = 0;
    std::int32_t ticket_id = 0;
    std::string row;
    std::string col;
    std::string value;
    std::int32_t is_marked = 0;
};
struct Tickets {
    std::int32_t id = 0;
    std::vector<Ticket_numbers> ticket_numbers;
};
struct Events {
    std::string slug;
    std::string title;
    std::int32_t is_default = 0;
    std::int32_t winner_count = 0;
    std::int32_t total_winner_allowed = 0;

    std::string getwinner_totalRatio() const;
};
struct ticketConent {
    std::vector<Tickets> tickets;
    std::int32_t game_id = 0;
    double published_time = 0;
    std::vector<Events> events;
    // What a client that follows the game by polling needs.
    std::vector<std::int32_t> called_numbers;
    std::vector<double> called_times;
    std::int32_t call_interval = 0;
    std::string game_status;  // "upcoming", "live", "completed"
    std::string game_over_text;

    double secondsElapsed(UnixSeconds now) const { return secondsUntil(published_time, now); }
};
struct contentData {
    ticketConent content;
};

// --- leaderboards ("leaderBoard")
struct leaderboardUser {
    std::string rank;
    std::string user_code;
    std::string name;
    std::string points;
};
struct leaderboardData {
    std::vector<leaderboardUser> users;
};
struct leaderboardContent {
    std::vector<Events> events;
    leaderboardData leaderboard;
};

// The envelope every reply shares; `data` differs by endpoint.
template <class Data>
struct Listing {
    std::int32_t code = 0;
    std::string status;
    std::string message;
    Data data;

    bool success() const { return status == "success"; }
};
using mediaListing = Listing<std::vector<mediaData>>;
using getListing = Listing<getListingData>;
using getCompleteListing = Listing<getCompleteListingData>;
using userTicketListing = Listing<contentData>;
using generateTicketListing = Listing<contentData>;
using leaderboardListing = Listing<leaderboardContent>;

// One relayed live-data message. "live_ball" carries the call, "winner_category" a
// category's new winners; both carry the game.
struct liveWinner {
    std::string name;
    std::string points;
};
struct liveMessage {
    std::string type;
    std::string msg;
    std::int32_t game_id = 0;
    std::int32_t ball_number = 0;
    std::vector<std::int32_t> called_numbers;
    std::string slug;
    std::string title;
    std::int32_t winner_count = 0;
    std::int32_t total_winner_allowed = 0;
    std::vector<liveWinner> winners;
};

void jsonFields(engine::json::Fields& f, mediaDetail& r);
void jsonFields(engine::json::Fields& f, mediaData& r);
void jsonFields(engine::json::Fields& f, gameDetail& r);
void jsonFields(engine::json::Fields& f, getListingBanner& r);
void jsonFields(engine::json::Fields& f, getListingData& r);
void jsonFields(engine::json::Fields& f, getCompleteListingData& r);
void jsonFields(engine::json::Fields& f, Ticket_numbers& r);
void jsonFields(engine::json::Fields& f, Tickets& r);
void jsonFields(engine::json::Fields& f, Events& r);
void jsonFields(engine::json::Fields& f, ticketConent& r);
void jsonFields(engine::json::Fields& f, contentData& r);
void jsonFields(engine::json::Fields& f, leaderboardUser& r);
void jsonFields(engine::json::Fields& f, leaderboardData& r);
void jsonFields(engine::json::Fields& f, leaderboardContent& r);
void jsonFields(engine::json::Fields& f, liveWinner& r);
void jsonFields(engine::json::Fields& f, liveMessage& r);
template <class Data>
void jsonFields(engine::json::Fields& f, Listing<Data>& r) {
    f("code", r.code)("status", r.status)("message", r.message)("data", r.data);
}

// --- display texts
// "01:59:40": whole hours, minutes and seconds, each cut.
std::string clockText(double seconds);
// "Game starts in 02h:05m:09s" of the absolute time left.
std::string ticketCountdownText(double seconds);
// The local date and time `seconds` from `now` in "dd MMM,<sep>hh:mm tt" ("05 Mar,\n07:30 PM").
std::string dateText(double seconds, UnixSeconds now, std::string_view separator);
// A game cell's time label: the countdown while the start is less than a day ahead, else
// (also once started, and for a completed game) the start's date.
std::string cellTimeText(double totalTime, bool completed, UnixSeconds now);
// The ticket screen's countdown: "Game starts in ..." or "Game starting at dd MMM, hh:mm tt".
std::string ticketTimeText(double totalTime, UnixSeconds now);
// Every backslash-and-"n" pair of a server text as a line break.
std::string lineBreaks(std::string_view text);

// The verifiable draw: the revealed salt and order hash to the commitment seen before the
// start, and the calls seen are the first numbers of the order, in that order.
bool drawVerified(const gameDetail& completed, std::string_view commitmentSeen,
                  const std::vector<std::int32_t>& callsSeen);

// --- wins
// A user code as the server shows it to others on leaderboards: all but its last four
// characters (characters, not bytes) written as '*'.
std::string maskedUserCode(std::string_view userCode);
// Whether the called numbers complete the prize category `slug` on the ticket: early five,
// a line (all of its row), four corners (first and last of the top and bottom rows) or full
// house. Empty for a category this client does not know.
std::optional<bool> completesCategory(std::string_view slug, const Tickets& ticket,
                                      const std::set<std::int32_t>& called);

}  // namespace tambola
