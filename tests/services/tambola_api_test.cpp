/*
 * Checks the JSON that the tambola endpoints send: field names and types, paging, ticket limits
 * under simultaneous requests, and the freshness of a repeated listing. expectRecord compares a
 * record with a table of fields, and successData takes the payload out of the envelope before a
 * test looks inside. Games are created at a chosen distance from a clock moved by hand, which
 * decides whether they show up as upcoming, live or completed. The concurrency tests send their
 * forms through pressTogether, then compare the replies with what the server reports afterwards.
 */
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

// Int is narrower than Number: the JSON value 5.0 passes as Number but not as Int, because the
// parser stores it as a floating-point value.
enum class Kind { Int, Text, Number, Array, Object };

struct Field {
    const char* name;
    Kind kind;
};

bool isKind(const json& value, Kind kind) {
    switch (kind) {
        case Kind::Int:
            return value.is_number_integer();
        case Kind::Text:
            return value.is_string();
        case Kind::Number:
            return value.is_number();
        case Kind::Array:
            return value.is_array();
        case Kind::Object:
            return value.is_object();
    }
    return false;
}

// Unknown extra fields pass, while a missing field or a wrong type fails. The ASSERT on contains
// has to come before the lookup, since reading a missing key from a const JSON object is
// undefined. A failed ASSERT leaves this function but not the calling test.
void expectRecord(const json& record, std::initializer_list<Field> fields, const char* what) {
    ASSERT_TRUE(record.is_object()) << what << ": " << record;
    for (const Field& field : fields) {
        ASSERT_TRUE(record.contains(field.name))
            << what << " lacks " << field.name << ": " << record;
        EXPECT_TRUE(isKind(record[field.name], field.kind))
            << what << "." << field.name << " has the wrong type: " << record[field.name];
    }
}

// Several values that look like numbers travel as text: prize_money carries thousands separators,
// and author_id is the text "1" and not the integer. published_time is the numeric form of the
// start. As a namespace-scope list its elements live for the whole run, so passing it by value
// copies none of them.
const std::initializer_list<Field> kGameDetail = {{"id", Kind::Int},
                                                  {"title", Kind::Text},
                                                  {"banner_image_url", Kind::Text},
                                                  {"prize_money", Kind::Text},
                                                  {"start_time", Kind::Text},
                                                  {"max_tickets_allowed", Kind::Int},
                                                  {"total_participant_count", Kind::Int},
                                                  {"published_time", Kind::Number},
                                                  {"share_url", Kind::Text},
                                                  {"author_id", Kind::Text},
                                                  {"author_name", Kind::Text}};
// is_default is an integer flag and not a JSON boolean, so a reply with true or false would fail
// here.
const std::initializer_list<Field> kEvent = {{"slug", Kind::Text},
                                             {"title", Kind::Text},
                                             {"is_default", Kind::Int},
                                             {"winner_count", Kind::Int},
                                             {"total_winner_allowed", Kind::Int}};

void expectEnvelope(const json& reply) {
    expectRecord(reply, {{"code", Kind::Int}, {"status", Kind::Text}, {"message", Kind::Text}},
                 "envelope");
    // The type of data differs between endpoints, an object for a listing but an array for the
    // voice packs, so only its presence is checked.
    EXPECT_TRUE(reply.contains("data")) << reply;
}

httplib::Params gameForm(int64_t game, const std::string& user) {
    return {{"game_id", std::to_string(game)}, {"user_code", user}};
}

