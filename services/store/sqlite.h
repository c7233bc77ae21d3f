#pragma once
// Internal to services/store: the SQLite engine. One file in WAL mode: readers run in
// parallel on pooled connections; writes are committed in groups by a thread of the
// database's own: the writes waiting at one moment run one after another, each in its own
// savepoint, inside a single IMMEDIATE transaction on the one writer connection. Each write
// still succeeds or fails whole and sees the ones before it, and its caller hears of it only
// once the group is committed, but concurrent writers share one commit instead of queueing
// on a lock. The file is one process's, so every lease is its own and nobody else announces.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "services/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace arcade::services {

class SqliteConnection;

class SqliteStatement final : public PreparedStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
        : connection_(connection), statement_(statement) {}
    ~SqliteStatement() override;

    void bind(int index, int64_t value) override;
    void bind(int index, double value) override;
    void bind(int index, std::string_view value) override;
    void bindNull(int index) override;
    bool step() override;
    void reset() override;
    bool isNull(int column) const override;
    int64_t integer(int column) const override;
    double real(int column) const override;
    std::string text(int column) const override;

private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* handle) : handle_(handle) {}
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() override;

    Statement prepare(std::string_view sql) override;
    void execute(std::string_view sql) override;
    int64_t lastInsertId() override;
    int changes() const override;
    void announce(std::string_view) override {}
    [[noreturn]] void fail(std::string_view what) const;
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
};

class SqliteDatabase final : public Database {
public:
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& file,
                                                  const std::vector<std::string>& migrations);
    ~SqliteDatabase() override;

    // Once the write-ahead log has grown past kCheckpointPages, copies its pages into the
    // database file without blocking readers or the writer. Writers never do this
    // themselves (it fsyncs).
    Result<Done> checkpoint() override;
    static constexpr int kCheckpointPages = 1000;

    Result<bool> lease(int64_t) override { return true; }
    void releaseLease(int64_t) override {}
    void listen(const std::string&, std::function<void()>) override {}

private:
    explicit SqliteDatabase(std::filesystem::path file) : file_(std::move(file)) {}
    Result<std::unique_ptr<SqliteConnection>> connect() const;
    Result<Done> migrate(const std::vector<std::string>& migrations);
    Result<Done> runRead(const std::function<void(Connection&)>& body) override;
    Result<Done> runWrite(const std::function<void(Connection&)>& body) override;
    void enqueue(std::function<void(Connection&)> body,
                 std::function<void(Result<Done>)> then) override;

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
    void commitWrites();
    void commitGroup(const std::vector<PendingWrite*>& group);

    std::filesystem::path file_;
    std::unique_ptr<SqliteConnection> writer_;  // used by committer_ only
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::vector<PendingWrite*> queue_;
    bool closing_ = false;
    std::thread committer_;
    std::atomic<int> walPages_{0};  // frames in the log after the last commit
    std::mutex checkpointMutex_;
    std::unique_ptr<SqliteConnection> checkpointer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};

}  // namespace arcade::services
