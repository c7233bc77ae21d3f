/*
 * Feeds a failure log with times passed in by hand and collects its lines through a callback, so
 * three minutes of failures are checked without waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/log/log.h"

namespace arcade::services::test {
namespace {

TEST(RepeatedFailureLog, AFailureEveryTickIsWrittenOnceAnIntervalWithItsCount) {
    std::vector<std::string> lines;
    RepeatedFailureLog log("arcade-services: scheduler", 60,
                           [&](const std::string& line) { lines.push_back(line); });
    // Two ticks a second for three minutes, as the scheduler fails on a full disk.
    for (int64_t tick = 0; tick < 360; ++tick) log.failed("database or disk is full", tick / 2);
    log.succeeded();
    log.succeeded();
    // Tick 0 is written at once. Ticks 1 to 120 reach second 60 and give the first count of 120,
    // ticks 121 to 240 the second, and ticks 241 to 359 leave 119 for the recovery line. The
    // second success adds no line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "arcade-services: scheduler: database or disk is full",
                         "arcade-services: scheduler: database or disk is full (120 times in the "
                         "last 60 s)",
                         "arcade-services: scheduler: database or disk is full (120 times in the "
                         "last 60 s)",
                         "arcade-services: scheduler: working again after 119 more failures",
                     }));
    lines.clear();
    log.failed("disk I/O error", 1000);
    log.succeeded();
    EXPECT_EQ(lines, (std::vector<std::string>{"arcade-services: scheduler: disk I/O error",
                                               "arcade-services: scheduler: working again"}));
}

}  // namespace
}  // namespace arcade::services::test
