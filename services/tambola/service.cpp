/*
 * Serves tambola games from a database: listings, tickets, leaderboards, game creation and voice
 * packs. The requests run as closures on a Connection supplied by db_, through read for queries
 * and write or writeThen for changes, and a Refusal thrown inside one comes back to the caller as
 * a failed Result. Both ways of issuing a random ticket share takeTicket, which checks the game,
 * counts the ticket, stores it and gathers the reply's rows; rendering them as text waits until
 * the write is over. Outside the database the service shares a random generator, guarded by a
 * mutex, and a store of recent tickets, updated after a successful write. Changes to listings are
 * announced inside the write and reported in this process by listingChanged after it.
 */
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/text/utf8.h"

#include "services/tambola/draw.h"
#include "services/tambola/recent.h"
#include "services/tambola/records.h"
#include "services/tambola/schema.h"
#include "services/tambola/tambola.h"

namespace arcade::services {

using nlohmann::json;

namespace {

// Whole seconds since the epoch, the unit published_time is compared in. The constructor installs
// this when the options bring no clock.
int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The part of a game's row that decides whether a ticket may be taken. The field order matches the
// SELECT in gameState, which fills it by position.
struct GameState {
    std::string status;
    int64_t publishedTime = 0;
    int64_t maxTickets = 0;
};

// Doubles as the existence check: getUserTicket and leaderBoard call it just for the 404 and drop
// the result.
GameState gameState(Connection& c, int64_t gameId) {
    auto row =
        c.prepare("SELECT status, published_time, max_tickets_allowed FROM games WHERE id = ?");
    row.bindAll(gameId);
    if (!row.step()) throw Refusal{{404, "Game not found"}};
    return {row.text(0), row.integer(1), row.integer(2)};
}

// 0 when the user has never held a ticket.
int64_t userId(Connection& c, const std::string& userCode) {
    // Callers test the result as a boolean, so this relies on no real user having id 0.
    auto row = c.prepare("SELECT id FROM users WHERE user_code = ?");
    row.bindAll(userCode);
    return row.step() ? row.integer(0) : 0;
}

// A display name that reveals nothing of the code it stands for.
std::string defaultName(const std::string& userCode) {
    // The low 16 bits of the hash become four hex digits, highest first: a hash ending in 0x1A2F
    // gives "Player 1A2F". With 65536 possible tags two users can get the same name, so the name
    // must not serve as a key.
    const size_t hash = std::hash<std::string>{}(userCode);
    const char* hex = "0123456789ABCDEF";
    std::string tag;
    for (int shift = 12; shift >= 0; shift -= 4) tag += hex[(hash >> shift) & 0xF];
    return "Player " + tag;
}

// The name matters just for a new user; an existing row keeps the name it has.
int64_t ensureUser(Connection& c, const std::string& userCode, const std::string& name) {
    if (int64_t id = userId(c, userCode)) return id;
    // Another process may be adding the same user at this moment: its row is then the one.
    c.prepare(
         "INSERT INTO users (user_code, name) VALUES (?, ?) ON CONFLICT (user_code) DO NOTHING")
        .bindAll(userCode, name.empty() ? defaultName(userCode) : name)
        .run();
    // Read back by code instead of taking lastInsertId, because DO NOTHING inserts no row when
    // another process came first, and the last id would then belong to something else.
    return userId(c, userCode);
}

// Well-formed UTF-8 without control characters: the code is stored and shown (masked) on
// leaderboards, where one malformed value would spoil every reply that carries it.
bool isPlainText(const std::string& text) {
    if (!engine::utf8::isWellFormed(text)) return false;
    return std::none_of(text.begin(), text.end(), [](char byte) {
        // Where char is signed, the bytes of a multi-byte character are negative and would pass
        // for codes below 0x20; without the cast names in most scripts would be refused. Going
        // byte by byte is enough, since the parts of a multi-byte character are all 0x80 or
        // higher.
        const auto code = static_cast<unsigned char>(byte);
        return code < 0x20 || code == 0x7F;
    });
}

// Throws a Refusal, so it is called inside the closures given to db_, not before them.
void checkUserCode(const std::string& userCode) {
    if (userCode.empty()) throw Refusal{{400, "user_code is required"}};
    if (!isPlainText(userCode))
        throw Refusal{{400, "user_code holds characters that are not allowed"}};
    // Measured after the well-formedness check, so the length is taken of valid UTF-8. A code of
    // exactly kMaxUserCodeLength passes.
    if (engine::utf8::length(userCode) > TambolaService::kMaxUserCodeLength)
        throw Refusal{{400, "user_code is too long"}};
}

// Stores the ticket; its cells by row and column, with the ids they were given.
std::vector<TicketRows::Cell> insertTicket(Connection& c, int64_t gameId, int64_t user,
                                           const TicketGrid& grid, int64_t now) {
    c.prepare("INSERT INTO tickets (game_id, user_id, created_time) VALUES (?, ?, ?)")
        .bindAll(gameId, user, now)
        .run();
    // Must be read before the cells are inserted, as their insert replaces the last id.
    const int64_t ticketId = c.lastInsertId();
    // The baseline for working out the cells' ids, so it has to be read before they are inserted.
    // MAX without GROUP BY yields a row even for an empty table, which is why step's result is not
    // checked.
    auto highest = c.prepare("SELECT MAX(id) FROM ticket_cells");
    highest.step();
    const int64_t highestBefore = highest.integer(0);
    // All 27 cells in one statement: a ticket is taken on the single writer, where every
    // statement counts.
    static const std::string insertCells = [] {
        // Built once per process: the text depends on nothing but the size of the grid, with four
        // parameters for each cell.
        std::string sql = "INSERT INTO ticket_cells (ticket_id, row, col, value) VALUES ";
        for (int cell = 0; cell < kRows * kColumns; ++cell)
            sql += cell ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
        return sql;
    }();
    auto insert = c.prepare(insertCells);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            // Parameters count from 1, four to a cell, row by row. With nine columns, row 1 and
            // column 2 is cell 11, which takes parameters 45 to 48.
            const int first = (row * kColumns + col) * 4 + 1;
            insert.bind(first, ticketId).bind(first + 1, row).bind(first + 2, col);
            // A 0 in the grid is a blank cell; the table holds NULL for it, while the returned
            // cells keep the 0.
            if (grid[row][col])
                insert.bind(first + 3, grid[row][col]);
            else
                insert.bindNull(first + 3);
        }
    insert.run();
    // SQLite gives each new row the id one above the highest, so the cells normally hold
    // the 27 ids after the highest before, in turn; only otherwise are they read back.
    const bool inTurn = c.lastInsertId() - highestBefore == kRows * kColumns;
    // Stays all zero when the ids are in turn, and is not read in that case.
    std::array<std::array<int64_t, kColumns>, kRows> ids{};
    if (!inTurn) {
        auto given = c.prepare("SELECT id, row, col FROM ticket_cells WHERE ticket_id = ?");
        given.bindAll(ticketId);
        while (given.step()) ids[given.integer(1)][given.integer(2)] = given.integer(0);
    }
    std::vector<TicketRows::Cell> cells;
    cells.reserve(kRows * kColumns);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            // cells.size() is the index of the cell about to be added, so with a highest id of 100
            // before, the first cell gets 101 and the last of 27 gets 127. This holds because the
            // loop runs in the same row-by-row order as the VALUES list.
            const int64_t id =
                inTurn ? highestBefore + 1 + static_cast<int64_t>(cells.size()) : ids[row][col];
            cells.push_back({id, ticketId, row, col, grid[row][col]});
        }
    return cells;
}

