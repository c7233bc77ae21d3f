/*
 * Plays tambola games against a clock that the tests move by hand, and reads the outcome mainly
 * through the HTTP endpoints. A typical test creates a game some seconds ahead, calls advance,
 * then looks at the listing, the called numbers or a leaderboard. At the five-second interval the
 * first number falls due at the start itself, so the expected counts are the elapsed seconds / 5 +
 * 1, up to 90. Tickets have to be added before the clock reaches the start. The restart test
 * drives TambolaService directly, because it must close one instance and open another on the same
 * data.
 */
#include <gtest/gtest.h>

#include <set>

#include "services/tambola/draw.h"
#include "tests/services/fixture.h"
#include "tests/services/winners_test.h"

namespace arcade::services::test {
namespace {

httplib::Params gameForm(int64_t game, const std::string& user) {
    return {{"game_id", std::to_string(game)}, {"user_code", user}};
}

// The default user holds no ticket, yet the reply still carries the game's own fields, such as
// called_numbers. That lets a test watch a game without joining it.
json content(ServicesFixture& services, int64_t game, const std::string& user = "nobody") {
    return successData(services.post("getUserTicket", gameForm(game, user)))["content"];
}

// Which list of getListing page 1 holds the game: "upcoming", "live", "completed" or "".
std::string listedAs(ServicesFixture& services, int64_t game) {
    // Only page 1 is read, so a game on a later page would give the same empty text as an unknown
    // one. The tests that use this create a single game.
    const json data = successData(services.post("getListing", {{"page", "1"}}));
    for (const char* list : {"upcoming", "live", "completed"})
        for (const json& g : data[std::string(list) + "_games"])
            if (g["id"] == game) return list;
    return "";
}

// Calls the numbers in the given order, then the rest in ascending order.
NumberDraw scripted(std::vector<int> order) {
    // The order is captured by copy because the returned function outlives this call.
    // binary_search needs remaining in ascending order, which also makes front() the smallest
    // number left. A number already called is missing from remaining and is skipped: once 1 is
    // gone, the order 1, 12, 23 yields 12.
    return [order](int64_t, const std::vector<int>& remaining) {
        for (int n : order)
            if (std::binary_search(remaining.begin(), remaining.end(), n)) return n;
        return remaining.front();
    };
}

TEST(Scheduler, GameGoesLiveCallsEveryFiveSecondsWithoutRepeatsAndCompletes) {
    ServicesFixture services;
    const int64_t game = services.createGame(60);
    EXPECT_EQ(listedAs(services, game), "upcoming");

    services.advance(59);
    EXPECT_EQ(listedAs(services, game), "upcoming");
    services.advance(1);
    EXPECT_EQ(listedAs(services, game), "live");
    // The first number is called at the very second of the start, not one interval later.
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 1u);
    services.advance(4);
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 1u);
    services.advance(1);
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 2u);
    services.advance(60);  // 65 s after the start: calls at 0, 5, ..., 65
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 14u);

    // The clock was 65 s past the start and now stands at 88 * 5 - 1 = 439 s. The latest call fell
    // at 435 s, which makes 435 / 5 + 1 = 88 calls.
    services.advance(88 * 5 - 65 - 1);
    EXPECT_EQ(listedAs(services, game), "live");
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 88u);
    // At 445 s the calls due at 440 and 445 have been made, the 89th and the 90th. The last one
    // completes the game without another interval passing.
    services.advance(1 + 5);
    EXPECT_EQ(listedAs(services, game), "completed");
    const json called = content(services, game)["called_numbers"];
    ASSERT_EQ(called.size(), 90u);
    std::set<int> distinct(called.begin(), called.end());
    EXPECT_EQ(distinct.size(), 90u);
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 90);

    // An hour after the end the list must not have grown.
    services.advance(3600);
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 90u);
}