TEST(TambolaApi, EveryReplyCarriesTheEnvelopeAndEveryRecordField) {
    ServicesFixture services;
    const int64_t live = services.createGame(10);
    const int64_t upcoming = services.createGame(7200);
    DrawRandom random(1);
    // The ticket has to be added before the clock moves on, because this game starts at the next
    // step.
    ASSERT_TRUE(services.tambola().addTicket(live, "u-1", "Asha", makeTicket(random)));
    services.advance(10);

    const json listingReply = services.post("getListing", {{"page", "1"}});
    expectEnvelope(listingReply);
    const json listing = successData(listingReply);
    expectRecord(listing,
                 {{"banner", Kind::Object},
                  {"completed_games", Kind::Array},
                  {"live_games", Kind::Array},
                  {"time_over_text", Kind::Text},
                  {"game_starts_in", Kind::Text},
                  {"next_page_number", Kind::Int},
                  {"upcoming_games", Kind::Array}},
                 "getListing");
    expectRecord(listing["banner"], {{"id", Kind::Int}, {"url", Kind::Text}}, "banner");
    ASSERT_EQ(listing["live_games"].size(), 1u);
    ASSERT_EQ(listing["upcoming_games"].size(), 1u);
    const json& game = listing["upcoming_games"][0];
    expectRecord(game, kGameDetail, "gameDetail");
    EXPECT_EQ(game["id"], upcoming);
    // The game was created 7,200 s ahead and the clock has moved 10 s since, which leaves 7,190 s.
    EXPECT_EQ(game["published_time"].get<double>(), static_cast<double>(services.now() + 7190));
    EXPECT_EQ(game["author_id"], "1");
    EXPECT_EQ(game["author_name"], "Asha");
    EXPECT_EQ(game["prize_money"], "10,000");
    // One user holds a ticket in the live game, so one participant is counted.
    EXPECT_EQ(listing["live_games"][0]["total_participant_count"], 1);

    const json ticketReply = services.post("getUserTicket", gameForm(live, "u-1"));
    expectEnvelope(ticketReply);
    const json content = successData(ticketReply)["content"];
    expectRecord(content,
                 {{"tickets", Kind::Array},
                  {"game_id", Kind::Int},
                  {"published_time", Kind::Number},
                  {"events", Kind::Array}},
                 "ticketConent");
    ASSERT_EQ(content["tickets"].size(), 1u);
    expectRecord(content["tickets"][0], {{"id", Kind::Int}, {"ticket_numbers", Kind::Array}},
                 "Tickets");
    for (const json& cell : content["tickets"][0]["ticket_numbers"])
        expectRecord(cell,
                     {{"id", Kind::Int},
                      {"ticket_id", Kind::Int},
                      {"row", Kind::Text},
                      {"col", Kind::Text},
                      {"value", Kind::Text},
                      {"is_marked", Kind::Int}},
                     "Ticket_numbers");
    ASSERT_EQ(content["events"].size(), 6u);
    for (const json& event : content["events"]) expectRecord(event, kEvent, "Events");
    // The first number has been called: exactly the cells holding it are marked.
    ASSERT_EQ(content["called_numbers"].size(), 1u);
    // The called number is turned into text because the cells hold their value as text. Comparing
    // it with a JSON text would otherwise never match.
    const std::string first = std::to_string(content["called_numbers"][0].get<int>());
    // Checks the unmarked cells too. If the ticket lacks the called number, every flag has to be
    // 0.
    for (const json& cell : content["tickets"][0]["ticket_numbers"])
        EXPECT_EQ(cell["is_marked"], cell["value"] == first ? 1 : 0) << cell;

    const json board =
        successData(services.post("leaderBoard", {{"game_id", std::to_string(live)}}));
    expectRecord(board, {{"events", Kind::Array}, {"leaderboard", Kind::Object}},
                 "leaderboardContent");
    expectRecord(board["leaderboard"], {{"users", Kind::Array}}, "leaderboardData");

    const json completed = successData(services.post("getCompletedGames", {{"page", "1"}}));
    expectRecord(completed, {{"next_page_number", Kind::Int}, {"games", Kind::Array}},
                 "getCompleteListing");

    // Uses the upcoming game, since tickets are no longer given out once a game has started. The
    // reply has the same content object as getUserTicket, with the new ticket already in it.
    const json generated = successData(services.post("generateTicket", gameForm(upcoming, "u-2")));
    expectRecord(generated, {{"content", Kind::Object}}, "contentData");
    EXPECT_EQ(generated["content"]["tickets"].size(), 1u);
}

