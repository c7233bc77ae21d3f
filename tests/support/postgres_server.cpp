/*
 * Runs a throwaway PostgreSQL server: it finds the installed programs, makes a cluster in a
 * temporary folder, starts it on a free loopback port and creates databases on request. The
 * constructor stops at the first failed step and leaves the reason in error_. The port is stored
 * only after a successful start, and the destructor relies on that to know whether there is a
 * server to stop.
 */
#include "tests/support/postgres_server.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <system_error>

#include "tests/support/ports.h"
#include "tests/support/program.h"

namespace testsupport {
namespace {

// Debian keeps the server's programs out of PATH, one folder per major version.
std::filesystem::path serverPrograms() {
    for (const char* dir : {"/usr/lib/postgresql", "/usr/local/lib/postgresql"}) {
        std::error_code error;
        std::filesystem::path newest;
        // Passing an error code makes a missing folder yield no entries instead of throwing.
        // Versions without initdb are passed over, as an install of the client alone has none.
        for (const auto& version : std::filesystem::directory_iterator(dir, error))
            if (std::filesystem::exists(version.path() / "bin" / "initdb") &&
                version.path() > newest)
                newest = version.path();
        if (!newest.empty()) return newest / "bin";
    }
    return {};
}

}  // namespace

PostgresServer::PostgresServer(std::vector<std::string> settings) : bin_(serverPrograms()) {
    if (bin_.empty()) {
        error_ = "no initdb found (is the postgresql package installed?)";
        return;
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("arcade-pg-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    // PostgreSQL refuses to run as root, so the folder is handed to the postgres user before
    // initdb has to write in it.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "running as root, and no postgres user to run the server as";
            return;
        }
    }
    const auto made = runToEnd(
        asServerUser({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "postgres",
                      "--auth=trust", "-E", "UTF8", "--locale=C", "--no-sync"}),
        STDERR_FILENO);
    if (made.status != 0) {
        error_ = "initdb: " + made.output;
        return;
    }
    // The port is picked after the slow initdb, which keeps the time in which something else could
    // bind it short.
    const int port = unusedLoopbackPort();
    std::string options = "-p " + std::to_string(port) + " -k " + dir_.string() +
                          " -c listen_addresses=127.0.0.1 -c max_connections=300";
    // Added last, a caller's setting wins over the same one above, such as max_connections.
    for (const std::string& setting : settings) options += " -c " + setting;
    const auto start =
        runToEnd(asServerUser({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
                               (dir_ / "log").string(), "-w", "-o", options, "start"}),
                 STDERR_FILENO);
    if (start.status != 0) {
        error_ = "pg_ctl start: " + start.output;
        return;
    }
    port_ = port;
}

PostgresServer::~PostgresServer() {
    // The server must be down before its folder is deleted; an immediate stop skips the final
    // checkpoint, which is wasted on data about to go.
    if (port_)
        runToEnd(asServerUser({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m",
                               "immediate", "-w", "stop"}));
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> PostgresServer::asServerUser(std::vector<std::string> argv) const {
    if (geteuid() != 0) return argv;
    argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
}

std::string PostgresServer::createDatabase() {
    const std::string name = "test" + std::to_string(++databases_);
    // This runs as the calling user even under root, since it connects over TCP and names the
    // database role itself.
    const auto made = runToEnd({(bin_ / "createdb").string(), "-h", "127.0.0.1", "-p",
                                std::to_string(port_), "-U", "postgres", name},
                               STDERR_FILENO);
    if (made.status != 0) error_ = "createdb: " + made.output;
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

PostgresServer& sharedPostgres() {
    // The server starts at the first call and is stopped when the program exits, so tests that
    // never ask for it pay nothing.
    static PostgresServer server;
    return server;
}

}  // namespace testsupport
