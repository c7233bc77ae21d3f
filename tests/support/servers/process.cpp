/*
 * Starts the two server programs and takes the ready line as proof that each is up. The relay is
 * first asked for port 0 and its ready line tells the port it took, while the services program is
 * handed a free port chosen beforehand.
 */
#include "tests/support/servers/process.h"

#include <filesystem>
#include <vector>

#include "tests/support/ports.h"

namespace e2e {

RelayProgram::RelayProgram(const std::string& logFile) : logFile_(logFile) {
    start(0);
}

bool RelayProgram::start(std::uint16_t port) {
    // A restarted relay's log goes on after the killed one's.
    process_ = std::make_unique<testsupport::Program>(
        std::vector<std::string>{ARCADE_RELAY_PROGRAM, "--port", std::to_string(port)}, logFile_,
        "listening on", testsupport::LogMode::Append);
    port_ = process_->portInReadyLine();
    return port_ != 0;
}

void RelayProgram::kill() {
    if (process_) process_->kill();
}

bool RelayProgram::restart() {
    // start() overwrites port_, so the old number is copied first, to be asked for again and then
    // compared.
    const std::uint16_t port = port_;
    return start(port) && port_ == port;
}

ServicesProgram::ServicesProgram(const std::string& dataFolder, const std::string& logFile) {
    std::filesystem::create_directories(dataFolder);
    const int port = testsupport::unusedLoopbackPort();
    // No presenter voices are recorded: the matches need only the questions and the pages.
    process_ = std::make_unique<testsupport::Program>(
        std::vector<std::string>{ARCADE_SERVICES_PROGRAM, "--port", std::to_string(port), "--data",
                                 dataFolder, "--voice-script", "/bin/false"},
        logFile, "listening on", testsupport::LogMode::Append);
    // Without a ready line url_ stays empty, which is how a caller can see a failed start.
    if (process_->ready()) url_ = "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace e2e