// Counts a ticket more for the user in the game, unless the user holds `limit` already; the
// tickets held before it. One statement, so concurrent presses from any number of
// processes are counted one after another by the database and never pass the limit.
std::optional<int64_t> holdOneMore(Connection& c, int64_t gameId, int64_t user, int64_t limit) {
    // A first ticket takes the INSERT path, which does not look at the limit; that is sound
    // because createGame refuses a limit below 1. Later ones take the UPDATE path, where a failed
    // WHERE changes nothing and returns no row. The column is qualified as holdings.tickets since
    // PostgreSQL finds the bare name ambiguous there.
    auto held = c.prepare(
        "INSERT INTO holdings (game_id, user_id, tickets) VALUES (?, ?, 1) "
        "ON CONFLICT (game_id, user_id) DO UPDATE SET tickets = holdings.tickets + 1 "
        "WHERE holdings.tickets < ? RETURNING tickets");
    held.bindAll(gameId, user, limit);
    if (!held.step()) return std::nullopt;
    // RETURNING gives the count after the change. With a limit of 3, a user holding 2 gets 3 back
    // and the result is 2; the next press finds no row and gives nullopt.
    return held.integer(0) - 1;
}

// Adds a ticket for the user, who holds `held` already, and returns its cells; counting it
// in the holdings is the caller's part.
std::vector<TicketRows::Cell> addUserTicket(Connection& c, int64_t gameId, int64_t user,
                                            int64_t held, const TicketGrid& grid, int64_t now) {
    auto cells = insertTicket(c, gameId, user, grid, now);
    // The first ticket is what makes a user a participant, so a wrong `held` from the caller would
    // skew participant_count. Later tickets leave the listing as it was and are not announced.
    if (held == 0) {
        c.prepare("UPDATE games SET participant_count = participant_count + 1 WHERE id = ?")
            .bindAll(gameId)
            .run();
        c.announce(kListingChannel);
    }
    return cells;
}

