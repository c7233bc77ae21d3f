// Per-App log of plain lines. Tests read the lines back; the desktop app echoes them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void write(LogLevel level, std::string_view text);
    void debug(std::string_view text) { write(LogLevel::Debug, text); }
    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }

    // The most recent lines, oldest first; older ones fall off past the capacity.
    const std::deque<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    std::size_t count(std::string_view fragment) const;
    void clear() { lines_.clear(); }
    void setCapacity(std::size_t lines);

    // Also writes every line to standard error as "<app name> <level>: text".
    void setEcho(bool echo, std::string prefix = {});
    // Called with every line as it is written (the desktop console, a test spy).
    void setSink(std::function<void(const LogLine&)> sink) { sink_ = std::move(sink); }

private:
    std::deque<LogLine> lines_;
    std::size_t capacity_ = 10000;
    bool echo_ = false;
    std::string prefix_;
    std::function<void(const LogLine&)> sink_;
};

const char* levelName(LogLevel level);

}  // namespace engine
