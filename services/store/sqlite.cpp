#include "services/store/sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace arcade::services {
namespace {

// Internal to this file: a SQLite error on its way to the transaction boundary.
struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int kBusyTimeoutMs = 5000;

// SQLite counts every allocation under one process-wide mutex unless told otherwise, and
// with many connections at work that mutex is where they all queue. Must come before
// SQLite's first use in the process; later it is refused and changes nothing.
void stopAllocationStatistics() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}

}  // namespace

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SqliteStatement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) connection_.fail("bind");
}

void SqliteStatement::bind(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) connection_.fail("bind");
}

void SqliteStatement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        connection_.fail("bind");
}

void SqliteStatement::bindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) connection_.fail("bind");
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_.fail("step");
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::text(int column) const {
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes ? std::string(bytes, sqlite3_column_bytes(statement_, column)) : std::string();
}

SqliteConnection::~SqliteConnection() {
    cache_.clear();  // every statement is finalized before the connection closes
    sqlite3_close(handle_);
}

Statement SqliteConnection::prepare(std::string_view sql) {
    auto [slot, added] = cache_.try_emplace(std::string(sql), nullptr);
    if (added) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            cache_.erase(slot);
            fail("prepare");
        }
        slot->second = std::make_unique<SqliteStatement>(*this, statement);
    }
    return Statement(*slot->second);
}

void SqliteConnection::execute(std::string_view sql) {
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqlError("execute: " + message);
    }
}

int64_t SqliteConnection::lastInsertId() {
    return sqlite3_last_insert_rowid(handle_);
}

int SqliteConnection::changes() const {
    return sqlite3_changes(handle_);
}

void SqliteConnection::fail(std::string_view what) const {
    throw SqlError(std::string(what) + ": " + sqlite3_errmsg(handle_));
}

SqliteDatabase::~SqliteDatabase() {
    if (!committer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        closing_ = true;
    }
    queued_.notify_one();
    committer_.join();
}

Result<std::unique_ptr<Database>> SqliteDatabase::open(const std::filesystem::path& file,
                                                       const std::vector<std::string>& migrations) {
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(file));
    auto writer = db->connect();
    if (!writer) return writer.failure();
    db->writer_ = std::move(*writer);
    db->committer_ = std::thread([raw = db.get()] { raw->commitWrites(); });
    try {
        // WAL lets readers go on while one writer commits; NORMAL sync keeps the file
        // consistent on a crash and may only lose the last commits on a power cut.
        db->writer_->execute("PRAGMA journal_mode=WAL");
        // The one writer walks the same tables for every request; with SQLite's default
        // 2 MB cache the ticket tables soon outgrow it and every write reads pages again.
        db->writer_->execute("PRAGMA cache_size=-65536");
        // Our hook replaces SQLite's automatic checkpoint, which would run in the writer.
        sqlite3_wal_hook(
            db->writer_->handle(),
            [](void* self, sqlite3*, const char*, int pages) {
                static_cast<SqliteDatabase*>(self)->walPages_ = pages;
                return SQLITE_OK;
            },
            db.get());
    } catch (const SqlError& e) {
        return Failure{500, file.string() + ": " + e.what()};
    }
    auto migrated = db->migrate(migrations);
    if (!migrated) return migrated.failure();
    return std::unique_ptr<Database>(std::move(db));
}

