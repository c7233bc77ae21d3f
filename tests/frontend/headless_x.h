// A headless X server for a test suite, and whole programs run on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace frontendtest {

// Xvfb on a display number it picks itself (-displayfd); display() is empty when it did not
// start.
class HeadlessX {
public:
    HeadlessX();
    ~HeadlessX();
    HeadlessX(const HeadlessX&) = delete;
    HeadlessX& operator=(const HeadlessX&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct ProgramRun {
    int status = -1;  // the exit code; -1 when the program did not end by itself
    std::string output;
};

// Runs `program` with `args` to its end (a minute at most) with the environment of this
// process, less DISPLAY and SDL's settings, plus `env` ("NAME=value"): its standard output and
// exit code.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env);

}  // namespace frontendtest