// The clock decides along with the status: a game still marked upcoming is closed from the second
// of its published time. Published at 1000, it takes tickets at 999 and refuses them at 1000.
void refuseUnlessOpen(const GameState& game, int64_t now) {
    if (game.status == "completed") throw Refusal{{409, "This game is over"}};
    if (game.status != "upcoming" || game.publishedTime <= now)
        throw Refusal{{409, "This game has already started"}};
}

// What the write hands to the code that runs after it: the rows to render and remember, whose they
// are, and whether the listing's participant count moved.
struct Taken {
    TicketRows rows;  // the reply's
    int64_t user;
    bool newParticipant;
};

// The write that takes a ticket. The holdings count it first: a press past the limit is
// refused there, before anything is written.
Taken takeTicket(Connection& c, int64_t gameId, const std::string& userCode, const TicketGrid& grid,
                 int64_t now, const RecentTickets& recent) {
    // Nothing has been read or written yet when a malformed code is refused, so ensureUser never
    // stores one.
    checkUserCode(userCode);
    const GameState game = gameState(c, gameId);
    refuseUnlessOpen(game, now);
    // The empty name makes a new user get the default one; only addTicket can supply another.
    const int64_t user = ensureUser(c, userCode, "");
    const auto counted = holdOneMore(c, gameId, user, game.maxTickets);
    if (!counted) throw Refusal{{409, "Max. ticket limit reached"}};
    const int64_t held = *counted;
    // The reply's rows are gathered in this turn, where the writer's pages are warm: a
    // reader would load every page again after the commit. The new ticket's cells are the
    // ones just written, not read back.
    TicketRows rows = readTicketGame(c, gameId);
    // These earlier cells must be fetched before addUserTicket runs. Read afterwards on the same
    // connection, they would already include the new ticket, and the insert below would add its
    // cells twice. A first ticket has none to fetch.
    if (held) {
        auto kept = recent.find(gameId, user, held);
        rows.cells = kept ? std::move(*kept) : readTicketCells(c, gameId, user);
    }
    const auto added = addUserTicket(c, gameId, user, held, grid, now);
    // Places the new cells behind those of tickets with a lower id. The search needs rows.cells
    // sorted by ticketId and keeps it so, which matters because the same rows are remembered and
    // can be extended by the next press.
    const auto after = std::upper_bound(
        rows.cells.begin(), rows.cells.end(), added.front().ticketId,
        [](int64_t ticket, const TicketRows::Cell& cell) { return ticket < cell.ticketId; });
    rows.cells.insert(after, added.begin(), added.end());
    return Taken{std::move(rows), user, held == 0};
}

}  // namespace

