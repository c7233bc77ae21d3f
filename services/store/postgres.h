#pragma once
// Internal to services/store: the PostgreSQL engine, for a database that several server
// processes share. Reads run in read-only repeatable-read transactions, so all the
// statements of one read see the same moment; every write is its own read-committed
// transaction, begun again when PostgreSQL gives it up to a deadlock or a conflicting update
// of another process. Connections come from a pool of bounded size, so that several
// processes stay within the server's connection limit; writes whose caller must not wait
// are run by a few threads of the pool's own. Leases are session advisory locks, held on one
// connection of their own: when a process ends, or its connection is lost, the server frees
// its leases. Announcements are NOTIFY, heard by a listening connection.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "services/store/store.h"

struct pg_conn;
struct pg_result;

namespace arcade::services {

class PgConnection;

class PgStatement final : public PreparedStatement {
public:
    PgStatement(PgConnection& connection, std::string name, int parameters);
    ~PgStatement() override;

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
    void set(int index, std::string value);
    const char* value(int column) const;

    PgConnection& connection_;
    std::string name_;
    std::vector<std::string> values_;
    std::vector<bool> bound_;  // unbound parameters are NULL, as in SQLite
    pg_result* result_ = nullptr;
    int row_ = -1;
};

class PgConnection final : public Connection {
public:
    // Throws when the server cannot be reached.
    explicit PgConnection(const std::string& uri);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection() override;

    Statement prepare(std::string_view sql) override;
    void execute(std::string_view sql) override;
    int64_t lastInsertId() override;
    int changes() const override { return changes_; }
    void announce(std::string_view channel) override;

    // Runs a prepared statement with its parameters as text; throws on an error.
    pg_result* run(const std::string& name, const std::vector<std::string>& values,
                   const std::vector<bool>& bound);
    bool broken() const;
    pg_conn* handle() const { return handle_; }

private:
    pg_result* checked(pg_result* result);

    pg_conn* handle_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> cache_;
    int changes_ = 0;
};

class PgDatabase final : public Database {
public:
    static Result<std::unique_ptr<Database>> open(const std::string& uri,
                                                  const std::vector<std::string>& migrations);
    ~PgDatabase() override;

    Result<bool> lease(int64_t key) override;
    void releaseLease(int64_t key) override;
    void listen(const std::string& channel, std::function<void()> heard) override;

    // Connections one process holds at most for its reads and writes (leases and listening
    // take one more each): three processes stay well within the server's default of 100.
    static constexpr int kPoolSize = 24;
    // Threads that run the writes whose callers do not wait.
    static constexpr int kWriteThreads = 16;

private:
    explicit PgDatabase(std::string uri);
    Result<Done> migrate(const std::vector<std::string>& migrations);
    Result<Done> runRead(const std::function<void(Connection&)>& body) override;
    Result<Done> runWrite(const std::function<void(Connection&)>& body) override;
    void enqueue(std::function<void(Connection&)> body,
                 std::function<void(Result<Done>)> then) override;
    Result<Done> inTransaction(const std::function<void(Connection&)>& body, bool write);
    Result<std::unique_ptr<PgConnection>> take();
    void giveBack(std::unique_ptr<PgConnection> connection);
    void runQueuedWrites();
    void listenOn(const std::string& channel, const std::function<void()>& heard);
    bool holdsAlive(int64_t key);

    std::string uri_;

    std::mutex poolMutex_;
    std::condition_variable poolFreed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int open_ = 0;  // connections of the pool, idle or in use

    struct QueuedWrite {
        std::function<void(Connection&)> body;
        std::function<void(Result<Done>)> then;
    };
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<QueuedWrite> queue_;
    bool closing_ = false;
    std::vector<std::thread> writers_;

    std::mutex leaseMutex_;
    std::unique_ptr<PgConnection> leaseConnection_;
    std::set<int64_t> held_;

    int wake_ = -1;  // an eventfd that ends the listeners
    std::vector<std::thread> listeners_;
};

}  // namespace arcade::services
