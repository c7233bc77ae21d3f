/*
 * Checks housie tickets from the generator up to the served replies. ticketFault judges a grid,
 * whether it comes straight from makeTicket or is rebuilt from the cells of a reply. The reply
 * tests press generateTicket and then hold the answer against a JSON dump, against getUserTicket
 * or against the ticket just added. The last two tests cover the shortcuts behind those replies:
 * the bounded store of recent buyers' cells, and cell ids that are worked out rather than read
 * back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "services/tambola/recent.h"
#include "services/tambola/schema.h"
#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

// Why a grid is not a valid housie ticket, or empty when it is.
std::string ticketFault(const TicketGrid& grid) {
    for (int row = 0; row < kRows; ++row) {
        int numbers = 0;
        for (int n : grid[row]) numbers += n != 0;
        if (numbers != 5) return "row " + std::to_string(row) + " holds " + std::to_string(numbers);
    }
    for (int col = 0; col < kColumns; ++col) {
        // Column 0 runs from 1 to 9 and column 8 from 80 to 90; the others hold their ten, so
        // column 3 takes 30 to 39. The ranges don't overlap, so no number can pass in two columns.
        const int lowest = col == 0 ? 1 : col * 10;
        const int highest = col == 8 ? 90 : col * 10 + 9;
        int numbers = 0, previous = 0;
        for (int row = 0; row < kRows; ++row) {
            const int n = grid[row][col];
            // A blank leaves previous alone, so 12, blank, 15 still counts as ascending.
            if (n == 0) continue;
            ++numbers;
            if (n < lowest || n > highest)
                return std::to_string(n) + " in column " + std::to_string(col);
            // Equality fails too, which catches a number repeated within its column. The first
            // number is compared with 0 and passes.
            if (n <= previous) return "column " + std::to_string(col) + " does not ascend";
            previous = n;
        }
        if (numbers < 1 || numbers > 3)
            return "column " + std::to_string(col) + " holds " + std::to_string(numbers);
    }
    return "";
}

TEST(Tickets, EveryGeneratedTicketIsValid) {
    DrawRandom random(7);
    // Indexed by the number itself, so slot 0 gathers the blanks and the final loop starts at 1.
    std::array<int, kHighestNumber + 1> seen{};
    for (int i = 0; i < 20000; ++i) {
        const TicketGrid grid = makeTicket(random);
        const std::string fault = ticketFault(grid);
        // Must come before the counting: a failed ASSERT leaves the test, so a number outside 1 to
        // 90 is never used as an index into seen.
        ASSERT_EQ(fault, "") << "ticket " << i;
        for (const auto& row : grid)
            for (int n : row) ++seen[n];
    }
    for (int n = 1; n <= kHighestNumber; ++n) EXPECT_GT(seen[n], 0) << n << " never appears";
}

TEST(Tickets, ServedTicketsListAllTwentySevenPositionsAsStrings) {
    ServicesFixture services;
    const int64_t game = services.createGame(3600, 5);
    // Overwritten by each press, so only the fifth reply is checked; it must list the tickets of
    // the earlier presses as well.
    json content;
    for (int press = 0; press < 5; ++press)
        content = successData(services.post("generateTicket", {{"game_id", std::to_string(game)},
                                                               {"user_code", "u-1"}}))["content"];
    ASSERT_EQ(content["tickets"].size(), 5u);
    for (const json& ticket : content["tickets"]) {
        ASSERT_EQ(ticket["ticket_numbers"].size(), 27u);
        TicketGrid grid{};
        for (const json& cell : ticket["ticket_numbers"]) {
            EXPECT_EQ(cell["ticket_id"], ticket["id"]);
            EXPECT_EQ(cell["is_marked"], 0);
            const int row = std::stoi(cell["row"].get<std::string>());
            const int col = std::stoi(cell["col"].get<std::string>());
            // Guards the write into grid below, and stops the test rather than carrying on with a
            // bad position.
            ASSERT_TRUE(row >= 0 && row < kRows && col >= 0 && col < kColumns) << cell;
            const std::string value = cell["value"];
            // The round trip through int refuses padded text: "07" becomes "7" and no longer
            // matches. The empty test comes first because stoi throws on an empty string.
            ASSERT_TRUE(value.empty() || value == std::to_string(std::stoi(value))) << cell;
            grid[row][col] = value.empty() ? 0 : std::stoi(value);
        }
        EXPECT_EQ(ticketFault(grid), "") << ticket;
    }
}

// The ticket replies are written out by hand, not dumped from a tree: they must be exactly
// the text a dump gives (members in name order, numbers and escapes as nlohmann writes
// them), at every stage of a game, so that no client sees a byte change.
TEST(Tickets, TicketRepliesAreTheTextAJsonDumpWouldGive) {
    ServicesFixture services;
    const int64_t game = services.createGame(60, 3);
    // The quotes in the user code need escaping wherever a reply carries it.
    const httplib::Params form = {{"game_id", std::to_string(game)}, {"user_code", "u-\"1\""}};
    // Returns the raw body, since a parsed reply would have lost the order and spacing under test.
    // The check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    auto reply = [&](const char* endpoint) {
        auto res = services.client().Post(std::string("/tambola_gamma/api/v1/") + endpoint, form);
        EXPECT_TRUE(res && res->status == 200);
        return res ? res->body : std::string();
    };
    auto expectCanonical = [](const std::string& body, const std::string& stage) {
        const json parsed = json::parse(body);
        // Indent -1 gives the compact form, and the replace handler puts a substitute character
        // for invalid UTF-8 where the default would throw.
        EXPECT_EQ(parsed.dump(-1, ' ', false, json::error_handler_t::replace), body) << stage;
        return parsed;
    };
    expectCanonical(reply("getUserTicket"), "no tickets");
    for (int press = 0; press < 3; ++press) expectCanonical(reply("generateTicket"), "upcoming");
    services.advance(60 + 5 * 30);  // live, thirty numbers called
    const json live = expectCanonical(reply("getUserTicket"), "live");
    int marked = 0;
    for (const json& ticket : live["data"]["content"]["tickets"])
        for (const json& cell : ticket["ticket_numbers"]) marked += cell["is_marked"].get<int>();
    // Makes sure the live stage really compared marked cells and not only zeros.
    EXPECT_GT(marked, 0);
    // 450 seconds covers ninety numbers at five seconds each, on top of the thirty already called.
    services.advance(90 * 5);  // over
    const json over = expectCanonical(reply("getUserTicket"), "completed");
    EXPECT_EQ(over["data"]["content"]["game_status"], "completed");
    EXPECT_EQ(over["data"]["content"]["tickets"].size(), 3u);
}

// The writer keeps a buyer's tickets for the next press; one taken by another way in
// between (an operator's) must show in that press's reply all the same.
TEST(Tickets, APressShowsATicketTakenSinceTheLastOne) {
    ServicesFixture services;
    const int64_t game = services.createGame(3600, 5);
    const httplib::Params form = {{"game_id", std::to_string(game)}, {"user_code", "u-1"}};
    successData(services.post("generateTicket", form));
    DrawRandom random(11);
    // Goes straight to the service, so the ticket doesn't pass through a press.
    auto added = services.tambola().addTicket(game, "u-1", "", makeTicket(random));
    ASSERT_TRUE(added) << added.failure().message;
    const json pressed = successData(services.post("generateTicket", form));
    EXPECT_EQ(pressed["content"]["tickets"].size(), 3u);
    // Tickets are listed in the order they were taken: first press, added ticket, second press.
    // The added one is therefore at index 1.
    EXPECT_EQ(pressed["content"]["tickets"][1]["id"], *added);
    EXPECT_EQ(pressed, successData(services.post("getUserTicket", form)));
}

TEST(Tickets, RecentBuyersAreForgottenPastTheirBoundAndOnACountThatDiffers) {
    RecentTickets recent;
    // Builds 27 cells a ticket with ids that can't collide: ticket 1 gets 100 to 126, ticket 2
    // gets 200 to 226. Cell 10 falls in row 1, column 1.
    auto cellsOf = [](int64_t firstTicket, int64_t tickets) {
        std::vector<TicketRows::Cell> cells;
        for (int64_t t = firstTicket; t < firstTicket + tickets; ++t)
            for (int64_t cell = 0; cell < kRows * kColumns; ++cell)
                cells.push_back({t * 100 + cell, t, cell / kColumns, cell % kColumns, 0});
        return cells;
    };
    recent.remember(1, 7, cellsOf(1, 2));
    ASSERT_TRUE(recent.find(1, 7, 2));
    EXPECT_EQ(recent.find(1, 7, 2)->size(), 2u * kRows * kColumns);
    // The caller passes the number of tickets it expects; two are remembered, so asking for three
    // must miss instead of returning a short list.
    EXPECT_FALSE(recent.find(1, 7, 3)) << "a ticket taken elsewhere";
    EXPECT_FALSE(recent.find(2, 7, 2)) << "another game";
    // One ticket for each of these buyers comes within 27 cells of the bound, and the first
    // buyer's 54 then exceed it. With a bound of 1000 that would be 37 buyers, 999 cells, and 1053
    // in all.
    const int64_t buyersToFill = RecentTickets::kMaxCells / (kRows * kColumns);
    for (int64_t user = 100; user < 100 + buyersToFill; ++user)
        recent.remember(1, user, cellsOf(user * 10, 1));
    EXPECT_FALSE(recent.find(1, 7, 2)) << "kept past the bound";
    // The newest entry must survive, so emptying the store for good would not pass.
    EXPECT_TRUE(recent.find(1, 100 + buyersToFill - 1, 1));
}

// A ticket's reply names its cells by the ids the database gave them, which are not read
// back while SQLite gives them in turn; once the highest id is taken it gives them at
// random, and the reply must still name them right.
TEST(Tickets, RepliesNameTheCellIdsTheDatabaseGave) {
    TempDir dir;
    std::unique_ptr<TambolaService> service = openTambola(dir, 3);
    auto game = service->createGame({"Ids", kStartTime + 3600, 100, 3, 1, "thumb_1.png"});
    ASSERT_TRUE(game);
    // Presses twice for each user, so the second reply also has to carry the first ticket's cells.
    // An ASSERT failing in here leaves only the lambda, and the test goes on.
    auto expectRepliesAsStored = [&](const std::string& user) {
        for (int press = 0; press < 2; ++press) {
            auto taken = service->generateTicket(*game, user);
            ASSERT_TRUE(taken) << taken.failure().message;
            auto held = service->getUserTicket(*game, user);
            ASSERT_TRUE(held);
            EXPECT_EQ(*taken, *held) << user << " press " << press;
        }
    };
    expectRepliesAsStored("in-turn");

    // A second handle on the database file the service already has open, used to plant a row
    // behind its back.
    auto db = Database::open(dir.store("tambola.sqlite"), tambolaMigrations());
    ASSERT_TRUE(db);
    // The order of the inserts matters: each lastInsertId feeds the next row, first the user's id
    // into the ticket, then the ticket's id into the cell.
    auto highest = (*db)->write<Done>([&](Connection& c) {
        c.prepare("INSERT INTO users (user_code, name) VALUES ('filler', 'Filler')").run();
        c.prepare("INSERT INTO tickets (game_id, user_id, created_time) VALUES (?, ?, 0)")
            .bindAll(*game, c.lastInsertId())
            .run();
        // With the largest 64-bit id in use, there is no next id to hand out. The cell belongs to
        // the filler user, so it stays out of the replies compared below.
        c.prepare("INSERT INTO ticket_cells (id, ticket_id, row, col) VALUES (?, ?, 0, 0)")
            .bindAll(std::numeric_limits<int64_t>::max(), c.lastInsertId())
            .run();
        return Done{};
    });
    ASSERT_TRUE(highest) << highest.failure().message;
    expectRepliesAsStored("at-random");
}

}  // namespace
}  // namespace arcade::services::test
