// The desktop app on a real (headless) X server: the window maps, a click made through the X
// server reaches a button's handler, and whole runs of the program save their screenshots, in
// English and in Hindi.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/picture/picture.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"

// Last: Xlib defines macros (Status, None, Bool) that would rename engine code.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

constexpr int waitMilliseconds = 60000;

// Reads a child's output until it closes, waiting at most `milliseconds` in all.
std::string readUntilClosed(int fd, int milliseconds, const std::string& stopAt = {}) {
    std::string text;
    char buffer[4096];
    pollfd watch{fd, POLLIN, 0};
    while (poll(&watch, 1, milliseconds) > 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (!stopAt.empty() && text.find(stopAt) != std::string::npos) break;
    }
    return text;
}

// Xvfb on a display number it picks itself (-displayfd), for the whole suite.
class HeadlessX {
public:
    HeadlessX() {
        int ready[2];
        if (pipe(ready) != 0) return;
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                         "720x1280x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(ready[1]);
        const std::string number = readUntilClosed(ready[0], waitMilliseconds, "\n");
        close(ready[0]);
        if (!number.empty() && number.back() == '\n')
            display_ = ":" + number.substr(0, number.size() - 1);
    }
    ~HeadlessX() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct ProgramRun {
    int status = -1;
    std::string output;
};

// The demo program on the headless display, its standard output and exit status.
ProgramRun runDemo(const std::string& display, const std::vector<std::string>& options) {
    std::vector<std::string> args{FRONTEND_DEMO};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> env;
    for (char** at = environ; *at; ++at) {
        const std::string entry = *at;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("SDL_")) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    for (std::string& entry : env) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        close(out[1]);
        run.output = readUntilClosed(out[0], waitMilliseconds);
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        close(out[1]);
    }
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

class OnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HeadlessX(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(server->display().empty()) << "Xvfb did not start"; }
    static HeadlessX* server;
};
HeadlessX* OnXServer::server = nullptr;

TEST_F(OnXServer, AClickThroughTheXServerReachesTheButton) {
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    engine::AppConfig config;
    config.persistentDataFolder = testing::TempDir() + "/frontend-xvfb";
    engine::App app(config);
    engine::App::Scope scope(app);
    frontend::WindowConfig window;
    window.sound = false;
    std::string error;
    auto desktop = frontend::Desktop::open(app, window, error);
    ASSERT_NE(desktop, nullptr) << error;
    std::string clicked;
    engine::GameObject& canvas = engine::createCanvas(app);
    engine::GameObject& object = engine::createWidget(app, "Play", &canvas.transform());
    object.getComponent<engine::RectTransform>()->sizeDelta = {600, 200};
    object.addComponent<engine::Image>().color = engine::Color::fromBytes(20, 200, 90);
    object.addComponent<engine::Button>().sendOnClick(
        [&](const std::string& value) { clicked = value; }, "playwatch");

    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(server->display().c_str()),
                                                  XCloseDisplay);
    ASSERT_NE(x, nullptr);
    const Window root = DefaultRootWindow(x.get());
    Window shown = 0;
    for (int frame = 0; frame < 2000 && !shown; ++frame) {
        desktop->pollEvents();
        app.step();
        Window rootAgain = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(x.get(), root, &rootAgain, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x.get(), children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width == 540) {
                shown = children[i];
            }
        }
        if (children) XFree(children);
    }
    ASSERT_NE(shown, 0u) << "the window never mapped";
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(x.get(), shown, root, 0, 0, &left, &top, &child);
    // The pointer starts in the middle of the screen, over the button: move it off so the
    // button shows its own colour, not its hover shade.
    XTestFakeMotionEvent(x.get(), -1, left + 20, top + 20, CurrentTime);
    XSync(x.get(), False);
    for (int frame = 0; frame < 2000 && engine::input(app).mousePosition().y < 1800; ++frame) {
        desktop->pollEvents();
        app.step();
    }
    app.step();

    // What the X server shows at the button is the button's colour.
    const engine::Vec2 target = desktop->screenToWindow({700, 1000});
    XImage* image = XGetImage(x.get(), shown, static_cast<int>(target.x),
                              static_cast<int>(target.y), 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    EXPECT_EQ((pixel >> 16) & 0xFF, 20u);
    EXPECT_EQ((pixel >> 8) & 0xFF, 200u);

    XTestFakeMotionEvent(x.get(), -1, left + static_cast<int>(target.x),
                         top + static_cast<int>(target.y), CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, False, CurrentTime);
    XSync(x.get(), False);
    for (int frame = 0; frame < 2000 && clicked.empty(); ++frame) {
        desktop->pollEvents();
        app.step();
    }
    EXPECT_EQ(clicked, "playwatch");

    const auto file = std::filesystem::path(testing::TempDir()) / "frontend-xvfb.png";
    std::string saved = "not called";
    desktop->saveScreenshot(file, [&](std::string result) { saved = std::move(result); });
    app.step();
    EXPECT_EQ(saved, "");
    EXPECT_TRUE(engine::picture::load(file).ok());
}

// Pixels that differ between two equally sized pictures inside a window rectangle.
int differing(const engine::Texture& a, const engine::Texture& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 24) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

TEST_F(OnXServer, TheProgramLaunchesItsMenuInEitherLanguageAndSavesTheWindow) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "frontend-runs";
    std::filesystem::create_directories(folder);
    engine::Texture shots[2];
    const char* languages[] = {"en", "hi"};
    for (int i = 0; i < 2; ++i) {
        const auto file = folder / (std::string(languages[i]) + ".png");
        std::filesystem::remove(file);
        const ProgramRun run =
            runDemo(server->display(), {"--launch", std::string("launchDemo:") + languages[i],
                                        "--screenshot", file.string(), "--after", "1"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("screenshot saved"), std::string::npos) << run.output;
        auto loaded = engine::picture::load(file);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        ASSERT_EQ(loaded.texture.width, 540);
        ASSERT_EQ(loaded.texture.height, 960);
        shots[i] = std::move(loaded.texture);
    }
    // The title and coins are the same; the mode buttons' labels are not.
    EXPECT_EQ(differing(shots[0], shots[1], 0, 40, 540, 160), 0);
    EXPECT_GT(differing(shots[0], shots[1], 60, 410, 480, 490), 300);

    // Without a launch message the dev host's launcher shows instead of the menu.
    const auto file = folder / "launcher.png";
    const ProgramRun run =
        runDemo(server->display(), {"--screenshot", file.string(), "--after", "0.5"});
    EXPECT_EQ(run.status, 0) << run.output;
    auto launcher = engine::picture::load(file);
    ASSERT_TRUE(launcher.ok());
    EXPECT_GT(differing(launcher.texture, shots[0], 0, 0, 540, 960), 100000);
}

TEST_F(OnXServer, BadOptionsAndUnwritableScreenshotsFail) {
    EXPECT_EQ(runDemo(server->display(), {"--relay", "localhost"}).status, 2);
    EXPECT_EQ(runDemo(server->display(), {"--after", "2"}).status, 2);
    EXPECT_EQ(
        runDemo(server->display(), {"--screenshot", "/nonexistent-folder/x.png", "--after", "0"})
            .status,
        1);
}

}  // namespace
