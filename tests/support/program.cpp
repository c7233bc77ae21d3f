/*
 * Runs child programs with one output stream on a pipe, either as a server that lives until it is
 * signalled or as a command read to its end. A Program waits in its constructor for the line with
 * the ready marker, and the port is then taken from that line. Ending it sends a signal and reaps
 * the child.
 */
#include "tests/support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace testsupport {
namespace {

constexpr int kReadyMilliseconds = 30000;

// Starts `argv` with the standard stream `piped` writing into a new pipe and the other one
// opened on `path`; the pipe's reading end, or -1 (and `pid` -1) when it could not start.
// Both ends are closed on exec, so no child inherits the pipe of another.
int spawn(std::vector<std::string> argv, int piped, const char* path, int flags, pid_t& pid) {
    pid = -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    const int other = piped == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], piped);
    posix_spawn_file_actions_addopen(&actions, other, path, flags, 0644);
    // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn call
    // returns.
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    // Once the parent's writing end is closed too, a read on the pipe can end when the child
    // exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (pid > 0) return ends[0];
    ::close(ends[0]);
    return -1;
}

}  // namespace

Program::Program(std::vector<std::string> argv, const std::filesystem::path& log,
                 std::string_view readyMarker, LogMode mode)
    : log_(log), marker_(readyMarker) {
    const int flags = O_WRONLY | O_CREAT | (mode == LogMode::Append ? O_APPEND : O_TRUNC);
    output_ = spawn(std::move(argv), STDOUT_FILENO, log.c_str(), flags, pid_);
    readyLine_ = readReadyLine();
}

Program::~Program() {
    if (pid_ > 0) stop();
    if (output_ >= 0) ::close(output_);
}

std::string Program::readReadyLine() {
    // One deadline covers all reads, so a child that keeps printing other lines can't stretch the
    // wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyMilliseconds);
    while (output_ >= 0) {
        // A read may bring several lines or part of one. Whole lines without the marker are
        // dropped, and an unfinished one waits in pending_ for the next read.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.find(marker_) != std::string::npos) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return {};
}

// Looks for the colon only after the marker: with the marker "ready", the line "12:30 ready on
// host:8080" gives 8080. Without a marker or colon it gives 0.
std::uint16_t Program::portInReadyLine() const {
    const std::size_t at = readyLine_.find(marker_);
    const std::size_t colon =
        at == std::string::npos ? at : readyLine_.find(':', at + marker_.size());
    if (colon == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::atoi(readyLine_.c_str() + colon + 1));
}

int Program::end(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be given to another process, so it is forgotten and a second call
    // sends no signal.
    pid_ = -1;
    return status;
}

bool Program::stop() {
    const int status = end(SIGTERM);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Program::kill() {
    end(SIGKILL);
}

int Program::logged(std::string_view text) const {
    std::ifstream log(log_);
    int count = 0;
    // Counts lines, so a text found twice in one line adds 1.
    for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
    return count;
}

Finished runToEnd(std::vector<std::string> argv, int stream) {
    pid_t pid = -1;
    const int output = spawn(std::move(argv), stream, "/dev/null", O_WRONLY, pid);
    Finished finished;
    if (output < 0) return finished;
    char buffer[4096];
    // The output is read to its end before the wait; a child that fills the pipe would otherwise
    // block and never exit.
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;)
        finished.output.append(buffer, static_cast<std::size_t>(n));
    ::close(output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
    return finished;
}

}  // namespace testsupport
