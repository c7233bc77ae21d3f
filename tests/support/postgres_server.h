// A PostgreSQL server of a test's or benchmark's own: a cluster that initdb makes in a fresh
// temporary folder, started by pg_ctl on an unused loopback port and Unix socket in that
// folder, stopped and removed with the object. Run as root, the server runs as the
// "postgres" user, since it refuses to run as root.
//
//   testsupport::PostgresServer server;
//   if (server.started()) connectTo(server.createDatabase());
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class PostgresServer {
public:
    // `settings`: server settings ("fsync=off") on top of the ones every test server has.
    explicit PostgresServer(std::vector<std::string> settings = {"fsync=off"});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool started() const { return port_ != 0; }
    // Why it did not start.
    const std::string& error() const { return error_; }
    // A new empty database; its connection URI (postgresql://postgres@127.0.0.1:PORT/NAME).
    std::string createDatabase();
    int port() const { return port_; }

private:
    std::vector<std::string> asServerUser(std::vector<std::string> argv) const;

    std::filesystem::path bin_;
    std::filesystem::path dir_;
    int port_ = 0;
    int databases_ = 0;
    std::string error_;
};

// The one server of this process, started on first use; every caller takes a database of
// its own on it.
PostgresServer& sharedPostgres();

}  // namespace testsupport