// One topic for each game: game 42 has "tambola/games/42".
std::string liveTopic(int64_t gameId) {
    return "tambola/games/" + std::to_string(gameId);
}

TambolaService::TambolaService(TambolaOptions options, std::unique_ptr<Database> db)
    : options_(std::move(options)),
      db_(std::move(db)),
      random_(options_.testSeed),
      recentTickets_(std::make_unique<RecentTickets>()) {
    // Later code calls options_.clock() without testing it, so it must be set by the end of
    // construction.
    if (!options_.clock) options_.clock = systemNow;
}

// The database goes first: its threads call back into the rest.
TambolaService::~TambolaService() {
    db_.reset();
}

Result<std::unique_ptr<TambolaService>> TambolaService::open(TambolaOptions options) {
    std::error_code error;
    // Creates dataDir itself along the way, which has to exist before a SQLite file can be opened
    // in it.
    std::filesystem::create_directories(options.dataDir / "voice", error);
    if (error) return Failure{500, options.dataDir.string() + ": " + error.message()};
    // Worked out as a separate string before options is moved into the service. An empty database
    // option selects the SQLite file in the data directory.
    const std::string location =
        options.database.empty() ? (options.dataDir / "tambola.sqlite").string() : options.database;
    auto db = Database::open(location, tambolaMigrations());
    if (!db) return db.failure();
    // The listener below keeps a raw pointer to this object. It stays valid when the unique_ptr is
    // moved to the caller, and the destructor ends the database before the other members.
    std::unique_ptr<TambolaService> service(new TambolaService(std::move(options), std::move(*db)));
    // Other processes on the same database change games too: their listings are ours.
    service->db_->listen(kListingChannel, [raw = service.get()] { raw->listingChanged(); });
    return service;
}

// Drawing changes the generator's state, and requests may come from several threads, hence the
// lock. Both ticket requests call this before their write starts, so making the grid does not
// occupy the writer.
TicketGrid TambolaService::randomTicket() {
    std::lock_guard<std::mutex> lock(randomMutex_);
    return makeTicket(random_);
}

// Lists the packs whose version is set, which registerVoicePack does once the files are recorded.
// The version is sent as "timestamp".
Result<json> TambolaService::downloadBallMedia(const std::string& mediaBase) {
    return db_->read<json>([&](Connection& c) {
        json packs = json::array();
        auto rows = c.prepare(
            "SELECT id, pack_version, name FROM presenters WHERE pack_version <> '' ORDER BY id");
        while (rows.step()) {
            const int64_t id = rows.integer(0);
            json media = json::array();
            auto files = c.prepare(
                "SELECT ball_number, file_name FROM voice_files WHERE presenter_id = ? "
                "ORDER BY ball_number");
            files.bindAll(id);
            // The URL mirrors the layout under voiceDir: presenter 3's number 17 is mediaBase
            // followed by voice/3/17.mp3.
            while (files.step())
                media.push_back({{"ball_number", files.integer(0)},
                                 {"media_url", mediaBase + "voice/" + std::to_string(id) + "/" +
                                                   files.text(1)}});
            packs.push_back({{"id", id},
                             {"timestamp", rows.text(1)},
                             {"name", rows.text(2)},
                             {"media", media}});
        }
        return packs;
    });
}

