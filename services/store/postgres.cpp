/*
 * Implements the store's database on libpq. Transactions borrow pooled connections, queued writes
 * run on writer threads through the same path, and leases and listeners have connections of their
 * own outside the pool. SQL goes through a per-connection cache of prepared statements, and errors
 * travel as exceptions up to the transaction boundary, where they become a Failure. Leases are
 * advisory locks that belong to a server session, so their connection must stay open while they
 * are held. On destruction the write queue is drained first, then the listeners are woken and
 * joined.
 */
#include "services/store/postgres.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace arcade::services {
namespace {

// A PostgreSQL error on its way to the transaction boundary, with its SQLSTATE.
struct PgError : std::runtime_error {
    // The state is empty for an error raised on this side, such as a bad parameter index.
    PgError(const std::string& message, std::string state)
        : std::runtime_error(message), state(std::move(state)) {}
    std::string state;
};

// What another transaction made this one give up; begun again, it will likely pass.
bool worthRetrying(const PgError& error) {
    // A serialization failure and a detected deadlock.
    return error.state == "40001" || error.state == "40P01";
}
// Counts the first attempt too; there is no pause between attempts.
constexpr int kWriteAttempts = 5;

// Serialises one process's migrations against another's that starts at the same moment.
constexpr int64_t kMigrationLock = 0x6172636164650001;  // "arcade", 1

// `?` placeholders as PostgreSQL's $1, $2, ...; quoted texts and names are left alone.
std::string numberedPlaceholders(std::string_view sql, int& count) {
    // "a = ? AND b = 'why?' AND c = ?" becomes "a = $1 AND b = 'why?' AND c = $2" with count 2.
    std::string out;
    out.reserve(sql.size() + 16);
    char quote = 0;
    count = 0;
    for (char ch : sql) {
        if (quote) {
            // A doubled quote inside a text closes it and reopens it at once, so 'it''s ?' stays
            // untouched.
            if (ch == quote) quote = 0;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '?') {
            out += '$' + std::to_string(++count);
            continue;
        }
        out += ch;
    }
    return out;
}

std::string message(pg_conn* handle) {
    std::string text = PQerrorMessage(handle);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

PgStatement::PgStatement(PgConnection& connection, std::string name, int parameters)
    : connection_(connection), name_(std::move(name)), values_(parameters), bound_(parameters) {}

PgStatement::~PgStatement() {
    PQclear(result_);
}

void PgStatement::set(int index, std::string value) {
    if (index < 1 || index > static_cast<int>(values_.size()))
        throw PgError("bind: no parameter " + std::to_string(index), "");
    // Parameters count from 1, as in SQL; the vector counts from 0.
    values_[index - 1] = std::move(value);
    bound_[index - 1] = true;
}

void PgStatement::bind(int index, int64_t value) {
    set(index, std::to_string(value));
}

void PgStatement::bind(int index, double value) {
    char text[32];
    set(index, std::string(text, std::to_chars(text, text + sizeof text, value).ptr));
}

void PgStatement::bind(int index, std::string_view value) {
    set(index, std::string(value));
}

void PgStatement::bindNull(int index) {
    set(index, "");
    // set has checked the index and marked the slot as bound; taking the mark away makes run send
    // NULL instead of an empty text.
    bound_[index - 1] = false;
}

bool PgStatement::step() {
    // The first step executes the statement and fetches the whole result; later ones only move
    // along it. A command without rows gives false at once, and nothing is executed again before
    // reset.
    if (!result_) {
        result_ = connection_.run(name_, values_, bound_);
        row_ = -1;
    }
    return ++row_ < PQntuples(result_);
}

void PgStatement::reset() {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    // Slots left unbound go out as NULL, so values from the previous use cannot slip into the
    // next.
    std::fill(bound_.begin(), bound_.end(), false);
}

const char* PgStatement::value(int column) const {
    // No current row, a column past the end and an SQL NULL all read as null. The pointer belongs
    // to the result and ends with reset.
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || column >= PQnfields(result_))
        return nullptr;
    return PQgetisnull(result_, row_, column) ? nullptr : PQgetvalue(result_, row_, column);
}

bool PgStatement::isNull(int column) const {
    return value(column) == nullptr;
}

// As SQLite reads a column as a number: NULL is 0; booleans come as t and f.
int64_t PgStatement::integer(int column) const {
    const char* text = value(column);
    if (!text) return 0;
    if (text[0] == 't' || text[0] == 'f') return text[0] == 't';
    int64_t number = 0;
    // Parsing stops at the first character that does not fit: "12.7" reads as 12, and text without
    // a leading number, or one too large, as 0.
    std::from_chars(text, text + std::strlen(text), number);
    return number;
}

double PgStatement::real(int column) const {
    const char* text = value(column);
    return text ? std::strtod(text, nullptr) : 0.0;
}

std::string PgStatement::text(int column) const {
    const char* text = value(column);
    return text ? std::string(text, PQgetlength(result_, row_, column)) : std::string();
}

PgConnection::PgConnection(const std::string& uri) : handle_(PQconnectdb(uri.c_str())) {
    if (PQstatus(handle_) != CONNECTION_OK) {
        // libpq keeps the error text in the handle, so it is copied before PQfinish. The handle is
        // freed here because a constructor that throws gets no destructor call.
        const std::string why = message(handle_);
        PQfinish(handle_);
        throw std::runtime_error("postgresql: " + why);
    }
    // Notices (a table that exists already) are not errors: nothing for the log.
    PQsetNoticeProcessor(
        handle_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    // Cached statements refer to this connection, so they go while it is still whole.
    cache_.clear();
    PQfinish(handle_);
}

bool PgConnection::broken() const {
    // This is what libpq last noticed, without asking the server: a link that died silently looks
    // fine until the next command.
    return PQstatus(handle_) != CONNECTION_OK;
}

pg_result* PgConnection::checked(pg_result* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        const char* tuples = PQcmdTuples(result);
        // PQcmdTuples is empty for commands such as BEGIN, which count as 0. Each successful
        // command overwrites changes_, preparing a statement included.
        changes_ = *tuples ? std::atoi(tuples) : 0;
        return result;
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string why = result ? PQresultErrorMessage(result) : message(handle_);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    if (why.empty()) why = message(handle_);
    PQclear(result);
    throw PgError(why, state ? state : "");
}

Statement PgConnection::prepare(std::string_view sql) {
    // The key is the SQL as written, so texts that differ only in spacing are prepared separately.
    auto [slot, added] = cache_.try_emplace(std::string(sql), nullptr);
    if (added) {
        int parameters = 0;
        const std::string numbered = numberedPlaceholders(sql, parameters);
        // Names run s1, s2 and so on with the size of the cache. A failed prepare is erased again,
        // and its name goes to the next statement.
        const std::string name = "s" + std::to_string(cache_.size());
        try {
            PQclear(checked(PQprepare(handle_, name.c_str(), numbered.c_str(), 0, nullptr)));
        } catch (...) {
            // A null entry left behind would be dereferenced by the next prepare of the same SQL.
            cache_.erase(slot);
            throw;
        }
        slot->second = std::make_unique<PgStatement>(*this, name, parameters);
    }
    return Statement(*slot->second);
}

pg_result* PgConnection::run(const std::string& name, const std::vector<std::string>& values,
                             const std::vector<bool>& bound) {
    std::vector<const char*> texts(values.size());
    // A null pointer is libpq's NULL. The others point into `values`, which must outlive the call.
    for (size_t i = 0; i < values.size(); ++i) texts[i] = bound[i] ? values[i].c_str() : nullptr;
    // The final 0 asks for results as text, the form that integer and real parse.
    return checked(PQexecPrepared(handle_, name.c_str(), static_cast<int>(texts.size()),
                                  texts.data(), nullptr, nullptr, 0));
}

void PgConnection::execute(std::string_view sql) {
    // PQexec accepts several statements separated by semicolons, which a prepared statement does
    // not; the lease settings rely on this.
    PQclear(checked(PQexec(handle_, std::string(sql).c_str())));
}

int64_t PgConnection::lastInsertId() {
    // lastval() is the session's latest sequence value, so this must follow the insert on the same
    // connection, before another sequence is used. In a session that has used none, the server
    // raises an error.
    auto row = prepare("SELECT lastval()");
    row.step();
    return row.integer(0);
}

void PgConnection::announce(std::string_view channel) {
    // The server delivers a notification only when the transaction commits, so listeners never
    // hear of work that was rolled back; equal ones within a transaction are merged into one.
    prepare("SELECT pg_notify(?, '')").bindAll(channel).run();
}

PgDatabase::PgDatabase(std::string uri) : uri_(std::move(uri)), wake_(eventfd(0, EFD_CLOEXEC)) {}

PgDatabase::~PgDatabase() {
    {
        // Set under the mutex, so a writer between testing the condition and going to sleep cannot
        // miss it.
        std::lock_guard<std::mutex> lock(queueMutex_);
        closing_ = true;
    }
    queued_.notify_all();
    // Writers return only when the queue is empty, so writes already queued still run and report
    // through `then`.
    for (auto& writer : writers_) writer.join();
    const uint64_t one = 1;
    // Nobody reads the eventfd, so one write leaves it readable and wakes every listener.
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
        // Nobody to tell: the listeners end with the process.
    }
    for (auto& listener : listeners_) listener.join();
    if (wake_ >= 0) close(wake_);
}

Result<std::unique_ptr<Database>> PgDatabase::open(const std::string& uri,
                                                   const std::vector<std::string>& migrations) {
    std::unique_ptr<PgDatabase> db(new PgDatabase(uri));
    auto migrated = db->migrate(migrations);
    if (!migrated) return migrated.failure();
    // Writers start after the migrations, so a failed open has none to join. The raw pointer stays
    // valid because the destructor joins them before the object goes.
    for (int i = 0; i < kWriteThreads; ++i)
        db->writers_.emplace_back([raw = db.get()] { raw->runQueuedWrites(); });
    return std::unique_ptr<Database>(std::move(db));
}

// One step a transaction, each under a lock that keeps two processes from applying the
// same step at once.
Result<Done> PgDatabase::migrate(const std::vector<std::string>& migrations) {
    const int known = static_cast<int>(migrations.size());
    while (true) {
        auto version = write<int>([&](Connection& c) {
            // The lock is held to the end of the transaction. Under READ COMMITTED, the server's
            // default, the version read below already includes what the previous holder committed.
            c.prepare("SELECT pg_advisory_xact_lock(?)").bindAll(kMigrationLock).run();
            c.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            auto row = c.prepare("SELECT version FROM schema_version");
            int current = 0;
            if (row.step())
                current = static_cast<int>(row.integer(0));
            else
                c.execute("INSERT INTO schema_version (version) VALUES (0)");
            // Returned unchanged, so that the checks after the transaction can tell a finished
            // schema from a newer one.
            if (current >= known) return current;
            // The step and its new number commit together, so a failed step leaves the old number.
            // With three migrations and version 1, this round runs migrations[1] and stores 2, the
            // next runs migrations[2] and stores 3, and the loop ends.
            c.execute(migrations[current]);
            c.prepare("UPDATE schema_version SET version = ?").bindAll(current + 1).run();
            return current + 1;
        });
        if (!version) return Failure{500, "postgresql: " + version.failure().message};
        if (*version > known)
            return Failure{500, "the database has schema version " + std::to_string(*version) +
                                    ", newer than this program knows (" + std::to_string(known) +
                                    ")"};
        if (*version == known) break;
    }
    schemaVersion_ = known;
    return Done{};
}

Result<std::unique_ptr<PgConnection>> PgDatabase::take() {
    {
        std::unique_lock<std::mutex> lock(poolMutex_);
        // open_ counts lent and idle connections alike, which caps the total at kPoolSize.
        poolFreed_.wait(lock, [&] { return !idle_.empty() || open_ < kPoolSize; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        // The place is claimed before connecting, so the mutex is not held during network work; a
        // failed connect gives it back and wakes a waiter.
        ++open_;
    }
    try {
        return std::make_unique<PgConnection>(uri_);
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(poolMutex_);
        --open_;
        poolFreed_.notify_one();
        return Failure{500, e.what()};
    }
}

// A broken connection is dropped, and the next caller opens a new one.
void PgDatabase::giveBack(std::unique_ptr<PgConnection> connection) {
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (connection->broken())
        --open_;
    else
        idle_.push_back(std::move(connection));
    // Either an idle connection or a free place has appeared, so one waiter can go on.
    poolFreed_.notify_one();
}

Result<Done> PgDatabase::inTransaction(const std::function<void(Connection&)>& body, bool write) {
    auto connection = take();
    if (!connection) return connection.failure();
    PgConnection& c = **connection;
    Result<Done> outcome = Done{};
    // A write body may run several times, so it must set afresh whatever it captured and leave
    // effects outside the database to the caller.
    for (int attempt = 1; attempt <= (write ? kWriteAttempts : 1); ++attempt) {
        outcome = Done{};
        try {
            // A read sees one snapshot through all its statements, and the server refuses writes
            // in it.
            c.execute(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            try {
                body(c);
                c.execute("COMMIT");
            } catch (...) {
                // On a broken connection there is nothing to send: the server rolls back by itself
                // when the session ends.
                if (!c.broken()) c.execute("ROLLBACK");
                throw;
            }
            break;
        } catch (const Refusal& refusal) {
            // A refusal is the body's own decision: its changes are rolled back, its failure is
            // passed on as it is, and it is not tried again.
            outcome = refusal.failure;
            break;
        } catch (const PgError& e) {
            outcome = Failure{500, e.what()};
            if (!worthRetrying(e)) break;
        } catch (const std::exception& e) {
            outcome = Failure{500, e.what()};
            break;
        }
    }
    giveBack(std::move(*connection));
    return outcome;
}

Result<Done> PgDatabase::runRead(const std::function<void(Connection&)>& body) {
    return inTransaction(body, false);
}

Result<Done> PgDatabase::runWrite(const std::function<void(Connection&)>& body) {
    return inTransaction(body, true);
}

void PgDatabase::enqueue(std::function<void(Connection&)> body,
                         std::function<void(Result<Done>)> then) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back({std::move(body), std::move(then)});
    }
    queued_.notify_one();
}

void PgDatabase::runQueuedWrites() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    while (true) {
        queued_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        // The wait ends with an empty queue only when closing.
        if (queue_.empty()) return;
        QueuedWrite next = std::move(queue_.front());
        queue_.pop_front();
        // Neither the database work nor `then` runs under the lock, so others can enqueue
        // meanwhile, and so can `then` itself.
        lock.unlock();
        next.then(runWrite(next.body));
        lock.lock();
    }
}

// A lease believed held is checked on its connection: a connection lost meanwhile took the
// lease with it, and the server may have handed it on.
bool PgDatabase::holdsAlive(int64_t key) {
    // Needs leaseMutex_ held and leaseConnection_ set; a key that is not held costs no query.
    if (!held_.count(key)) return false;
    try {
        leaseConnection_->execute("SELECT 1");
        return true;
    } catch (const std::exception&) {
        leaseConnection_.reset();
        held_.clear();
        return false;
    }
}

Result<bool> PgDatabase::lease(int64_t key) {
    std::lock_guard<std::mutex> lock(leaseMutex_);
    // Advisory locks stack within a session: asking again for a held key would succeed and count
    // twice, and a single unlock would then not free it.
    if (leaseConnection_ && holdsAlive(key)) return true;
    try {
        if (!leaseConnection_) {
            held_.clear();
            leaseConnection_ = std::make_unique<PgConnection>(uri_);
            // The server looks for a vanished peer after 2 s of silence, so the leases of a
            // machine that died go on within about 4 s; a process that ends closes its
            // connection, which frees them at once.
            leaseConnection_->execute(
                "SET tcp_keepalives_idle = 2; SET tcp_keepalives_interval = 1; "
                "SET tcp_keepalives_count = 2");
        }
        auto taken = leaseConnection_->prepare("SELECT pg_try_advisory_lock(?)");
        taken.bindAll(key).step();
        // Another session holding the lease is an ordinary answer; Failure means the server could
        // not be asked.
        if (!taken.integer(0)) return false;
        held_.insert(key);
        return true;
    } catch (const std::exception& e) {
        // After an error it is unclear what the session holds. Closing it frees all its locks, and
        // the next call starts with a new connection.
        leaseConnection_.reset();
        held_.clear();
        return Failure{500, e.what()};
    }
}

void PgDatabase::releaseLease(int64_t key) {
    std::lock_guard<std::mutex> lock(leaseMutex_);
    // The key is forgotten before the unlock, so the lease counts as given up here even if the
    // command fails.
    if (!held_.erase(key) || !leaseConnection_) return;
    try {
        leaseConnection_->prepare("SELECT pg_advisory_unlock(?)").bindAll(key).run();
    } catch (const std::exception&) {
        leaseConnection_.reset();  // and every lease with it
        held_.clear();
    }
}

void PgDatabase::listen(const std::string& channel, std::function<void()> heard) {
    // Each listener has its own thread and connection, and `heard` runs on that thread. The list
    // has no lock, so calls to listen must not overlap.
    listeners_.emplace_back(
        [this, channel, heard = std::move(heard)] { listenOn(channel, heard); });
}

// Until the database closes: connects, listens, and calls `heard` for every notification;
// a lost connection is opened again a second later.
void PgDatabase::listenOn(const std::string& channel, const std::function<void()>& heard) {
    constexpr int kRetryMilliseconds = 1000;
    while (true) {
        std::unique_ptr<PgConnection> connection;
        try {
            connection = std::make_unique<PgConnection>(uri_);
            // LISTEN takes a name and not a parameter, so the channel is quoted as an identifier,
            // which also keeps its capitals.
            char* name = PQescapeIdentifier(connection->handle(), channel.data(), channel.size());
            const std::string statement = std::string("LISTEN ") + (name ? name : "\"\"");
            PQfreemem(name);
            connection->execute(statement);
            // Called after LISTEN has taken effect, so an announcement is covered either by this
            // call or by a notification; `heard` must cope with nothing being new.
            heard();  // whatever was announced while nobody listened
        } catch (const std::exception&) {
            connection.reset();
        }
        while (connection) {
            pollfd watched[2] = {{PQsocket(connection->handle()), POLLIN, 0}, {wake_, POLLIN, 0}};
            // Poll was interrupted, by a signal for instance; wait again.
            if (poll(watched, 2, -1) < 0) continue;
            if (watched[1].revents) return;
            // False means the connection is lost; leaving the loop leads to the pause and a new
            // connection.
            if (!PQconsumeInput(connection->handle())) break;
            // One read can bring several notifications, and poll would not report those already
            // taken off the socket.
            while (PGnotify* note = PQnotifies(connection->handle())) {
                PQfreemem(note);
                heard();
            }
        }
        pollfd wake = {wake_, POLLIN, 0};
        // Waits on the eventfd instead of sleeping, so closing cuts the pause short.
        if (poll(&wake, 1, kRetryMilliseconds) > 0) return;
    }
}

}  // namespace arcade::services
