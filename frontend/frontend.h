// The desktop app: a window that shows one App's scene graph and feeds SDL's mouse, touch and
// keyboard into it, with sound, the phone's platform parts made visible, and screenshots.
//
// The frontend only reads the scene graph and writes input; game code never calls it. A
// program's main() parses its options and hands them to runDesktop with what it adds to the
// App:
//
//   auto options = frontend::parseDesktopOptions(argc, argv);
//   if (!options) return std::cerr << options.error() << '\n' << frontend::desktopUsage(), 2;
//   frontend::DesktopSetup setup;
//   setup.prepare = [](engine::App& app, const frontend::DesktopOptions& o) {
//       // register the scenes and templates, point the services at o's addresses
//   };
//   setup.firstScene = "launchScreen";
//   return frontend::runDesktop(options.value(), setup);
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/result.h"
#include "engine/picture/texture.h"
#include "shell/devhost/dev_host.h"

namespace frontend {

struct DesktopOptions {
    // --launch MESSAGE:ARG: the launch message sent once the launch manager is up (the
    // argument is the language, e.g. launchCricket:en). Empty: the launcher screen asks.
    std::string launchMessage;
    std::string launchArgument;
    // --relay HOST:PORT
    std::string relayHost;
    int relayPort = 0;
    // --services URL: base address of the question service and Tambola server.
    std::string servicesUrl;
    // --mqtt HOST:PORT: the broker of the dev host's live-data link (Tambola's live calls).
    std::string mqttAddress;
    // --no-host: no host app at all (the module runs as a separate game).
    bool noHost = false;
    // --screenshot FILE --after SECONDS: save the window as PNG after that much real time and
    // exit (0 on success).
    std::string screenshotFile;
    double screenshotAfterSeconds = 1;
    // --headless: the caller runs its scripted demo instead of opening a window.
    bool headless = false;
    // --user NAME: the dev host's user (letters, digits, '-', '_', '.'; at most 32). Empty:
    // the program chooses one of its own for this window.
    std::string user;
    // --help: print the usage and exit 0.
    bool help = false;
};

// argv[0] is the program. A clear error text for an unknown option or a bad value.
engine::Result<DesktopOptions> parseDesktopOptions(int argc, const char* const* argv);
std::string desktopUsage();

struct DesktopSetup {
    // The App's settings; the clock is always the real one.
    engine::AppConfig config;
    // Runs on the new App before the first frame, after the dev host is installed (unless
    // --no-host): register scenes and templates, point the services at the options' addresses.
    std::function<void(engine::App&, const DesktopOptions&)> prepare;
    std::string firstScene;
    // The window's title and size (the canvas is always the App's screen, letterboxed).
    std::string title = "arcade";
    int windowWidth = 540;
    int windowHeight = 960;
    // The dev host installed unless the options say --no-host.
    shell::DevHostOptions devHost;
};

// Opens the window and runs until the window closes, the App quits or the screenshot is
// taken. When the module leaves through the dev host ("orbo_Appquit"), the host app stays, as
// on the phone: the window shows the launcher again, and the next game runs in a new App with
// the same host (wallet and call log). Returns the process exit code: 0, or 1 with a message
// on standard error when the window cannot open or the screenshot cannot be written.
int runDesktop(const DesktopOptions& options, const DesktopSetup& setup);

class Display;

// A window kept open between two Apps: the module left and the next run of it comes.
struct KeptWindow {
    std::shared_ptr<Display> display;
    std::string language;  // the launcher's choice
};

struct WindowConfig {
    std::string title = "arcade";
    int width = 540;
    int height = 960;
    bool hidden = false;
    bool sound = true;  // false: leave the App's audio backend as it is
    // Show the dev host's launcher screen at once (F1 toggles it at any time).
    bool showLauncher = false;
};

// One window showing one App: every frame of the App ends with the window drawn (world
// through the cameras, then the UI, then toasts and web views).
class Desktop {
public:
    // Null with `error` set when there is no video. The Desktop must not outlive the App. A
    // kept window is reused (its size stays), with the launcher shown.
    static std::unique_ptr<Desktop> open(engine::App& app, const WindowConfig& config,
                                         std::string& error, KeptWindow kept = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // SDL's pending events as the App's input; call before each App step. False once the
    // window was closed (the App has been told to quit).
    bool pollEvents();

    // The launch message to "LAUNCHMANAGER", through the dev host when there is one (it
    // delivers at the next frame), and the launcher screen closes.
    void launch(const std::string& message, const std::string& argument);
    bool launcherVisible() const;
    void setLauncherVisible(bool visible);

    // The window for the next App; this Desktop shows nothing more.
    KeptWindow keepWindow();

    // The next drawn frame's pixels, before they are shown.
    void captureNextFrame(std::function<void(const engine::Texture&)> receive);
    // The next drawn frame goes to `file` as PNG; `done` gets the error text, empty on
    // success.
    void saveScreenshot(std::filesystem::path file, std::function<void(std::string)> done);
    // The toast on screen now, empty when none.
    std::string currentToast() const;

    // Window pixels to the App's screen points (origin bottom-left, y up).
    engine::Vec2 windowToScreen(engine::Vec2 windowPixel) const;
    engine::Vec2 screenToWindow(engine::Vec2 screenPoint) const;

private:
    struct Impl;
    explicit Desktop(std::unique_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace frontend