// Pages count from 1. The id in each ORDER BY settles equal published times, so that a game does
// not wander between pages.
Result<json> TambolaService::getListing(int page, const std::string& mediaBase) {
    return db_->read<json>([&](Connection& c) {
        auto upcoming = c.prepare(std::string("SELECT ") + kGameColumns +
                                  " WHERE g.status = 'upcoming' ORDER BY g.published_time, g.id "
                                  "LIMIT ? OFFSET ?");
        // Asks for one row more than a page holds, to learn whether another page follows without a
        // separate count. With a page size of 10, page 3 reads up to 11 rows from offset 20; an
        // eleventh is dropped and makes next_page_number 4, otherwise it is 0.
        upcoming.bindAll(kPageSize + 1, static_cast<int64_t>(page - 1) * kPageSize);
        json games = gameList(upcoming, mediaBase);
        const bool more = games.size() > static_cast<size_t>(kPageSize);
        if (more) games.erase(games.end() - 1);

        // Later pages send these as empty arrays, so the reply has the same keys on each page.
        json live = json::array(), completed = json::array();
        // The menu shows live and recent games above the upcoming ones of page 1 only.
        if (page == 1) {
            auto liveRows = c.prepare(std::string("SELECT ") + kGameColumns +
                                      " WHERE g.status = 'live' ORDER BY g.published_time, g.id");
            live = gameList(liveRows, mediaBase);
            auto completedRows =
                c.prepare(std::string("SELECT ") + kGameColumns +
                          " WHERE g.status = 'completed' ORDER BY g.published_time DESC, g.id "
                          "DESC LIMIT ?");
            completedRows.bindAll(kCompletedOnFirstPage);
            completed = gameList(completedRows, mediaBase);
        }
        return json{
            {"banner", {{"id", 1}, {"url", mediaBase + "pictures/banner.png"}}},
            {"completed_games", completed},
            {"live_games", live},
            {"time_over_text", "Oops! This game has already started.\\nCatch the next one soon!"},
            {"game_starts_in", "Game starts in"},
            {"next_page_number", more ? page + 1 : 0},
            {"upcoming_games", games},
        };
    });
}

// Pages through finished games, latest first, in the order getListing uses for its short
// selection. The extra row and the 0 for "no more" work as they do there.
Result<json> TambolaService::getCompletedGames(int page, const std::string& mediaBase) {
    return db_->read<json>([&](Connection& c) {
        auto rows = c.prepare(std::string("SELECT ") + kGameColumns +
                              " WHERE g.status = 'completed' ORDER BY g.published_time DESC, "
                              "g.id DESC LIMIT ? OFFSET ?");
        rows.bindAll(kPageSize + 1, static_cast<int64_t>(page - 1) * kPageSize);
        json games = gameList(rows, mediaBase);
        const bool more = games.size() > static_cast<size_t>(kPageSize);
        if (more) games.erase(games.end() - 1);
        return json{{"next_page_number", more ? page + 1 : 0}, {"games", games}};
    });
}

// An unknown game is refused, but an unknown user is not: the lookup then goes on with user id 0.
Result<std::string> TambolaService::getUserTicket(int64_t gameId, const std::string& userCode) {
    return db_->read<std::string>([&](Connection& c) {
        checkUserCode(userCode);
        gameState(c, gameId);
        return ticketContent(readTicketRows(c, gameId, userId(c, userCode)));
    });
}

// Renders on the thread that calls it, and anew at each call, so the database's completion
// callback is spared the work. Without rows it passes on the failure it was built with.
Result<std::string> TicketReply::text() const {
    if (!rows_) return failure_;
    return ticketContent(*rows_);
}

// Waits for the write and returns the finished text; generateTicketThen does the same work without
// holding up its caller.
Result<std::string> TambolaService::generateTicket(int64_t gameId, const std::string& userCode) {
    const TicketGrid grid = randomTicket();
    auto taken = db_->write<Taken>([&](Connection& c) {
        return takeTicket(c, gameId, userCode, grid, options_.clock(), *recentTickets_);
    });
    if (!taken) return taken.failure();
    // Only the participant count of the listing moved.
    if (taken->newParticipant) listingChanged();
    // Comes after the failure check, so tickets of a refused or failed write are not remembered.
    recentTickets_->remember(gameId, taken->user, taken->rows.cells);
    return ticketContent(taken->rows);
}

void TambolaService::generateTicketThen(int64_t gameId, const std::string& userCode,
                                        std::function<void(TicketReply)> done) {
    // The closures own copies of the code, the grid and `done`, because they can outlive this
    // call. They also hold `this`, which the destructor respects by closing the database first.
    db_->writeThen<Taken>(
        [this, gameId, userCode, grid = randomTicket()](Connection& c) {
            return takeTicket(c, gameId, userCode, grid, options_.clock(), *recentTickets_);
        },
        [this, gameId, done = std::move(done)](Result<Taken> taken) {
            if (!taken) return done(TicketReply(taken.failure()));
            if (taken->newParticipant) listingChanged();
            // Has to come before the rows are moved into the reply, which would leave nothing to
            // remember.
            recentTickets_->remember(gameId, taken->user, taken->rows.cells);
            done(TicketReply(std::make_shared<const TicketRows>(std::move(taken->rows))));
        });
}

