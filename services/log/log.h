#pragma once
// A failure that comes back every tick (a full disk, a database gone) is written once an
// interval with how often it came, instead of a line a tick that buries everything else.
#include <cstdint>
#include <functional>
#include <string>

namespace arcade::services {

class RepeatedFailureLog {
public:
    using Write = std::function<void(const std::string& line)>;

    // Lines start with `what` ("arcade-services: scheduler").
    RepeatedFailureLog(std::string what, int64_t intervalSeconds, Write write);

    // A failure at `now`, seconds on a clock that never goes back. The first is written at
    // once, later ones once the interval since the last line has passed.
    void failed(const std::string& message, int64_t now);
    // It works again: says so, with the failures since the last line, if any came.
    void succeeded();

private:
    std::string what_;
    int64_t interval_;
    Write write_;
    bool failing_ = false;
    int64_t lastWritten_ = 0;
    int64_t unwritten_ = 0;  // failures since the last line
};

}  // namespace arcade::services
