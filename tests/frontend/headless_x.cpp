/*
 * Starts child processes and reads their output through pipes. The constructor runs Xvfb and
 * learns the display number from a pipe the server writes to; the destructor ends that process and
 * reaps it. runProgram starts a given program, gathers its standard output and then collects its
 * exit code. A test joins the two by passing the display as a DISPLAY entry in env. The parent
 * closes its own write end before reading, because the end of output shows only once no process
 * holds that end open.
 */
#include "tests/frontend/headless_x.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace frontendtest {
namespace {

constexpr int waitMilliseconds = 60000;

// Reads a child's output until it closes, waiting at most `milliseconds` in all.
std::string readUntilClosed(int fd, int milliseconds, const std::string& stopAt = {}) {
    std::string text;
    char buffer[4096];
    pollfd watch{fd, POLLIN, 0};
    while (poll(&watch, 1, milliseconds) > 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (!stopAt.empty() && text.find(stopAt) != std::string::npos) break;
    }
    return text;
}

// The result points into the strings themselves, so they must outlive it and stay unchanged while
// it is used. The closing null marks the end of the list for exec and spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& text : strings) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

HeadlessX::HeadlessX() {
    int ready[2];
    if (pipe(ready) != 0) return;
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                     "-screen",   "0",          "720x1280x24",
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv = pointers(args);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        execvp("Xvfb", argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    close(ready[1]);
    // Xvfb keeps running, so the newline after the number ends the wait: "99\n" becomes ":99". If
    // the child exits first, the pipe closes and display_ stays empty.
    const std::string number = readUntilClosed(ready[0], waitMilliseconds, "\n");
    close(ready[0]);
    if (!number.empty() && number.back() == '\n')
        display_ = ":" + number.substr(0, number.size() - 1);
}

HeadlessX::~HeadlessX() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    for (char** at = environ; *at; ++at) {
        const std::string entry = *at;
        // Inherited display and SDL settings are dropped before env is added, so the child sees
        // just those the caller names.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("SDL_")) envText.push_back(entry);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> argv = pointers(argvText), envp = pointers(envText);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        close(out[1]);
        run.output = readUntilClosed(out[0], waitMilliseconds);
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        close(out[1]);
    }
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

}  // namespace frontendtest