// An empty category means the game's default one, the category createGame marks with is_default.
Result<json> TambolaService::leaderBoard(int64_t gameId, const std::string& category) {
    return db_->read<json>([&](Connection& c) {
        gameState(c, gameId);
        auto chosen =
            c.prepare(category.empty()
                          ? "SELECT id FROM prize_categories WHERE game_id = ? AND is_default = 1"
                          : "SELECT id FROM prize_categories WHERE game_id = ? AND slug = ?");
        // The default query has one parameter and the other two, so the slug is bound separately
        // and just when it is there.
        chosen.bindAll(gameId);
        if (!category.empty()) chosen.bind(2, category);
        if (!chosen.step()) throw Refusal{{404, "Unknown category"}};
        const int64_t categoryId = chosen.integer(0);

        // A user's prizes in the category are added up. Equal totals are ordered by who won at the
        // earlier call, then by name and id, which keeps the order steady between requests.
        auto rows = c.prepare(
            "SELECT u.user_code, u.name, SUM(w.prize_paise) AS points FROM winners w "
            "JOIN users u ON u.id = w.user_id WHERE w.category_id = ? GROUP BY u.id "
            "ORDER BY points DESC, MIN(w.call_index), u.name, u.id");
        rows.bindAll(categoryId);
        json users = json::array();
        // Starts at -1 because no total can be negative, so the first row always sets its own
        // rank. Position counts rows, while rank moves when the total changes.
        int64_t position = 0, rank = 0, lastPoints = -1;
        while (rows.step()) {
            ++position;
            // Equal prizes share a rank: 1, 1, 3.
            if (rows.integer(2) != lastPoints) rank = position;
            lastPoints = rows.integer(2);
            users.push_back({{"rank", std::to_string(rank)},
                             {"user_code", maskedUserCode(rows.text(0))},
                             {"name", rows.text(1)},
                             {"points", formatPaise(rows.integer(2))}});
        }
        return json{{"events", gameEvents(c, gameId)}, {"leaderboard", {{"users", users}}}};
    });
}

// Yields each number from 1 to kHighestNumber exactly once. drawNumber has to return a number
// still in `remaining`: erasing at the end iterator, which find gives for a missing one, is
// undefined behaviour.
std::vector<int> TambolaService::drawOrder(int64_t gameId) {
    std::vector<int> remaining(kHighestNumber), order;
    for (int n = 1; n <= kHighestNumber; ++n) remaining[n - 1] = n;
    while (!remaining.empty()) {
        const int number = drawNumber(gameId, remaining);
        remaining.erase(std::find(remaining.begin(), remaining.end(), number));
        order.push_back(number);
    }
    return order;
}