TEST(TambolaApi, VoicePacksListEveryNumberAtAddressesThatServeTheRecordings) {
    ServicesFixture services;
    const json packs = successData(services.post("downloadBallMedia", {}));
    ASSERT_EQ(packs.size(), 1u);
    expectRecord(packs[0],
                 {{"id", Kind::Int},
                  {"timestamp", Kind::Text},
                  {"name", Kind::Text},
                  {"media", Kind::Array}},
                 "mediaData");
    EXPECT_EQ(packs[0]["id"], 1);
    EXPECT_EQ(packs[0]["timestamp"], "1000");
    ASSERT_EQ(packs[0]["media"].size(), 90u);
    for (int n = 1; n <= 90; ++n) {
        // Ball numbers start at 1 and the array at 0, so ball n stands at n - 1. The recordings
        // must come in ascending order without gaps.
        const json& media = packs[0]["media"][n - 1];
        expectRecord(media, {{"ball_number", Kind::Int}, {"media_url", Kind::Text}}, "mediaDetail");
        EXPECT_EQ(media["ball_number"], n);
    }
    // Index 6 is ball 7, which is why the recording fetched below reads "call 7".
    const std::string url = packs[0]["media"][6]["media_url"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(services.port());
    // Searching backwards from position 0 can match only at the very beginning, so this is a test
    // for the prefix. The port comes from the running fixture and can't be written down as a
    // constant.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    // The client expects a path, so the scheme, host and port are cut off the address first.
    auto recording = services.get(url.substr(prefix.size()));
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->status, 200);
    EXPECT_EQ(recording->body, "call 7");
    // A path that climbs out of the voice folder must end in 404 and not deliver a file.
    EXPECT_EQ(services.get("/tambola_gamma/media/voice/../tambola.sqlite")->status, 404);
}

TEST(TambolaApi, PagesFollowNextPageNumberUntilZero) {
    ServicesFixture services;
    std::vector<int64_t> upcoming;
    // The first game made starts last: i = 0 gives 600 + 60 * 25 = 2,100 s and i = 24 gives 660 s.
    // Creation order is thus the reverse of start order, and a listing sorted by creation would
    // fail.
    for (int i = 0; i < 25; ++i) upcoming.push_back(services.createGame(600 + 60 * (25 - i)));
    std::reverse(upcoming.begin(), upcoming.end());  // by start time
    for (int i = 0; i < 12; ++i) services.createGame(10);
    services.advance(10);
    // Together with the 10 s before, the clock has moved 460 s, still short of the earliest
    // upcoming game at 660 s. None of the 25 leaves the upcoming list.
    services.advance(90 * 5);  // the twelve games call all numbers and complete

    std::vector<int64_t> listed;
    int page = 1, pages = 0;
    while (page > 0) {
        const json data =
            successData(services.post("getListing", {{"page", std::to_string(page)}}));
        ++pages;
        // Of the twelve completed games three appear on the first page of the listing, and later
        // pages carry none.
        EXPECT_EQ(data["completed_games"].size(), page == 1 ? 3u : 0u);
        EXPECT_TRUE(data["live_games"].empty());
        for (const json& game : data["upcoming_games"]) listed.push_back(game["id"].get<int64_t>());
        page = data["next_page_number"];
        // Stops the loop if next_page_number never reaches zero.
        ASSERT_LT(pages, 10);
    }
    // Twenty-five games at ten a page make pages of 10, 10 and 5.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(listed, upcoming);

    std::set<int64_t> completed;
    page = 1;
    pages = 0;
    while (page > 0) {
        const json data =
            successData(services.post("getCompletedGames", {{"page", std::to_string(page)}}));
        ++pages;
        // insert reports false for an id already seen, so a game that appears on two pages fails
        // here.
        for (const json& game : data["games"])
            EXPECT_TRUE(completed.insert(game["id"].get<int64_t>()).second);
        page = data["next_page_number"];
        ASSERT_LT(pages, 10);
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(completed.size(), 12u);
    // A page beyond the last one is answered with success and an empty list, not with a failure.
    EXPECT_TRUE(
        successData(services.post("getListing", {{"page", "9"}}))["upcoming_games"].empty());
}

// Sends every form to generateTicket at once, each on a connection of its own; the replies
// in the forms' order (a text where no reply came).
std::vector<json> pressTogether(ServicesFixture& services,
                                const std::vector<httplib::Params>& forms) {
    // The latch counts one arrival per form and releases the threads together once the last has
    // arrived. Each client is built before the wait, so little more than the request itself is
    // left to do afterwards.
    std::latch ready(static_cast<std::ptrdiff_t>(forms.size()));
    // Sized in advance so that the vector does not grow while the threads run. Each thread writes
    // its own element, and no lock is needed.
    std::vector<json> replies(forms.size());
    std::vector<std::thread> presses;
    // The index is captured by copy because the loop changes it while earlier threads are running.
    // Everything else is taken by reference and stays alive until the joins below.
    for (size_t i = 0; i < forms.size(); ++i)
        presses.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", services.port());
            ready.arrive_and_wait();
            auto res = client.Post("/tambola_gamma/api/v1/generateTicket", forms[i]);
            // Parsing runs without exceptions, since one that escaped a thread would end the whole
            // test program. A malformed body becomes a discarded value, which is not an object and
            // fails the callers' check.
            if (res)
                replies[i] = json::parse(res->body, nullptr, false);
            else
                replies[i] = httplib::to_string(res.error());
        });
    for (auto& press : presses) press.join();
    return replies;
}

