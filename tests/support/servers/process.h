// The real server programs as child processes of a test or benchmark: started on free ports,
// read until they say they listen, stopped (or killed) at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/program.h"

namespace e2e {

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
    std::unique_ptr<testsupport::Program> process_;
    std::uint16_t port_ = 0;
};

// arcade-services on a free port with a data folder of its own; url() ends with '/'.
class ServicesProgram {
public:
    ServicesProgram(const std::string& dataFolder, const std::string& logFile);
    const std::string& url() const { return url_; }

private:
    std::unique_ptr<testsupport::Program> process_;
    std::string url_;
};

}  // namespace e2e
