// sqlite_floor: SQLite's own limit for the rows a ticket writes, the ceiling to hold
// generateTicket's rate against. A bare loop on one connection, in the temporary folder that
// services_bench's server writes to, with the server's settings (write-ahead log, synchronous
// NORMAL, foreign keys, a 64 MB cache) and its statements: a new user every fifth ticket, the
// user's ticket count, the ticket, the highest cell id and the 27 cells in one insert. Tickets
// are committed B to a transaction, for each B asked for.
//
//   sqlite_floor [--tickets N (100000)] [--batches 1,16,64,256]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE users (id INTEGER PRIMARY KEY, user_code TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
CREATE TABLE games (id INTEGER PRIMARY KEY, title TEXT NOT NULL);
CREATE TABLE tickets (id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL REFERENCES games(id),
    user_id INTEGER NOT NULL REFERENCES users(id), created_time INTEGER NOT NULL);
CREATE INDEX tickets_by_owner ON tickets (game_id, user_id);
CREATE TABLE ticket_cells (id INTEGER PRIMARY KEY,
    ticket_id INTEGER NOT NULL REFERENCES tickets(id), row INTEGER NOT NULL,
    col INTEGER NOT NULL, value INTEGER, UNIQUE (ticket_id, row, col));
INSERT INTO games (id, title) VALUES (1, 'Bench game');
)";

constexpr int kCells = 27;

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* operator*() { return statement_; }
    // Steps once (a row, or done) and makes the statement ready for its next use.
    int64_t runForInteger() {
        const int64_t value =
            sqlite3_step(statement_) == SQLITE_ROW ? sqlite3_column_int64(statement_, 0) : 0;
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        return value;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

std::string cellsInsert() {
    std::string sql = "INSERT INTO ticket_cells (ticket_id, row, col, value) VALUES ";
    for (int cell = 0; cell < kCells; ++cell) sql += cell ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
    return sql;
}

// Tickets per second with `batch` tickets to a transaction, in a fresh database.
double ticketsPerSecond(const std::filesystem::path& file, int tickets, int batch) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA cache_size=-65536; PRAGMA synchronous=NORMAL; "
                 "PRAGMA foreign_keys=ON",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    double rate = 0;
    {
        Statement findUser(db, "SELECT id FROM users WHERE user_code = ?");
        Statement addUser(db, "INSERT INTO users (user_code, name) VALUES (?, ?)");
        Statement count(db, "SELECT COUNT(*) FROM tickets WHERE game_id = ? AND user_id = ?");
        Statement addTicket(
            db, "INSERT INTO tickets (game_id, user_id, created_time) VALUES (?, ?, ?)");
        Statement highest(db, "SELECT MAX(id) FROM ticket_cells");
        Statement addCells(db, cellsInsert());
        std::mt19937 random(1);
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < tickets; ++t) {
            if (t % batch == 0) sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string code = "bench-" + std::to_string(t / 5);
            sqlite3_bind_text(*findUser, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            int64_t user = findUser.runForInteger();
            if (user == 0) {
                sqlite3_bind_text(*addUser, 1, code.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(*addUser, 2, "Player 0000", -1, SQLITE_STATIC);
                addUser.runForInteger();
                user = sqlite3_last_insert_rowid(db);
            }
            sqlite3_bind_int64(*count, 1, 1);
            sqlite3_bind_int64(*count, 2, user);
            count.runForInteger();
            sqlite3_bind_int64(*addTicket, 1, 1);
            sqlite3_bind_int64(*addTicket, 2, user);
            sqlite3_bind_int64(*addTicket, 3, 1'700'000'000 + t);
            addTicket.runForInteger();
            const int64_t ticket = sqlite3_last_insert_rowid(db);
            highest.runForInteger();
            for (int cell = 0; cell < kCells; ++cell) {
                sqlite3_bind_int64(*addCells, cell * 4 + 1, ticket);
                sqlite3_bind_int(*addCells, cell * 4 + 2, cell / 9);
                sqlite3_bind_int(*addCells, cell * 4 + 3, cell % 9);
                // Five numbers a row, as a ticket has; the rest of the cells are empty.
                if (random() % 9 < 5) sqlite3_bind_int(*addCells, cell * 4 + 4, 1 + cell * 3);
            }
            addCells.runForInteger();
            if ((t + 1) % batch == 0 || t + 1 == tickets) {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate = tickets / seconds;
    }
    sqlite3_close(db);
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    int tickets = 100'000;
    std::vector<int> batches{1, 16, 64, 256};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--tickets") {
            tickets = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--batches") {
            batches.clear();
            std::stringstream items(argv[i + 1]);
            for (std::string item; std::getline(items, item, ',');)
                batches.push_back(std::max(1, std::atoi(item.c_str())));
        } else {
            std::fprintf(stderr, "usage: sqlite_floor [--tickets N] [--batches B,B,...]\n");
            return 2;
        }
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("arcade-sqlite-floor-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::printf("%d tickets in %s\n", tickets, dir.c_str());
    for (int batch : batches) {
        std::printf("%4d tickets a transaction: %8.0f tickets/s\n", batch,
                    ticketsPerSecond(dir / "floor.db", tickets, batch));
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
