/*
 * Spawns a server program with its standard output on a pipe, then blocks until a printed line
 * says it is listening. The two program classes own one child each: one reads its port back from
 * that line, the other picks a port beforehand and publishes a URL once the line appears. An empty
 * line is the failure signal between the layers, and callers see it as port 0 or an empty URL.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/ports.h"

extern char** environ;

namespace e2e {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::string& logFile) {
    int out[2];
    // A failed pipe leaves pid_ and out_ at -1, which the other methods take as nothing to read or
    // stop. O_CLOEXEC keeps both ends out of spawned programs; the copy made by dup2 lacks the
    // flag and survives as the child's stdout.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, the child's exit ends the stream, so waitForLine sees
    // end of file instead of waiting out its time.
    out_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop(SIGTERM);
    if (out_ >= 0) ::close(out_);
}

std::string ChildProcess::waitForLine(std::string_view marker, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (out_ >= 0) {
        // One read may bring several lines, so the buffered ones are used up before polling. Lines
        // without the marker are dropped; a partial line stays for the next read or call.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.find(marker) != std::string::npos) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{out_, POLLIN, 0};
        // A negative timeout would make poll wait without limit, hence the test for time left
        // first.
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return {};
}

int ChildProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The pid may be reused once reaped, so forgetting it keeps a second stop or the destructor
    // from signalling a stranger.
    pid_ = -1;
    return status;
}

namespace {

std::uint16_t portAfterColon(const std::string& line, std::string_view after) {
    const std::size_t at = line.find(after);
    if (at == std::string::npos) return 0;
    const std::size_t colon = line.find(':', at + after.size());
    if (colon == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::atoi(line.c_str() + colon + 1));
}

}  // namespace

RelayProgram::RelayProgram(const std::string& logFile) : logFile_(logFile) {
    start(0);
}

bool RelayProgram::start(std::uint16_t port) {
    // The new child is spawned before the assignment releases the old one, so reusing a port needs
    // kill() first.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ARCADE_RELAY_PROGRAM, "--port", std::to_string(port)}, logFile_);
    port_ = portAfterColon(process_->waitForLine("listening on"), "listening on");
    return port_ != 0;
}

void RelayProgram::kill() {
    if (process_) process_->stop(SIGKILL);
}

bool RelayProgram::restart() {
    // start overwrites port_, so the wanted port is copied for the comparison.
    const std::uint16_t port = port_;
    return start(port) && port_ == port;
}

ServicesProgram::ServicesProgram(const std::string& dataFolder, const std::string& logFile) {
    std::filesystem::create_directories(dataFolder);
    const int port = testsupport::unusedLoopbackPort();
    // No presenter voices are recorded: the matches need only the questions and the pages.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ARCADE_SERVICES_PROGRAM, "--port", std::to_string(port), "--data",
                                 dataFolder, "--voice-script", "/bin/false"},
        logFile);
    if (!process_->waitForLine("listening on").empty()) {
        url_ = "http://127.0.0.1:" + std::to_string(port) + "/";
    }
}

}  // namespace e2e