Result<std::unique_ptr<SqliteConnection>> SqliteDatabase::connect() const {
    stopAllocationStatistics();
    sqlite3* handle = nullptr;
    int rc =
        sqlite3_open_v2(file_.c_str(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto connection = std::make_unique<SqliteConnection>(handle);
    if (rc != SQLITE_OK) return Failure{500, file_.string() + ": " + sqlite3_errmsg(handle)};
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    try {
        connection->execute("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
    } catch (const SqlError& e) {
        return Failure{500, file_.string() + ": " + e.what()};
    }
    return connection;
}

Result<Done> SqliteDatabase::migrate(const std::vector<std::string>& migrations) {
    auto version = read<int>([](Connection& c) {
        auto statement = c.prepare("PRAGMA user_version");
        statement.step();
        return static_cast<int>(statement.integer(0));
    });
    if (!version) return version.failure();
    if (*version > static_cast<int>(migrations.size()))
        return Failure{500, file_.string() + " has schema version " + std::to_string(*version) +
                                ", newer than this program knows (" +
                                std::to_string(migrations.size()) + ")"};
    for (int next = *version; next < static_cast<int>(migrations.size()); ++next) {
        auto applied = write<Done>([&](Connection& c) {
            c.execute(migrations[next]);
            c.execute("PRAGMA user_version=" + std::to_string(next + 1));
            return Done{};
        });
        if (!applied) return applied.failure();
    }
    schemaVersion_ = static_cast<int>(migrations.size());
    return Done{};
}

Result<Done> SqliteDatabase::checkpoint() {
    if (walPages_ < kCheckpointPages) return Done{};
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    if (!checkpointer_) {
        auto connection = connect();
        if (!connection) return connection.failure();
        checkpointer_ = std::move(*connection);
    }
    try {
        checkpointer_->execute("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const std::exception& e) {
        return Failure{500, e.what()};
    }
    return Done{};
}

Result<Done> SqliteDatabase::runRead(const std::function<void(Connection&)>& body) {
    std::unique_ptr<SqliteConnection> reader;
    {
        std::lock_guard<std::mutex> lock(poolMutex_);
        if (!idleReaders_.empty()) {
            reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
        }
    }
    if (!reader) {
        auto fresh = connect();
        if (!fresh) return fresh.failure();
        reader = std::move(*fresh);
    }
    Result<Done> outcome = Done{};
    // Transaction statements are prepared once per connection like any other: parsing
    // them again for every request was a good part of a short one.
    try {
        reader->prepare("BEGIN").run();
        try {
            body(*reader);
            reader->prepare("COMMIT").run();
        } catch (...) {
            reader->execute("ROLLBACK");
            throw;
        }
    } catch (const Refusal& refusal) {
        outcome = refusal.failure;
    } catch (const std::exception& e) {
        outcome = Failure{500, e.what()};
    }
    std::lock_guard<std::mutex> lock(poolMutex_);
    idleReaders_.push_back(std::move(reader));
    return outcome;
}

Result<Done> SqliteDatabase::runWrite(const std::function<void(Connection&)>& body) {
    PendingWrite mine(&body);
    std::unique_lock<std::mutex> lock(queueMutex_);
    queue_.push_back(&mine);
    if (queue_.size() == 1) queued_.notify_one();
    mine.written.wait(lock, [&] { return mine.done; });
    return mine.outcome;
}

void SqliteDatabase::enqueue(std::function<void(Connection&)> body,
                             std::function<void(Result<Done>)> then) {
    auto* write = new PendingWrite(nullptr);  // the committing thread deletes it
    write->ownBody = std::move(body);
    write->body = &write->ownBody;
    write->then = std::move(then);
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(write);
    if (queue_.size() == 1) queued_.notify_one();
}

// One thread commits every group, so a commit follows the last one at once instead of
// waiting for a caller to be scheduled, and each caller is woken for its own write only.
void SqliteDatabase::commitWrites() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    while (true) {
        queued_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::vector<PendingWrite*> group;
        group.swap(queue_);
        lock.unlock();
        commitGroup(group);
        lock.lock();
        std::vector<std::unique_ptr<PendingWrite>> handedOver;
        // Under the lock: a caller may leave, and its PendingWrite with it, once it sees done.
        for (PendingWrite* write : group) {
            if (write->then) {
                handedOver.emplace_back(write);
                continue;
            }
            write->done = true;
            write->written.notify_one();
        }
        lock.unlock();
        for (const auto& write : handedOver) write->then(std::move(write->outcome));
        lock.lock();
    }
}

void SqliteDatabase::commitGroup(const std::vector<PendingWrite*>& group) {
    SqliteConnection& c = *writer_;
    try {
        c.prepare("BEGIN IMMEDIATE").run();
    } catch (const std::exception& e) {
        for (PendingWrite* write : group) write->outcome = Failure{500, e.what()};
        return;
    }
    for (PendingWrite* write : group) {
        try {
            c.prepare("SAVEPOINT one_write").run();
            try {
                (*write->body)(c);
                c.prepare("RELEASE one_write").run();
            } catch (...) {
                c.execute("ROLLBACK TO one_write; RELEASE one_write");
                throw;
            }
        } catch (const Refusal& refusal) {
            write->outcome = refusal.failure;
        } catch (const std::exception& e) {
            write->outcome = Failure{500, e.what()};
        } catch (...) {
            write->outcome = Failure{500, "a write failed"};
        }
    }
    try {
        c.prepare("COMMIT").run();
    } catch (const std::exception& e) {
        try {
            c.execute("ROLLBACK");
        } catch (const std::exception&) {
            // Already rolled back by SQLite itself.
        }
        for (PendingWrite* write : group)
            if (write->outcome.ok())
                write->outcome = Failure{500, std::string("commit: ") + e.what()};
    }
}

}  // namespace arcade::services