TEST(Scheduler, TicketsAreSoldOnlyBeforeTheStart) {
    ServicesFixture services;
    const int64_t game = services.createGame(30);
    EXPECT_EQ(services.post("generateTicket", gameForm(game, "early"))["status"], "success");
    // The clock now equals the start time exactly, and that already counts as started.
    services.advance(30);
    const json late = services.post("generateTicket", gameForm(game, "late"));
    EXPECT_EQ(late["status"], "failure");
    EXPECT_EQ(late["message"], "This game has already started");
    // The last call falls 89 * 5 = 445 s after the start, so 450 s is enough to finish the game
    // and change the reason for the refusal.
    services.advance(90 * 5);
    EXPECT_EQ(services.post("generateTicket", gameForm(game, "late"))["message"],
              "This game is over");
    // Neither refused request may leave a ticket behind.
    EXPECT_TRUE(content(services, game, "late")["tickets"].empty());
}

TEST(Scheduler, WinnersOfCraftedTicketsReachTheLeaderboardsAndFullHouseEndsTheGame) {
    // A's numbers, with B's top row interleaved so both finish the top line on 45.
    ServicesFixture services(
        {scripted({1, 12, 23, 34, 2, 13, 24, 35, 45, 9, 7, 90, 20, 61, 72, 5, 16, 57, 68, 79})});
    const int64_t game = services.createGame(10, 3, 10000);
    // Tickets are added through the service instead of generateTicket so that their numbers are
    // known and fit the scripted draw. This has to happen before the start.
    ASSERT_TRUE(services.tambola().addTicket(game, "code-alice-1234", "Alice", kTicketA));
    ASSERT_TRUE(services.tambola().addTicket(game, "code-bob-5678", "Bob", kTicketB));
    services.advance(10);
    // This is 94 s after the start: the nineteenth call was made at 90 s and the twentieth is due
    // at 95 s.
    services.advance(19 * 5 - 1);
    EXPECT_EQ(listedAs(services, game), "live");
    services.advance(1);  // the twentieth call, 79, completes A's full house
    EXPECT_EQ(listedAs(services, game), "completed");
    EXPECT_EQ(content(services, game)["called_numbers"].size(), 20u);

    // The first request names no category: the server answers with its default one.
    const json board =
        successData(services.post("leaderBoard", {{"game_id", std::to_string(game)}}));
    int defaults = 0;
    // The flags are the integers 0 and 1, so their sum is the number of default categories.
    for (const json& event : board["events"]) defaults += event["is_default"].get<int>();
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(board["events"][5]["slug"], "full_house");
    EXPECT_EQ(board["events"][5]["is_default"], 1);
    EXPECT_EQ(board["events"][5]["winner_count"], 1);
    ASSERT_EQ(board["leaderboard"]["users"].size(), 1u);
    const json& alice = board["leaderboard"]["users"][0];
    EXPECT_EQ(alice["rank"], "1");
    EXPECT_EQ(alice["name"], "Alice");
    EXPECT_EQ(alice["points"], "3,500");  // 35 % of 10,000 for the only place
    // Only the last four characters of the user code remain readable in a leaderboard.
    EXPECT_EQ(alice["user_code"], "***********1234");

    struct Case {
        const char* category;
        std::vector<std::pair<std::string, std::string>> ranked;  // (name, points)
        const char* ratio;
    };
    // In the bottom and middle line one of two places stays empty, and Alice still gets 750, the
    // amount paid for one place. The share of an unfilled place does not go to the winner.
    const Case cases[] = {
        // Early five: 1,000 over three places, two winners on 45, each a full place.
        {"early_five", {{"Alice", "333.33"}, {"Bob", "333.33"}}, "2/3"},
        // Top line: 1,500 over two places, both on the same call.
        {"top_line", {{"Alice", "750"}, {"Bob", "750"}}, "2/2"},
        {"four_corners", {{"Alice", "500"}, {"Bob", "500"}}, "2/2"},
        {"bottom_line", {{"Alice", "750"}}, "1/2"},
        {"middle_line", {{"Alice", "750"}}, "1/2"},
    };
    for (const Case& c : cases) {
        const json data = successData(services.post(
            "leaderBoard", {{"game_id", std::to_string(game)}, {"category", c.category}}));
        const json& users = data["leaderboard"]["users"];
        ASSERT_EQ(users.size(), c.ranked.size()) << c.category;
        for (size_t i = 0; i < c.ranked.size(); ++i) {
            // Winners on the same call share rank 1, so Bob is not ranked second although he is
            // listed after Alice.
            EXPECT_EQ(users[i]["rank"], "1") << c.category;
            EXPECT_EQ(users[i]["name"], c.ranked[i].first) << c.category;
            EXPECT_EQ(users[i]["points"], c.ranked[i].second) << c.category;
        }
        for (const json& event : data["events"]) {
            if (event["slug"] != c.category) continue;
            // Joins the winners found and the places on offer into one text, such as 2/3 for two
            // winners and three places.
            EXPECT_EQ(std::to_string(event["winner_count"].get<int>()) + "/" +
                          std::to_string(event["total_winner_allowed"].get<int>()),
                      c.ratio)
                << c.category;
        }
    }

    // Alice's ticket shows every called number of hers marked: all fifteen.
    int marked = 0;
    const json tickets = content(services, game, "code-alice-1234")["tickets"];
    ASSERT_EQ(tickets.size(), 1u) << tickets;
    for (const json& cell : tickets[0]["ticket_numbers"]) marked += cell["is_marked"].get<int>();
    EXPECT_EQ(marked, 15);
}

