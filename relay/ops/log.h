// Log lines for operators: one line per event with a UTC time, a level and key=value fields,
// `time=2027-01-05T03:47:18.123Z level=info msg="..."`, written whole to standard error, so a
// journal or a log shipper reads each event as it is. Thread-safe.
#pragma once

#include <atomic>
#include <string>

namespace relay::ops {

enum class Level { Debug, Info, Warn, Error };

// "debug", "info", "warn" or "error"; false for anything else.
bool parseLevel(const std::string& text, Level& level);

class Log {
public:
    // Below `least` nothing is written; changed at run time (a reloaded config).
    void setLevel(Level least) { least_ = least; }
    void write(Level level, const std::string& message) const;
    void info(const std::string& message) const { write(Level::Info, message); }
    void warn(const std::string& message) const { write(Level::Warn, message); }
    void error(const std::string& message) const { write(Level::Error, message); }

private:
    std::atomic<Level> least_ = Level::Info;
};

// `msg="..."` with quotes, backslashes and line breaks escaped, so one event stays one line.
std::string quoted(const std::string& text);

}  // namespace relay::ops
