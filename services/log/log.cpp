/*
 * Holds back repeats of a failure and carries their number to the next line written; it has no
 * lock, so callers must take turns.
 */
#include "services/log/log.h"

namespace arcade::services {

RepeatedFailureLog::RepeatedFailureLog(std::string what, int64_t intervalSeconds, Write write)
    : what_(std::move(what)), interval_(intervalSeconds), write_(std::move(write)) {}

void RepeatedFailureLog::failed(const std::string& message, int64_t now) {
    if (failing_ && now - lastWritten_ < interval_) {
        ++unwritten_;
        return;
    }
    std::string line = what_ + ": " + message;
    // With an interval of 60, failures at 0, 20, 40 and 60 give a line at 0 and one at 60 with "(3
    // times in the last 60 s)".
    if (unwritten_)
        line += " (" + std::to_string(unwritten_ + 1) + " times in the last " +
                std::to_string(now - lastWritten_) + " s)";
    write_(line);
    failing_ = true;
    lastWritten_ = now;
    unwritten_ = 0;
}

void RepeatedFailureLog::succeeded() {
    if (!failing_) return;
    write_(what_ + ": working again" +
           (unwritten_ ? " after " + std::to_string(unwritten_) + " more failures" : ""));
    failing_ = false;
    unwritten_ = 0;
}

}  // namespace arcade::services
