// The child-process helpers every server test stands on: a ready line found among others, a
// program that ends or never starts reported as not ready at once, logs fresh or continued.
#include "tests/support/program.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

std::filesystem::path logFile(const std::string& name) {
    return ::testing::TempDir() + "support-" + std::to_string(::getpid()) + "-" + name + ".log";
}

// A shell script as a program; `exec sleep` keeps it running until it is stopped.
std::vector<std::string> script(const std::string& text) {
    return {"/bin/sh", "-c", text};
}

TEST(Program, ReadsPastOtherLinesToTheReadyOneAndItsPort) {
    Program server(script("echo starting; echo warming >&2; echo 'up, listening on 127.0.0.1:4321 "
                          "with 2 threads'; exec sleep 600"),
                   logFile("ready"), "listening on");
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(server.readyLine(), "up, listening on 127.0.0.1:4321 with 2 threads");
    EXPECT_EQ(server.portInReadyLine(), 4321);
    EXPECT_EQ(server.logged("warming"), 1);
    server.kill();
    EXPECT_FALSE(server.stop()) << "nothing left to stop";
}

TEST(Program, WithoutTheReadyLineOrItsPortThereIsNone) {
    const struct {
        const char* what;
        std::vector<std::string> argv;
        bool ready;
    } cases[] = {
        {"ends first", script("echo listening soon; exit 0"), false},
        {"no such program", {"/nonexistent/arcade-program"}, false},
        {"no port in the line", script("echo listening on; exec sleep 600"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program program(c.argv, logFile("silent"), "listening on");
        EXPECT_EQ(program.ready(), c.ready);
        EXPECT_EQ(program.portInReadyLine(), 0);
    }
}

TEST(Program, ALogStartsFreshUnlessItGoesOn) {
    const std::filesystem::path log = logFile("modes");
    const auto run = [&](LogMode mode) {
        Program program(script("echo said >&2; echo ready"), log, "ready", mode);
        EXPECT_TRUE(program.ready());
        return program.logged("said");
    };
    run(LogMode::Fresh);
    EXPECT_EQ(run(LogMode::Append), 2);
    EXPECT_EQ(run(LogMode::Fresh), 1);
}

TEST(RunToEnd, GivesTheExitStatusAndTheStreamAskedFor) {
    const auto argv = script("echo out; echo err >&2; exit 3");
    const Finished out = runToEnd(argv);
    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(out.output, "out\n");
    const Finished err = runToEnd(argv, STDERR_FILENO);
    EXPECT_EQ(err.status, 3);
    EXPECT_EQ(err.output, "err\n");
    EXPECT_EQ(runToEnd({"/nonexistent/arcade-program"}).status, -1);
}

}  // namespace
}  // namespace testsupport