TEST(Scheduler, ARestartedServerGoesOnWithTheSameGameAndNoRepeats) {
    TempDir data;
    // Held by a shared pointer so that both services, opened from the same options, read one
    // clock. Moving it also moves time for a service that is already open.
    auto clock = std::make_shared<std::atomic<int64_t>>(kStartTime);
    TambolaOptions options;
    options.dataDir = data.path();
    options.database = data.database();
    options.clock = [clock] { return clock->load(); };
    int64_t game = 0;
    // Takes game by reference, because the id is known only after createGame has run. The user x
    // holds no ticket and is there just to read the calls.
    auto calledNumbers = [&](TambolaService& service) {
        return json::parse(*service.getUserTicket(game, "x"))["content"]["called_numbers"];
    };
    {
        // The enclosing block destroys this service before the second one opens the same folder
        // and database, as a real restart would.
        auto first = TambolaService::open(options);
        ASSERT_TRUE(first);
        game = *(*first)->createGame({"Restart", kStartTime + 5, 1000, 1, 1, "thumb_1.png"});
        *clock += 5 + 20 * 5;
        ASSERT_TRUE((*first)->tick());
        // The game started 5 s after kStartTime and the clock stands 100 s past that: 100 / 5 + 1
        // = 21 calls. A single tick makes them all.
        EXPECT_EQ(calledNumbers(**first).size(), 21u);
    }
    // Down for a minute: the calls that fell due meanwhile are made on the first tick.
    *clock += 60;
    auto second = TambolaService::open(options);
    ASSERT_TRUE(second);
    ASSERT_TRUE((*second)->tick());
    // The start now lies 160 s back, so 160 / 5 + 1 = 33 calls are due, twelve of them from the
    // time when no server ran.
    EXPECT_EQ(calledNumbers(**second).size(), 33u);
    *clock += 90 * 5;
    ASSERT_TRUE((*second)->tick());
    const json called = calledNumbers(**second);
    // Ninety distinct values show that the second service did not draw again a number the first
    // had called.
    EXPECT_EQ(std::set<int>(called.begin(), called.end()).size(), 90u);
}

// The guest's tickets in a game, read over HTTP as the client does.
size_t guestTickets(ServicesFixture& services, const json& game) {
    return content(services, game["id"].get<int64_t>(), "guest")["tickets"].size();
}

