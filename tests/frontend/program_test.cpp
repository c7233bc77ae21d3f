// The arcade program run whole: its headless demo, and on a headless X server the cricket
// menu it launches in either language, its launcher screen, and its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/picture/picture.h"
#include "tests/frontend/headless_x.h"

namespace {

using frontendtest::ProgramRun;

// The program's stored settings in a folder of the test's own.
std::vector<std::string> environment(const std::string& display = {}) {
    // runProgram drops the inherited DISPLAY and SDL settings, so the dummy audio driver comes
    // from here, and a run without `display` gets no DISPLAY at all.
    std::vector<std::string> env{"XDG_DATA_HOME=" + testing::TempDir() + "arcade-program-data",
                                 "SDL_AUDIODRIVER=dummy"};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

ProgramRun arcade(const std::vector<std::string>& args, const std::string& display = {}) {
    return frontendtest::runProgram(ARCADE_PROGRAM, args, environment(display));
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". `part` must not be empty.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Each expected step is looked up in the whole output, so this proves that it happened but not in
// which order. The coin lines belong together: 500 coins less the stake of 10 leave the 490 in the
// deduct call.
TEST(ArcadeProgram, TheHeadlessDemoPlaysABotMatchThroughItsOwnRelay) {
    const ProgramRun run = arcade({"--headless"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* step :
         {"scene loaded: launchScreen", "host call: onSceneLoaded()",
          "the dev host sends launchCricket(\"en\")", "scene loaded: swipecricketMenu",
          "host call: orbo_showLoginUi()", "coin panel: 500 coins for Dev Player",
          "waiting screen: searching in room", "is seated", "scene loaded: swipecricketGame",
          "host call: orbo_deductCoin(10, 490)", "result screen: ", "0 disagreements",
          "arcade: demo finished"}) {
        EXPECT_NE(run.output.find(step), std::string::npos) << step << "\n" << run.output;
    }
    EXPECT_EQ(count(run.output, "] ball "), 6u) << "one over";
}

TEST(ArcadeProgram, RefusesOptionsItCannotUse) {
    // Exit code 2 means the options were refused; 1, below, means the program started its work and
    // failed.
    EXPECT_EQ(arcade({"--relay", "localhost"}).status, 2);
    EXPECT_EQ(arcade({"--after", "2"}).status, 2);
    EXPECT_EQ(arcade({"--headless", "--launch", "launchCricket:en"}).status, 2);
    // A relay that is not there: the demo says where it stopped and fails.
    const ProgramRun unreachable = arcade({"--headless", "--relay", "localhost:1"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.output.find("demo stopped: the relay at 127.0.0.1:1 was not reached"),
              std::string::npos)
        << unreachable.output;
}

// One X server serves the whole suite, as starting it for every test would be slow. SetUp checks
// it before each test, so a server that did not start fails the test there instead of misleading
// the pictures.
class OnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new frontendtest::HeadlessX(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(server->display().empty()) << "Xvfb did not start"; }
    static frontendtest::HeadlessX* server;
};
frontendtest::HeadlessX* OnXServer::server = nullptr;

// Pixels that differ between two equally sized pictures inside a window rectangle.
int differing(const engine::Texture& a, const engine::Texture& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // The index uses the width of `a` for both pictures, so they must be equally wide and
            // the rectangle must lie inside them.
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                // A pixel counts once, as soon as one colour channel differs by more than 24; the
                // break keeps it from counting again for the next channel. Alpha is not compared.
                if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 24) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

TEST_F(OnXServer, TheCricketMenuInEitherLanguageAndTheLauncherWithout) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "arcade-program-runs";
    std::filesystem::create_directories(folder);
    engine::Texture shots[2];
    const char* languages[] = {"en", "hi"};
    for (int i = 0; i < 2; ++i) {
        const auto file = folder / (std::string(languages[i]) + ".png");
        // A picture left by an earlier run must not pass for the one this run should write.
        std::filesystem::remove(file);
        const ProgramRun run = arcade({"--launch", std::string("launchCricket:") + languages[i],
                                       "--screenshot", file.string(), "--after", "2"},
                                      server->display());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("screenshot saved"), std::string::npos) << run.output;
        auto loaded = engine::picture::load(file);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        // The fixed rectangles below are window pixels at this size, and differing needs both
        // pictures equally wide.
        ASSERT_EQ(loaded.texture.width, 540);
        ASSERT_EQ(loaded.texture.height, 960);
        shots[i] = std::move(loaded.texture);
    }
    // The game's name is the same; the mode buttons' labels are not.
    EXPECT_EQ(differing(shots[0], shots[1], 100, 70, 440, 150), 0);
    // The rectangle holds 320 * 70 = 22400 pixels, so a little over one in a hundred must change.
    EXPECT_GT(differing(shots[0], shots[1], 110, 430, 430, 500), 300);

    // Without a launch message the dev host's launcher shows instead of the menu.
    const auto file = folder / "launcher.png";
    const ProgramRun run =
        arcade({"--screenshot", file.string(), "--after", "0.5"}, server->display());
    EXPECT_EQ(run.status, 0) << run.output;
    auto launcher = engine::picture::load(file);
    ASSERT_TRUE(launcher.ok());
    // The whole window has 540 * 960 = 518400 pixels, so about a fifth must differ: a different
    // screen, not a changed label.
    EXPECT_GT(differing(launcher.texture, shots[0], 0, 0, 540, 960), 100000);

    // A picture that cannot be written is a failure at run time, so the exit code is 1 and not 2.
    EXPECT_EQ(
        arcade({"--screenshot", "/nonexistent-folder/x.png", "--after", "0"}, server->display())
            .status,
        1);
}

}  // namespace
