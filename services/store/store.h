#pragma once
// Storage for the reference back ends, on SQLite (one file, one machine) or PostgreSQL (one
// database that several server processes share): transactions on pooled connections with
// cached prepared statements, versioned schema migrations, and for several processes leases
// (one process at a time does a piece of work) and announcements (one hears another's
// changes). Statements are written once, with `?` placeholders, in SQL both engines read.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arcade::services {

// Why a step failed. `code` follows HTTP habits: 4xx the caller's fault, 5xx ours.
struct Failure {
    int code = 500;
    std::string message;
};

// The value of a step that can fail, or its Failure.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const Failure& failure() const { return failure_; }

private:
    std::optional<T> value_;
    Failure failure_;
};

struct Done {};

// Thrown inside a read or write callback to abandon the transaction with a Failure that
// reaches the caller as it stands (a refused request, not a fault of the database).
struct Refusal {
    Failure failure;
};

// One engine's prepared statement, behind the Statement handle that callers hold.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    virtual void bind(int index, int64_t value) = 0;
    virtual void bind(int index, double value) = 0;
    virtual void bind(int index, std::string_view value) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    // Forgets the bound values and the rows, ready for the next use.
    virtual void reset() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string text(int column) const = 0;
};

// A prepared statement borrowed from its connection's cache; reset when it goes out of
// scope. Placeholders are numbered from 1, columns from 0. Database errors throw and end
// the surrounding read or write with a Failure.
class Statement {
public:
    explicit Statement(PreparedStatement& prepared) : prepared_(prepared) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { prepared_.reset(); }

    Statement& bind(int index, int64_t value) {
        prepared_.bind(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value) {
        prepared_.bind(index, value);
        return *this;
    }
    Statement& bind(int index, std::string_view value) {
        prepared_.bind(index, value);
        return *this;
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bindNull(int index) {
        prepared_.bindNull(index);
        return *this;
    }

    template <class... Values>
    Statement& bindAll(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row; false once the statement is done.
    bool step() { return prepared_.step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }

    bool isNull(int column) const { return prepared_.isNull(column); }
    int64_t integer(int column) const { return prepared_.integer(column); }
    double real(int column) const { return prepared_.real(column); }
    std::string text(int column) const { return prepared_.text(column); }

private:
    PreparedStatement& prepared_;
};

class Connection {
public:
    virtual ~Connection() = default;
    // The statement for `sql`, prepared once per connection and reused.
    virtual Statement prepare(std::string_view sql) = 0;
    // Runs one or more statements without parameters (schema).
    virtual void execute(std::string_view sql) = 0;
    // The id the last insert of this connection gave its (last) row.
    virtual int64_t lastInsertId() = 0;
    // Rows the last statement changed.
    virtual int changes() const = 0;
    // Once this write commits, every process listening on `channel` hears of it (see
    // Database::listen). Nothing where the database is one process's alone.
    virtual void announce(std::string_view channel) = 0;
};

// A schema's steps in each engine's dialect: the same tables, one step for one step.
// migrations[i] moves the schema from version i to i + 1; append only.
struct Migrations {
    Migrations(std::vector<std::string> sqlite, std::vector<std::string> postgresql)
        : sqlite(std::move(sqlite)), postgresql(std::move(postgresql)) {}
    // Steps both engines read alike.
    Migrations(std::vector<std::string> both) : sqlite(both), postgresql(std::move(both)) {}
    Migrations(std::initializer_list<std::string> both) : Migrations(std::vector(both)) {}
    std::vector<std::string> sqlite;
    std::vector<std::string> postgresql;
};

// A database and the transactions on it. Each read or write succeeds or fails whole; a
// write's caller hears of it only once it is committed. How writes are committed is the
// engine's: SQLite commits them in groups on a thread of its own (see sqlite.h), PostgreSQL
// each in its own transaction on a pool of connections (see postgres.h).
class Database {
public:
    // `location` is a PostgreSQL connection URI (postgresql://user@host:port/name) or else
    // the path of a SQLite file, created when missing. Applies the migrations the database
    // has not seen yet; a database newer than them is refused.
    static Result<std::unique_ptr<Database>> open(const std::string& location,
                                                  const Migrations& migrations);
    static bool isPostgresql(std::string_view location);
    virtual ~Database() = default;

    template <class T>
    Result<T> read(const std::function<T(Connection&)>& body) {
        return transact<T>(body, false);
    }
    template <class T>
    Result<T> write(const std::function<T(Connection&)>& body) {
        return transact<T>(body, true);
    }
    // As write(), for a caller that must not wait: `then` gets the outcome once the write is
    // committed, on a thread of the database's own, so it should only pass it on.
    template <class T>
    void writeThen(std::function<T(Connection&)> body, std::function<void(Result<T>)> then) {
        auto value = std::make_shared<std::optional<T>>();
        enqueue([body = std::move(body), value](Connection& c) { value->emplace(body(c)); },
                [value, then = std::move(then)](Result<Done> done) {
                    if (!done) return then(done.failure());
                    then(std::move(**value));
                });
    }

    // Housekeeping the owner runs from a background thread now and then, never on a
    // request (SQLite copies its write-ahead log into the file).
    virtual Result<Done> checkpoint() { return Done{}; }

    // Leases: among all processes that share the database, at most one holds the lease on
    // `key` at a time. True while this process holds it (taking it when free); a process
    // that ends or loses its connection loses its leases, and another may take them.
    virtual Result<bool> lease(int64_t key) = 0;
    // Gives a held lease up, so another process may take it.
    virtual void releaseLease(int64_t key) = 0;
    // Calls `heard` on a thread of the database's own whenever a committed write of any
    // process announces on `channel`, and once after a lost connection is back (what was
    // announced meanwhile went unheard). Nothing where the database is one process's alone.
    virtual void listen(const std::string& channel, std::function<void()> heard) = 0;

    int schemaVersion() const { return schemaVersion_; }

protected:
    Database() = default;
    virtual Result<Done> runRead(const std::function<void(Connection&)>& body) = 0;
    virtual Result<Done> runWrite(const std::function<void(Connection&)>& body) = 0;
    virtual void enqueue(std::function<void(Connection&)> body,
                         std::function<void(Result<Done>)> then) = 0;
    int schemaVersion_ = 0;

private:
    template <class T>
    Result<T> transact(const std::function<T(Connection&)>& body, bool write) {
        std::optional<T> value;
        auto step = [&](Connection& c) { value.emplace(body(c)); };
        Result<Done> done = write ? runWrite(step) : runRead(step);
        if (!done) return done.failure();
        return std::move(*value);
    }
};

}  // namespace arcade::services
