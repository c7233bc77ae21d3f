#pragma once
// SQLite storage for the reference back ends: a pool of reader connections with cached
// prepared statements, one writer at a time, and versioned schema migrations.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

class Connection;

// A prepared statement borrowed from its connection's cache; reset when it goes out of
// scope. Placeholders are numbered from 1, columns from 0. SQLite errors throw and end
// the surrounding read or write with a Failure.
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* statement);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bindNull(int index);

    template <class... Values>
    Statement& bindAll(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;

private:
    Connection& connection_;
    sqlite3_stmt* statement_;
};

class Connection {
public:
    explicit Connection(sqlite3* handle);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // The statement for `sql`, prepared once per connection and reused.
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters (schema, pragmas).
    void execute(std::string_view sql);
    int64_t lastInsertId() const;
    int changes() const;
    [[noreturn]] void fail(std::string_view what) const;

private:
    friend class Database;
    sqlite3* handle_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// A database file in WAL mode. Readers run in parallel on pooled connections. Writes are
// committed in groups by a thread of the database's own: the writes waiting at one moment
// run one after another, each in its own savepoint, inside a single IMMEDIATE transaction
// on the one writer connection. Each write still succeeds or fails whole and sees the ones
// before it, and its caller hears of it only once the group is committed, but concurrent
// writers share one commit instead of queueing on a lock.
class Database {
public:
    // Opens or creates the file and applies the migrations it has not seen yet, each in
    // its own transaction. migrations[i] moves the schema from version i to i + 1.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& file,
                                                  const std::vector<std::string>& migrations);
    ~Database();

    template <class T>
    Result<T> read(const std::function<T(Connection&)>& body) {
        return transact<T>(body, false);
    }
    template <class T>
    Result<T> write(const std::function<T(Connection&)>& body) {
        return transact<T>(body, true);
    }
    // As write(), for a caller that must not wait: `then` gets the outcome once the group is
    // committed, on the database's committing thread, so it should only pass it on.
    template <class T>
    void writeThen(std::function<T(Connection&)> body, std::function<void(Result<T>)> then) {
        auto value = std::make_shared<std::optional<T>>();
        enqueue([body = std::move(body), value](Connection& c) { value->emplace(body(c)); },
                [value, then = std::move(then)](Result<Done> done) {
                    if (!done) return then(done.failure());
                    then(std::move(**value));
                });
    }

    // Once the write-ahead log has grown past kCheckpointPages, copies its pages into the
    // database file without blocking readers or the writer. Writers never do this
    // themselves (it fsyncs), so the owner calls it from a background thread now and then.
    Result<Done> checkpoint();
    static constexpr int kCheckpointPages = 1000;

    int schemaVersion() const { return schemaVersion_; }

private:
    explicit Database(std::filesystem::path file);
    Result<std::unique_ptr<Connection>> connect() const;
    Result<Done> migrate(const std::vector<std::string>& migrations);
    Result<Done> runRead(const std::function<void(Connection&)>& body);
    Result<Done> runWrite(const std::function<void(Connection&)>& body);

    struct PendingWrite {
        explicit PendingWrite(const std::function<void(Connection&)>* body) : body(body) {}
        const std::function<void(Connection&)>* body;
        Result<Done> outcome = Done{};
        // A waiting caller's: set under queueMutex_ once committed.
        bool done = false;
        std::condition_variable written;  // its caller alone waits on it
        // A caller that did not wait: the body it handed over and what to run once committed.
        std::function<void(Connection&)> ownBody;
        std::function<void(Result<Done>)> then;
    };
    void enqueue(std::function<void(Connection&)> body, std::function<void(Result<Done>)> then);
    void commitWrites();
    void commitGroup(const std::vector<PendingWrite*>& group);

    template <class T>
    Result<T> transact(const std::function<T(Connection&)>& body, bool write) {
        std::optional<T> value;
        auto step = [&](Connection& c) { value.emplace(body(c)); };
        Result<Done> done = write ? runWrite(step) : runRead(step);
        if (!done) return done.failure();
        return std::move(*value);
    }

    std::filesystem::path file_;
    int schemaVersion_ = 0;
    std::unique_ptr<Connection> writer_;  // used by committer_ only
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::vector<PendingWrite*> queue_;
    bool closing_ = false;
    std::thread committer_;
    std::atomic<int> walPages_{0};  // frames in the log after the last commit
    std::mutex checkpointMutex_;
    std::unique_ptr<Connection> checkpointer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
};

}  // namespace arcade::services