TEST(Scheduler, TheDemoAnnouncesNothingOfTheGamesItPlayedThroughInThePast) {
    // Keeps each published payload as parsed JSON and ignores the first argument. The object is
    // declared before the fixture, so it is destroyed after it and the pointer in the options
    // stays valid throughout.
    struct Recorded : LiveSink {
        void publish(const std::string&, const std::string& payload) override {
            messages.push_back(json::parse(payload));
        }
        std::vector<json> messages;
    } live;
    ServerOptions options;
    options.live = &live;
    ServicesFixture services(options);
    ASSERT_TRUE(services.tambola().seedDemo());
    const json first = successData(services.post("getListing", {{"page", "1"}}));
    ASSERT_EQ(first["live_games"].size(), 1u);
    const json liveGame = first["live_games"][0]["id"];
    ASSERT_FALSE(live.messages.empty()) << "the live game is announced";
    for (const json& message : live.messages) {
        // Seeding plays past games to their end as well, so a message with another id, or a
        // game_end, would mean that old games were announced to live listeners.
        EXPECT_EQ(message["game_id"], liveGame) << message;
        EXPECT_NE(message["type"], "game_end") << message;
    }
}

TEST(Scheduler, TheDemoShowsEveryStateAndKeepsGoing) {
    ServicesFixture services;
    ASSERT_TRUE(services.tambola().seedDemo());
    const json first = successData(services.post("getListing", {{"page", "1"}}));
    // The listing shows just three completed games. getCompletedGames holds more of them, as the
    // check of its next page below shows.
    EXPECT_EQ(first["completed_games"].size(), 3u);
    ASSERT_EQ(first["live_games"].size(), 1u);
    EXPECT_GT(guestTickets(services, first["live_games"][0]), 0u);
    EXPECT_EQ(first["upcoming_games"].size(), 10u);
    ASSERT_EQ(first["next_page_number"], 2);
    EXPECT_FALSE(
        successData(services.post("getListing", {{"page", "2"}}))["upcoming_games"].empty());
    // Upcoming games are expected in order of their start, so the first entry of the page is the
    // soonest and the tenth the latest on it.
    const double soonest = first["upcoming_games"][0]["published_time"];
    const double latest = first["upcoming_games"][9]["published_time"];
    EXPECT_LT(soonest - services.now(), 600) << "a game starting within minutes";
    EXPECT_GT(latest - services.now(), 86400) << "a game days away";
    for (const json& game : first["completed_games"]) {
        const json board = successData(
            services.post("leaderBoard", {{"game_id", std::to_string(game["id"].get<int>())}}));
        EXPECT_FALSE(board["leaderboard"]["users"].empty()) << game["title"];
    }
    const json completed = successData(services.post("getCompletedGames", {{"page", "1"}}));
    EXPECT_EQ(completed["next_page_number"], 2) << "completed games over two pages";

    // A presenter with neither a name nor a voice pack: an empty host label, silent calls.
    bool namelessListed = false;
    // Upcoming games are searched for an empty author_name, which has to arrive as an empty text
    // and not be left out.
    for (const json& game : first["upcoming_games"])
        namelessListed = namelessListed || game["author_name"] == "";
    EXPECT_TRUE(namelessListed);
    for (const json& pack : successData(services.post("downloadBallMedia", {})))
        EXPECT_NE(pack["id"], 3) << "the nameless presenter has no voice pack";

    // Two hours on, topped up after every tick as the app does: at every moment a game is
    // live or starts within a minute, and the guest holds tickets in each live one.
    for (int step = 0; step < 2 * 3600 / 5; ++step) {
        services.advance(5);
        ASSERT_TRUE(services.tambola().topUpDemo());
        const json now = successData(services.post("getListing", {{"page", "1"}}));
        if (now["live_games"].empty()) {
            const double next = now["upcoming_games"][0]["published_time"];
            ASSERT_LE(next - services.now(), 60) << "nothing to watch at step " << step;
        }
        for (const json& game : now["live_games"])
            ASSERT_GT(guestTickets(services, game), 0u) << game["title"];
    }
    const json later = successData(services.post("getListing", {{"page", "1"}}));
    // After two hours the upcoming games must still fill more than one page, so topping up has
    // replaced those that were played.
    EXPECT_EQ(later["next_page_number"], 2);
}

