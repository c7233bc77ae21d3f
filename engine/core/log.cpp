/*
 * Keeps a bounded history of log lines. Each write appends one, drops the oldest past the
 * capacity, then echoes it to standard error if asked and hands the stored line to the sink.
 * Searches see only the lines still held.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
    while (lines_.size() > capacity_) lines_.pop_front();
    if (echo_) {
        std::fprintf(stderr, "%s%s: %.*s\n", prefix_.c_str(), levelName(level),
                     static_cast<int>(text.size()), text.data());
    }
    if (sink_) sink_(lines_.back());
}

bool Log::contains(std::string_view fragment) const {
    return count(fragment) > 0;
}

std::size_t Log::count(std::string_view fragment) const {
    std::size_t n = 0;
    for (const LogLine& line : lines_) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

void Log::setCapacity(std::size_t lines) {
    // Zero becomes 1, so the trimming in write can never remove the line it has just added and
    // back() stays valid for the sink.
    capacity_ = lines > 0 ? lines : 1;
    while (lines_.size() > capacity_) lines_.pop_front();
}

void Log::setEcho(bool echo, std::string prefix) {
    echo_ = echo;
    prefix_ = prefix.empty() ? std::string() : prefix + " ";
}

}  // namespace engine
