// What the relay benchmarks share: server programs on loopback ports, with their CPU time
// and memory, and pinning to cores.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The start every bench program shares: --help (or -h) prints the usage and ends well, and
// arguments the program could not `parse` print it to standard error. The exit code to end
// with, or none to go on.
std::optional<int> usageExit(int argc, char** argv, const char* usage, bool parsed);
// Lifts the descriptor limit (which the servers started later inherit) as far as allowed,
// towards `wanted` when it is above the hard limit; the limit in force.
rlim_t liftDescriptorLimit(rlim_t wanted = 0);

// Pins the calling thread (and what it starts from now on) to cores first..last, or to every
// core but those.
void pinTo(int firstCore, int lastCore);
void pinAwayFrom(int firstCore, int lastCore);
uint16_t freePort();
bool canConnect(uint16_t port, const std::string& address = "127.0.0.1");
// A program in the same folder as the running one.
std::string besideThisProgram(const std::string& name);

// Runs `body` in a forked child that dies with the thread that forked it (PDEATHSIG, so a bench
// that fails or is killed leaves nothing running); the child ends with body's return value.
pid_t forkChild(const std::function<int()>& body);

// A server program on a port for the length of one run, with its CPU time; `address` is where
// it listens (loopback, or a test host's address when it runs on another host).
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args, uint16_t port,
                  std::string address = "127.0.0.1");
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool waitUntilListening() const;
    // User plus system time of all its threads, from /proc.
    double cpuSeconds() const;
    // Resident memory, from /proc.
    double rssBytes() const;

private:
    uint16_t port_;
    std::string address_;
    pid_t pid_ = 0;
};

}  // namespace bench