TEST(TambolaApi, TicketLimitHoldsUnderConcurrentPresses) {
    ServicesFixture services;
    // The limit is three tickets per user, and the start lies an hour ahead so that no press is
    // refused for being late.
    const int64_t game = services.createGame(3600, 3);
    constexpr int kUsers = 3, kPressesEach = 10;
    std::vector<httplib::Params> forms;
    // The remainder spreads the users evenly over the presses: 0, 3, 6 and so on belong to user-0.
    // Presses by the same user therefore compete with one another as well as with those of others.
    for (int i = 0; i < kUsers * kPressesEach; ++i)
        forms.push_back(gameForm(game, "user-" + std::to_string(i % kUsers)));
    const std::vector<json> replies = pressTogether(services, forms);

    std::array<int, kUsers> granted{};
    for (int i = 0; i < kUsers * kPressesEach; ++i) {
        ASSERT_TRUE(replies[i].is_object()) << "press " << i << " got no reply: " << replies[i];
        if (replies[i]["status"] == "success") {
            ++granted[i % kUsers];
        } else {
            EXPECT_EQ(replies[i]["message"], "Max. ticket limit reached");
        }
    }
    for (int user = 0; user < kUsers; ++user) {
        // Exactly three of a user's ten presses succeed. Fewer would mean a wrong refusal, and
        // more would mean that two presses passed the limit check at once. Over all users that is
        // nine granted and 21 refused.
        EXPECT_EQ(granted[user], 3) << "user " << user;
        const json held = successData(
            services.post("getUserTicket", gameForm(game, "user-" + std::to_string(user))));
        EXPECT_EQ(held["content"]["tickets"].size(), 3u);
    }
    const json listing = successData(services.post("getListing", {{"page", "1"}}));
    // Participants are counted by user and not by ticket: nine tickets still make three.
    EXPECT_EQ(listing["upcoming_games"][0]["total_participant_count"], kUsers);
}

