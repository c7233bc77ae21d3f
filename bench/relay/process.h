// What the relay benchmarks share: server programs on loopback ports, with their CPU time
// and memory, and pinning to cores.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Pins the calling thread (and what it starts from now on) to cores first..last.
void pinTo(int firstCore, int lastCore);
uint16_t freePort();
bool canConnect(uint16_t port);
// A program in the same folder as the running one.
std::string besideThisProgram(const std::string& name);

// A server program on a loopback port for the length of one run, with its CPU time.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args, uint16_t port);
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
    pid_t pid_ = 0;
};

}  // namespace bench