Result<int64_t> TambolaService::createGame(const GamePlan& plan) {
    auto created = db_->write<int64_t>([&](Connection& c) {
        if (plan.title.empty() || plan.maxTicketsAllowed < 1 || plan.prizeRupees < 0)
            throw Refusal{{400, "A game needs a title, a prize and a ticket limit"}};
        // The row goes in without its draw, since drawing takes the game's id; the UPDATE below
        // completes it within the same write.
        c.prepare(
             "INSERT INTO games (title, picture, prize_rupees, max_tickets_allowed, "
             "published_time, presenter_id, call_interval) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bindAll(plan.title, plan.picture, plan.prizeRupees, plan.maxTicketsAllowed,
                     plan.publishedTime, plan.presenterId, options_.callIntervalSeconds)
            .run();
        // Read straight after the insert, before the category rows bring ids of their own.
        const int64_t gameId = c.lastInsertId();
        c.announce(kListingChannel);
        // The whole order is fixed here, at creation, and stored with its salt and commitment.
        const DrawRecord draw = commitTo(drawOrder(gameId), freshSalt());
        c.prepare(
             "UPDATE games SET draw_order = ?, draw_salt = ?, draw_commitment = ? WHERE id = ?")
            .bindAll(joinOrder(draw.order), draw.salt, draw.commitment, gameId)
            .run();
        int position = 0;
        for (const CategoryPlan& category : categoryPlan()) {
            // Worked in paise, multiplying before dividing to keep precision: 1000 rupees at 15
            // percent is 15000 paise, and three places get 5000 each. Division rounds down, so the
            // places together never exceed the category's share. `allowed` must not be 0.
            const int64_t paise = plan.prizeRupees * 100 * category.sharePercent / 100;
            c.prepare(
                 "INSERT INTO prize_categories (game_id, position, slug, title, is_default, "
                 "total_winner_allowed, prize_paise) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bindAll(gameId, position++, category.slug, category.title,
                         category.isDefault ? 1 : 0, category.allowed, paise / category.allowed)
                .run();
        }
        return gameId;
    });
    if (created) listingChanged();
    return created;
}

// Adds a given grid under a given name and returns the ticket's id. The game must still be open,
// but its ticket limit is not applied.
Result<int64_t> TambolaService::addTicket(int64_t gameId, const std::string& userCode,
                                          const std::string& name, const TicketGrid& grid) {
    auto added = db_->write<int64_t>([&](Connection& c) {
        checkUserCode(userCode);
        const int64_t now = options_.clock();
        refuseUnlessOpen(gameState(c, gameId), now);
        const int64_t user = ensureUser(c, userCode, name);
        // Dereferenced without a check, which rests on no user's count reaching INT32_MAX. The
        // call is still needed, as it keeps holdings in step with the stored tickets.
        const int64_t held = *holdOneMore(c, gameId, user, INT32_MAX);  // beyond any limit
        return addUserTicket(c, gameId, user, held, grid, now).front().ticketId;
    });
    if (added) listingChanged();
    return added;
}

Result<std::vector<Presenter>> TambolaService::presenters() {
    return db_->read<std::vector<Presenter>>([](Connection& c) {
        std::vector<Presenter> all;
        auto rows = c.prepare("SELECT id, name, voice, pack_version FROM presenters ORDER BY id");
        while (rows.step())
            all.push_back(
                {static_cast<int>(rows.integer(0)), rows.text(1), rows.text(2), rows.text(3)});
        return all;
    });
}

std::filesystem::path TambolaService::voiceDir(int presenterId) const {
    return options_.dataDir / "voice" / std::to_string(presenterId);
}

// The files are checked before the write begins, so an incomplete pack leaves the presenter's
// current records untouched.
Result<Done> TambolaService::registerVoicePack(int presenterId, const std::string& version) {
    for (int n = 1; n <= kHighestNumber; ++n)
        if (!std::filesystem::is_regular_file(voiceDir(presenterId) / (std::to_string(n) + ".mp3")))
            return Failure{500, "voice pack " + std::to_string(presenterId) + " lacks number " +
                                    std::to_string(n)};
    return db_->write<Done>([&](Connection& c) {
        // Clears the earlier records first, so registering a presenter again replaces its files
        // instead of adding to them.
        c.prepare("DELETE FROM voice_files WHERE presenter_id = ?").bindAll(presenterId).run();
        for (int n = 1; n <= kHighestNumber; ++n)
            c.prepare(
                 "INSERT INTO voice_files (presenter_id, ball_number, file_name) VALUES (?, ?, ?)")
                .bindAll(presenterId, n, std::to_string(n) + ".mp3")
                .run();
        c.prepare("UPDATE presenters SET pack_version = ? WHERE id = ?")
            .bindAll(version, presenterId)
            .run();
        // changes() reports on the latest statement, so this must directly follow the UPDATE. No
        // changed row means there is no presenter with this id.
        if (c.changes() == 0) throw Refusal{{404, "No such presenter"}};
        return Done{};
    });
}

}  // namespace arcade::services