// Presses that arrive together are committed together: refused ones among them take no
// other down, and each reply shows the very ticket, ids and all, that the user then holds.
TEST(TambolaApi, PressesCommittedTogetherAreStoredOnceEachAndRefusedAlone) {
    ServicesFixture services;
    const int64_t game = services.createGame(3600, 2);
    // One user reaches the limit of two beforehand, so the press for this user further down has to
    // be refused.
    for (int press = 0; press < 2; ++press)
        successData(services.post("generateTicket", gameForm(game, "full")));
    struct Press {
        httplib::Params form;
        std::string refusal;  // empty: granted
    };
    std::vector<Press> presses;
    for (int user = 0; user < 24; ++user)
        presses.push_back({gameForm(game, "user-" + std::to_string(user)), ""});
    // The three refused presses are placed among the 24 good ones. They are inserted from front to
    // back, so a later insertion does not move an earlier one and they end up at 8, 16 and 20 of
    // the 27.
    presses.insert(presses.begin() + 8, {gameForm(game + 1000, "lost"), "Game not found"});
    presses.insert(presses.begin() + 16, {gameForm(game, "full"), "Max. ticket limit reached"});
    presses.insert(presses.begin() + 20, {gameForm(game, ""), "user_code is required"});
    std::vector<httplib::Params> forms;
    for (const Press& press : presses) forms.push_back(press.form);
    const std::vector<json> replies = pressTogether(services, forms);

    std::set<int64_t> ticketIds, cellIds;
    for (size_t i = 0; i < presses.size(); ++i) {
        const json& reply = replies[i];
        ASSERT_TRUE(reply.is_object()) << "press " << i << " got no reply: " << reply;
        if (!presses[i].refusal.empty()) {
            EXPECT_EQ(reply["status"], "failure") << reply;
            EXPECT_EQ(reply["message"], presses[i].refusal);
            continue;
        }
        const json granted = successData(reply);
        // The reply to the press is compared as a whole with what a later lookup returns. A ticket
        // answered with provisional ids, or stored differently, would not match.
        EXPECT_EQ(granted, successData(services.post("getUserTicket", presses[i].form)))
            << "press " << i;
        const json& tickets = granted["content"]["tickets"];
        ASSERT_EQ(tickets.size(), 1u) << "press " << i;
        // Ids have to differ across users too, so the sets gather them over all the granted
        // presses.
        EXPECT_TRUE(ticketIds.insert(tickets[0]["id"].get<int64_t>()).second) << tickets[0]["id"];
        for (const json& cell : tickets[0]["ticket_numbers"])
            EXPECT_TRUE(cellIds.insert(cell["id"].get<int64_t>()).second) << cell;
    }
    EXPECT_EQ(ticketIds.size(), 24u);
    // Blank cells have ids of their own, so the full grid of kRows * kColumns is counted and not
    // just the numbers.
    EXPECT_EQ(cellIds.size(), 24u * kRows * kColumns);
    const json listing = successData(services.post("getListing", {{"page", "1"}}));
    // The 24 users granted a ticket here and the one who was full beforehand make 25. The refused
    // presses add no participant.
    EXPECT_EQ(listing["upcoming_games"][0]["total_participant_count"], 25);
}

TEST(TambolaApi, ACachedListingIsNeverStaleNorAnotherHostsReply) {
    ServicesFixture services;
    const int64_t game = services.createGame(30);
    // Sets the Host header itself, so one connection can ask under different host names. Without a
    // reply it returns an empty text.
    auto listingBody = [&](const std::string& host) {
        httplib::Headers headers = {{"Host", host}};
        auto res = services.client().Post("/tambola_gamma/api/v1/getListing", headers, "page=1",
                                          "application/x-www-form-urlencoded");
        return res ? res->body : std::string();
    };
    auto upcomingCount = [&](const std::string& body) {
        return json::parse(body)["data"]["upcoming_games"][0]["total_participant_count"];
    };
    const std::string first = listingBody("a.test");
    // Asked again with nothing changed, the server must give the same text byte for byte.
    EXPECT_EQ(listingBody("a.test"), first);
    const std::string other = listingBody("b.test");
    EXPECT_NE(other.find("http://b.test/"), std::string::npos) << "media under its own host";
    // A reply kept for the first host and handed to the second would still contain the first name
    // somewhere.
    EXPECT_EQ(other.find("a.test"), std::string::npos);

    // A new participant, then the start: each shows at once.
    EXPECT_EQ(upcomingCount(first), 0);
    successData(
        services.post("generateTicket", {{"game_id", std::to_string(game)}, {"user_code", "c-1"}}));
    EXPECT_EQ(upcomingCount(listingBody("a.test")), 1);
    // Here time alone changes the answer: no request alters the game, yet the listing must move it
    // from upcoming to live.
    services.advance(30);
    const json live = json::parse(listingBody("a.test"))["data"]["live_games"];
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]["id"], game);
}

}  // namespace
}  // namespace arcade::services::test