TEST(Scheduler, TheTicketLookupAloneCanDriveTheLiveScreen) {
    ServerOptions options;
    options.callInterval = 2;
    ServicesFixture services(options);
    const int64_t game = services.createGame(10);
    const json before = content(services, game);
    EXPECT_EQ(before["game_status"], "upcoming");
    EXPECT_EQ(before["call_interval"], 2);
    EXPECT_TRUE(before["called_times"].empty());
    EXPECT_EQ(before["game_over_text"], "");

    // The clock stops one second after the third call. called_times must therefore hold the
    // seconds at which the calls were due, not the moment of the request.
    services.advance(10 + 2 * 2 + 1);  // calls at 0, 2 and 4 s after the start
    const json live = content(services, game);
    EXPECT_EQ(live["game_status"], "live");
    const double start = live["published_time"];
    EXPECT_EQ(live["called_times"], json::array({start, start + 2, start + 4}));
    EXPECT_EQ(live["called_numbers"].size(), 3u);
    EXPECT_EQ(live["game_over_text"], "");

    // At two seconds per call the ninetieth falls 89 * 2 = 178 s after the start, and the clock
    // now stands at 185 s.
    services.advance(90 * 2);
    const json over = content(services, game);
    EXPECT_EQ(over["game_status"], "completed");
    EXPECT_EQ(over["called_times"].size(), over["called_numbers"].size());
    // The escaped backslash means that the text holds a backslash followed by the letter n, not a
    // line break.
    EXPECT_EQ(over["game_over_text"], "Game over!\\nAll 90 numbers have been called.");
}

TEST(Scheduler, TheDrawIsCommittedBeforeTheStartAndRevealedAtTheEnd) {
    // A well-known SHA-256 test value comes first, so a broken hash helper shows up here and not
    // as a wrong commitment at the end.
    ASSERT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ServicesFixture services;
    const int64_t game = services.createGame(10);
    // Returns the game's record from the given list, or a JSON null when it is not on page 1.
    auto listed = [&](const char* endpoint, const char* list) {
        const json data = successData(services.post(endpoint, {{"page", "1"}}));
        for (const json& g : data[list])
            if (g["id"] == game) return g;
        return json();
    };
    const json upcoming = listed("getListing", "upcoming_games");
    const std::string commitment = upcoming["draw_commitment"];
    // A SHA-256 digest has 32 bytes, which makes 64 hexadecimal digits.
    EXPECT_EQ(commitment.size(), 64u);
    EXPECT_EQ(upcoming["draw_salt"], "");
    EXPECT_TRUE(upcoming["draw_order"].empty());

    // Thirty seconds into the game seven numbers have been called, at 0, 5 and so on up to 30 s.
    // They are kept to be compared with the revealed order later.
    services.advance(10 + 30);
    const json live = listed("getListing", "live_games");
    EXPECT_EQ(live["draw_commitment"], commitment);
    EXPECT_EQ(live["draw_salt"], "") << "the salt stays secret while the game is played";
    const json called = content(services, game)["called_numbers"];

    services.advance(90 * 5);
    const json done = listed("getCompletedGames", "games");
    ASSERT_TRUE(done.is_object());
    const std::vector<int> order = done["draw_order"];
    ASSERT_EQ(order.size(), 90u);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 90u);
    // Hashing the revealed order together with the salt must give the commitment published before
    // the start. A draw changed in between would give another hash.
    EXPECT_EQ(sha256Hex(commitmentText(order, done["draw_salt"])), commitment);
    // The calls seen while live follow the revealed order.
    for (size_t i = 0; i < called.size(); ++i) EXPECT_EQ(called[i], order[i]) << i;
}

}  // namespace
}  // namespace arcade::services::test
