// The desktop program's options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"

namespace {

// The program name goes in front because a command line starts with it, and args is taken by value
// so that it can be changed here. No null follows the last argument; the count passed along marks
// the end.
engine::Result<frontend::DesktopOptions> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "arcade");
    return frontend::parseDesktopOptions(static_cast<int>(args.size()), args.data());
}

TEST(DesktopOptions, ReadsEveryOption) {
    // Both spellings are used on purpose: a value as the next argument, and one joined with an
    // equals sign.
    const auto parsed = parse({"--launch", "launchCricket:hi", "--relay", "127.0.0.1:5055",
                               "--services=http://127.0.0.1:8080/", "--no-host", "--screenshot",
                               "shot.png", "--after", "2.5"});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const frontend::DesktopOptions& options = parsed.value();
    EXPECT_EQ(options.launchMessage, "launchCricket");
    EXPECT_EQ(options.launchArgument, "hi");
    EXPECT_EQ(options.relayHost, "127.0.0.1");
    EXPECT_EQ(options.relayPort, 5055);
    EXPECT_EQ(options.servicesUrl, "http://127.0.0.1:8080/");
    EXPECT_TRUE(options.noHost);
    EXPECT_EQ(options.screenshotFile, "shot.png");
    EXPECT_DOUBLE_EQ(options.screenshotAfterSeconds, 2.5);
    EXPECT_FALSE(options.headless);

    // A launch record may hold colons of its own; no argument keeps the language.
    EXPECT_EQ(parse({"--launch", "launchTambola:{\"a\":1}"}).value().launchArgument, "{\"a\":1}");
    // A message without a colon is valid and leaves the argument empty.
    EXPECT_EQ(parse({"--launch", "launchQuiz"}).value().launchArgument, "");
    EXPECT_TRUE(parse({"--headless"}).value().headless);
    // The delay is 1 second when a screenshot is asked for without --after.
    EXPECT_DOUBLE_EQ(parse({"--screenshot", "a.png"}).value().screenshotAfterSeconds, 1);
    EXPECT_TRUE(parse({}).value().launchMessage.empty());
}

TEST(DesktopOptions, RefusesBadOnesWithAReason) {
    // Each row must be refused by itself. The rows cover options without their value, malformed
    // messages and addresses, ports outside 1 to 65535 such as 0 and 70000, delays that are
    // negative or not a number, --after without --screenshot, and a value given to a plain switch.
    const std::vector<std::vector<const char*>> bad = {
        {"--window"},
        {"--launch"},
        {"--launch", "launch Cricket:en"},
        {"--launch", ":en"},
        {"--relay", "localhost"},
        {"--relay", "localhost:0"},
        {"--relay", "localhost:70000"},
        {"--relay", ":5055"},
        {"--services", "ftp://example.org/"},
        {"--screenshot"},
        {"--screenshot", "a.png", "--after", "-1"},
        {"--screenshot", "a.png", "--after", "soon"},
        {"--after", "2"},
        {"--no-host=yes"},
    };
    for (const auto& args : bad) {
        const auto parsed = parse(args);
        // Joins the row's arguments so that a failure names the row it came from.
        std::string shown;
        for (const char* arg : args) shown += std::string(arg) + " ";
        ASSERT_FALSE(parsed.ok()) << shown;
        EXPECT_FALSE(parsed.error().empty()) << shown;
    }
    EXPECT_NE(parse({"--relay", "localhost"}).error().find("HOST:PORT"), std::string::npos);
    EXPECT_NE(frontend::desktopUsage().find("--screenshot"), std::string::npos);
}

}  // namespace
