// Programs a test or benchmark runs as child processes: servers started on loopback ports and
// read up to the line that says they are ready, and tools run to their end.
//
//   testsupport::Program relay({path, "--port", "0"}, log, "listening on");
//   if (relay.ready()) connect(relay.portInReadyLine());
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Whether a program's log starts empty, or goes on after what an earlier run wrote there
// (a server restarted on the same port).
enum class LogMode { Fresh, Append };

class Program {
public:
    // Starts `argv` (argv[0] a path, or a name looked up in PATH) with its standard output piped
    // here and its standard error written to `log`, and reads standard output up to a line
    // containing `readyMarker`, for at most 30 seconds.
    Program(std::vector<std::string> argv, const std::filesystem::path& log,
            std::string_view readyMarker, LogMode mode = LogMode::Fresh);
    ~Program();  // stop(), when still running
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool ready() const { return !readyLine_.empty(); }
    // Empty when the program could not start, ended, or stayed silent.
    const std::string& readyLine() const { return readyLine_; }
    // The number after the first ':' behind the marker ("listening on 127.0.0.1:4100"), for a
    // server that picks its own port; 0 when there is none.
    std::uint16_t portInReadyLine() const;
    pid_t pid() const { return pid_; }

    // SIGTERM and the wait for its end: true when it then exited by itself with status 0.
    bool stop();
    // SIGKILL, as a crash: no goodbye to anyone, no clean-up.
    void kill();
    // Lines of its log that contain `text`.
    int logged(std::string_view text) const;

private:
    std::string readReadyLine();
    int end(int signal);

    std::filesystem::path log_;
    std::string marker_;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;  // read, not yet split into lines
    std::string readyLine_;
};

struct Finished {
    int status = -1;  // the exit status; -1 when it did not start or was killed
    std::string output;
};

// Runs `argv` to its end, keeping what it wrote to `stream` (standard output or error); the
// other stream goes nowhere.
Finished runToEnd(std::vector<std::string> argv, int stream = STDOUT_FILENO);

}  // namespace testsupport
