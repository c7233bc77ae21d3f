// The real server programs as child processes of a test or benchmark: started on free ports,
// read until they say they listen, stopped (or killed) at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class ChildProcess {
public:
    // Starts `argv` (argv[0] is the program's path) with its standard output piped here and
    // its standard error written to `logFile`.
    ChildProcess(std::vector<std::string> argv, const std::string& logFile);
    ~ChildProcess();  // SIGTERM and wait, when still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads standard output up to a line containing `marker`, for at most `milliseconds`;
    // that line, or empty when the program ended or stayed silent.
    std::string waitForLine(std::string_view marker, int milliseconds = 30000);
    // Sends `signal` and waits for the end; the exit status as waitpid reports it.
    int stop(int signal);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// arcade-relay on a port of its own choosing.
class RelayProgram {
public:
    explicit RelayProgram(const std::string& logFile);
    std::uint16_t port() const { return port_; }
    // kill -9: the relay ends at once, its rooms with it.
    void kill();
    // A new relay process on the same port (after kill), as a restarted server would be.
    bool restart();

private:
    bool start(std::uint16_t port);
    std::string logFile_;
    std::unique_ptr<ChildProcess> process_;
    std::uint16_t port_ = 0;
};

// arcade-services on a free port with a data folder of its own; url() ends with '/'.
class ServicesProgram {
public:
    ServicesProgram(const std::string& dataFolder, const std::string& logFile);
    const std::string& url() const { return url_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string url_;
};

}  // namespace e2e
