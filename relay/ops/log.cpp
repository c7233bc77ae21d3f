/*
 * Builds each log line as one complete string and hands it to standard error in a single call.
 * write() drops messages below the current level before any formatting, then joins the time, the
 * level's name and the message as quoted() escapes it.
 */
#include "relay/ops/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace relay::ops {
namespace {

// Indexed by the value of Level, so the order must follow that enum; parseLevel() turns an index
// back into a level.
constexpr const char* kNames[] = {"debug", "info", "warn", "error"};

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    // Fills the caller's own struct, so threads that log at once share no buffer.
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

// Leaves `level` as it was when the name is unknown.
bool parseLevel(const std::string& text, Level& level) {
    for (int i = 0; i < 4; ++i) {
        if (text == kNames[i]) {
            level = static_cast<Level>(i);
            return true;
        }
    }
    return false;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The test goes through unsigned char because a UTF-8 byte from 0x80 up can be
            // negative as a plain char and would be blanked here.
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + '"';
}

void Log::write(Level level, const std::string& message) const {
    if (level < least_.load()) return;
    const std::string line = "time=" + utcNow() + " level=" + kNames[static_cast<int>(level)] +
                             " msg=" + quoted(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);  // one call: lines never interleave
}

}  // namespace relay::ops
