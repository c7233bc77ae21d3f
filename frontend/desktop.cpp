/*
 * Runs the desktop program: turns the command line into options, opens a window on an App and
 * steps that App until it ends. Each turn of the loop feeds SDL's events to the App and then calls
 * app.step(); drawing is done by a hook on the App's Render phase, not by the loop itself. When
 * the module goes back to its host, the display and the launcher's language pass through a
 * KeptWindow to a new App, whose host is copied from the old one while that still exists. A
 * screenshot is a callback queued for the next draw, and its outcome decides the exit code.
 */
#include <SDL.h>

#include <charconv>
#include <cmath>
#include <iostream>

#include "engine/media/media.h"
#include "engine/picture/picture.h"
#include "engine/platform/platform.h"
#include "frontend/audio.h"
#include "frontend/display.h"
#include "frontend/frontend.h"
#include "frontend/input_bridge.h"
#include "frontend/launcher.h"
#include "frontend/stand_ins.h"
#include "frontend/text.h"
#include "frontend/ui_painter.h"
#include "frontend/world_painter.h"

namespace frontend {

namespace {

constexpr Rgba letterbox{0, 0, 0, 255};
constexpr Rgba emptyCanvas{18, 22, 32, 255};
// The shortest length of a loop turn, in milliseconds; a turn that takes longer gets no sleep, and
// the lost time is not made up.
constexpr Uint64 frameMilliseconds = 16;  // about 60 frames a second

// Text input counts too: without it, characters typed under the open launcher would still reach
// the module.
bool isKeyboard(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
}

// Key repeats are left out, so holding F1 opens the launcher once instead of opening and closing
// it in turn.
bool isPress(const SDL_Event& event, SDL_Scancode key) {
    return event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.scancode == key;
}

}  // namespace

struct Desktop::Impl {
    Impl(engine::App& app, std::shared_ptr<Display> display)
        : app(app),
          display(std::move(display)),
          ui(*this->display, text),
          world(*this->display),
          standIns(app, *this->display, text),
          launcher(app, dynamic_cast<shell::DevHost*>(&engine::platform(app).host()),
                   *this->display, text),
          input(app, *this->display) {
        input.setOverlay([this](glm::vec2 point, bool pressed) {
            return launcher.takesPointer(point, pressed) || standIns.takesPointer(point, pressed);
        });
    }

    engine::App& app;
    std::shared_ptr<Display> display;  // null once kept for the next App
    TextRenderer text;
    UiPainter ui;
    WorldPainter world;
    StandIns standIns;
    Launcher launcher;
    InputBridge input;
    // Receivers waiting for the next drawn frame, which empties the list.
    std::vector<std::function<void(const engine::Texture&)>> captures;

    void draw() {
        if (!display) return;
        display->beginFrame(letterbox, emptyCanvas);
        world.draw(app);
        ui.draw(app);
        standIns.draw();
        launcher.draw();
        if (!captures.empty()) {
            // One read serves all waiting receivers. The list is emptied before they are called,
            // so a receiver that asks for another capture joins the next frame's list and does not
            // change the one being walked.
            const engine::Texture shot = display->readPixels();
            for (auto& receive : std::exchange(captures, {})) receive(shot);
        }
        display->present();
        text.endFrame();
        display->endFrame();
    }
};

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Desktop::~Desktop() = default;

std::unique_ptr<Desktop> Desktop::open(engine::App& app, const WindowConfig& config,
                                       std::string& error, KeptWindow kept) {
    // An empty KeptWindow, the default argument, leads to a new window. A kept one skips the whole
    // setup below, so it keeps its old canvas size, and the next App needs the same screen size
    // for the coordinates to match.
    std::shared_ptr<Display> window = std::move(kept.display);
    if (!window) {
        DisplayConfig display;
        display.title = config.title;
        display.canvasWidth = app.screenWidth();
        display.canvasHeight = app.screenHeight();
        display.windowWidth = config.width;
        display.windowHeight = config.height;
        display.hidden = config.hidden;
        window = Display::open(display, error);
        if (!window) return nullptr;
    }
    // The display has been moved out by now, so the language tells a kept window from a new one.
    // When it is empty, only `config.showLauncher` decides whether the launcher shows.
    const bool reused = !kept.language.empty();
    auto impl = std::make_unique<Impl>(app, std::move(window));
    // A text error is only logged; the window still opens.
    if (!impl->text.error().empty()) app.log().error("text: " + impl->text.error());
    impl->launcher.setVisible(config.showLauncher || reused);
    if (reused) impl->launcher.setLanguage(kept.language);
    if (config.sound) {
        auto sound = std::make_unique<MixerAudio>();
        // The status is logged before the move below, which leaves `sound` null.
        app.log().info("audio: " + sound->status());
        engine::audio(app).setBackend(std::move(sound));
    }
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<Desktop> desktop(new Desktop(std::move(impl)));
    // The App outlives no Desktop, but its hooks cannot be removed: they hold the window weakly.
    app.addFrameHook(engine::FramePhase::Render, [weak = std::weak_ptr<Impl>(desktop->impl_)] {
        // The lock keeps Impl alive until the draw is over; after the Desktop is gone it yields
        // null and the hook does nothing.
        if (auto impl = weak.lock()) impl->draw();
    });
    return desktop;
}

// Empties SDL's queue and offers each event to the first branch that fits: quit, window, keys
// under the launcher, F1, then the input bridge. Mouse and touch events reach the bridge even with
// the launcher open, and its overlay callback decides who gets the pointer. A quit event does not
// cut the queue short; the events behind it are still handled.
bool Desktop::pollEvents() {
    engine::App& app = impl_->app;
    engine::App::Scope scope(app);
    bool open = true;
    impl_->input.beginFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            // Window events other than minimise and restore are dropped here and do not reach the
            // input bridge.
            open = false;
        } else if (event.type == SDL_WINDOWEVENT) {
            // A minimised window is the phone app in the background.
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) app.setApplicationPaused(true);
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) app.setApplicationPaused(false);
        } else if (impl_->launcher.visible() && isKeyboard(event)) {
            // The launcher is the host's screen: the module hears no keys under it.
            if (isPress(event, SDL_SCANCODE_F1) || isPress(event, SDL_SCANCODE_ESCAPE)) {
                // Until something has been launched, F1 and Escape leave the launcher open.
                if (impl_->launcher.hasLaunched()) impl_->launcher.setVisible(false);
            }
        } else if (isPress(event, SDL_SCANCODE_F1)) {
            impl_->launcher.setVisible(true);
        } else {
            impl_->input.handle(event);
        }
    }
    // The App may have asked to quit by itself already; then it is not told again.
    if (!open && !app.quitRequested()) app.quit();
    return open;
}

void Desktop::launch(const std::string& message, const std::string& argument) {
    impl_->launcher.launch(message, argument);
}

// Taking the display out is what stops draw(). windowToScreen() and screenToWindow() read the same
// pointer, so they must not be called on this Desktop afterwards.
KeptWindow Desktop::keepWindow() {
    return {std::exchange(impl_->display, nullptr), impl_->launcher.language()};
}

bool Desktop::launcherVisible() const {
    return impl_->launcher.visible();
}
void Desktop::setLauncherVisible(bool visible) {
    impl_->launcher.setVisible(visible);
}

// The receiver runs inside a later draw(), not in this call, and is not called at all if no
// further frame is drawn.
void Desktop::captureNextFrame(std::function<void(const engine::Texture&)> receive) {
    impl_->captures.push_back(std::move(receive));
}

void Desktop::saveScreenshot(std::filesystem::path file, std::function<void(std::string)> done) {
    captureNextFrame([file = std::move(file), done = std::move(done)](const engine::Texture& shot) {
        // An empty picture means the read failed, and then no file is written. Otherwise savePng()
        // supplies the text passed to `done`, which may itself be left unset.
        std::string error =
            shot.empty() ? "the window could not be read" : engine::picture::savePng(shot, file);
        if (done) done(std::move(error));
    });
}

std::string Desktop::currentToast() const {
    return impl_->standIns.currentToast();
}

// Canvas y grows downwards and screen y upwards, so y is flipped against the screen's height: at
// height 960, canvas y 100 becomes screen y 860, while x stays.
engine::Vec2 Desktop::windowToScreen(engine::Vec2 windowPixel) const {
    const glm::vec2 canvas = impl_->display->windowToCanvas(windowPixel);
    return {canvas.x, static_cast<float>(impl_->app.screenHeight()) - canvas.y};
}

// The inverse of windowToScreen(): the flip comes first, since the display maps canvas units only.
// At height 960, screen y 860 turns back into canvas y 100.
engine::Vec2 Desktop::screenToWindow(engine::Vec2 screenPoint) const {
    return impl_->display->canvasToWindow(
        {screenPoint.x, static_cast<float>(impl_->app.screenHeight()) - screenPoint.y});
}

// --- options

namespace {

// The whole text must be the number: "1.5s" fails because parsing stops before the end.
// std::from_chars also accepts "inf" and "nan", which the last test turns away.
bool parseNumber(std::string_view text, double& value) {
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

// Accepts 1 to 65535 with nothing after the digits, so "0", "65536" and "80x" fail. `port` may
// already hold the rejected number when this returns false, so callers must not use it then.
bool parsePort(std::string_view text, int& port) {
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), port);
    return parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size() && port > 0 &&
           port <= 65535;
}

bool isMethodName(std::string_view text) {
    // std::isalnum is undefined for negative values, which a plain char can hold; hence the cast.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// A user name names a folder of its own: nothing that could climb out of it.
bool isUserName(std::string_view text) {
    // Barring a '.' in front rules out "." and "..", and the allowed characters include no path
    // separator. A name such as "a..b" passes, as an ordinary folder name.
    return !text.empty() && text.size() <= 32 && text.front() != '.' &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                      c == '.';
           });
}

}  // namespace

// The one-second default in this text repeats DesktopOptions::screenshotAfterSeconds; change both
// together.
std::string desktopUsage() {
    return "usage: arcade [--launch MESSAGE:ARG] [--relay HOST:PORT] [--services URL]\n"
           "              [--mqtt HOST:PORT] [--no-host]\n"
           "              [--user NAME] [--screenshot FILE [--after SECONDS]] [--headless]\n"
           "              [--help]\n"
           "  --launch      send a launch message at start, e.g. launchCricket:en\n"
           "  --relay       the multiplayer relay to play through\n"
           "  --services    base address of the question service and Tambola server\n"
           "  --mqtt        the MQTT broker HOST:PORT that relays Tambola's live calls\n"
           "  --no-host     run without a host app (the module as a separate game)\n"
           "  --user        the dev host's user, remembered with its own wallet (default: a user\n"
           "                of this window's own, dev-user-1, dev-user-2, ...)\n"
           "  --screenshot  save the window as PNG after SECONDS of real time (default 1), then "
           "exit\n"
           "  --headless    run the scripted demo without a window\n"
           "  --help        show this and exit\n";
}

// Reads the arguments from left to right and returns at the first error, so a partly filled
// `options` never reaches the caller. When an option is repeated, the later value replaces the
// earlier one.
engine::Result<DesktopOptions> parseDesktopOptions(int argc, const char* const* argv) {
    DesktopOptions options;
    bool afterGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits "--relay=host:7000" into name and value at the first '=', so a value may contain
        // further '=' signs. The value is copied out before the name is cut.
        if (const auto equals = name.find('=');
            name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            inlineValue = true;
        }
        // An inline value wins, even an empty one. Otherwise the next argument is used up,
        // whatever it looks like: in "--user --headless" the user would be "--headless". Because
        // it advances `i`, call it only for options that take a value, and once for each.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        auto missing = [&] { return engine::Error{name + " needs a value"}; };
        if (name == "--no-host" || name == "--headless") {
            if (inlineValue) return engine::Error{name + " takes no value"};
            (name == "--no-host" ? options.noHost : options.headless) = true;
        } else if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--user") {
            if (!takeValue()) return missing();
            if (!isUserName(value)) {
                return engine::Error{
                    "--user wants up to 32 letters, digits, '-', '_' or '.' "
                    "(no '.' first), got \"" +
                    value + "\""};
            }
            options.user = value;
        } else if (name == "--launch") {
            if (!takeValue()) return missing();
            // Splitting at the first colon lets the argument hold colons itself. Without a colon
            // the whole value is the message and the argument is empty; ":en" gives an empty
            // message, which the name check refuses.
            const auto colon = value.find(':');
            options.launchMessage = value.substr(0, colon);
            options.launchArgument = colon == std::string::npos ? "" : value.substr(colon + 1);
            if (!isMethodName(options.launchMessage)) {
                return engine::Error{"--launch wants MESSAGE:ARG with a message name, got \"" +
                                     value + "\""};
            }
        } else if (name == "--relay") {
            if (!takeValue()) return missing();
            // The last colon starts the port, so "[::1]:7000" keeps "[::1]" as its host. A colon
            // at position 0 means there is no host and is an error.
            const auto colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !parsePort(std::string_view(value).substr(colon + 1), options.relayPort)) {
                return engine::Error{"--relay wants HOST:PORT with a port from 1 to 65535, got \"" +
                                     value + "\""};
            }
            options.relayHost = value.substr(0, colon);
        } else if (name == "--services") {
            if (!takeValue()) return missing();
            // Only the scheme is checked, in lower case; the rest of the address is stored as
            // typed.
            if (!value.starts_with("http://") && !value.starts_with("https://")) {
                return engine::Error{"--services wants an http:// or https:// address, got \"" +
                                     value + "\""};
            }
            options.servicesUrl = value;
        } else if (name == "--mqtt") {
            if (!takeValue()) return missing();
            const auto colon = value.rfind(':');
            // This port serves the check only: unlike --relay, the option stores host and port
            // together as one text.
            int port = 0;
            if (colon == std::string::npos || colon == 0 ||
                !parsePort(std::string_view(value).substr(colon + 1), port)) {
                return engine::Error{"--mqtt wants HOST:PORT with a port from 1 to 65535, got \"" +
                                     value + "\""};
            }
            options.mqttAddress = value;
        } else if (name == "--screenshot") {
            // "--screenshot=" counts as missing, because an empty file name stands for no
            // screenshot everywhere else.
            if (!takeValue() || value.empty()) return missing();
            options.screenshotFile = value;
        } else if (name == "--after") {
            if (!takeValue()) return missing();
            if (!parseNumber(value, options.screenshotAfterSeconds) ||
                options.screenshotAfterSeconds < 0) {
                return engine::Error{"--after wants a number of seconds, got \"" + value + "\""};
            }
            afterGiven = true;
        } else {
            return engine::Error{"unknown option \"" + name + "\""};
        }
    }
    // Checked after the loop so that the two options may come in either order. The flag is needed
    // because a typed "--after 1" looks the same as the default.
    if (afterGiven && options.screenshotFile.empty()) {
        return engine::Error{"--after belongs to --screenshot"};
    }
    return options;
}

// --- the program's loop

namespace {

// One run of the module: its App (on the real clock) with the dev host, and the window.
struct ModuleRun {
    // Members are destroyed in reverse order, so the desktop goes before the App it refers to.
    // Move assignment works in declaration order instead and would drop the old App first; reset
    // `desktop` before assigning over a run.
    std::unique_ptr<engine::App> app;
    // Not owned: the App's platform receives the host. Null with --no-host.
    shell::DevHost* host = nullptr;
    std::unique_ptr<Desktop> desktop;

    // The module went back to the host and the window is still there for the next one.
    bool leftToHost() const { return host && host->moduleLeft(); }
};

// The App and its host; `previous` is the host app that stays from the last run.
ModuleRun startModule(const DesktopOptions& options, const DesktopSetup& setup,
                      const shell::DevHost* previous) {
    engine::AppConfig config = setup.config;
    config.clock = engine::ClockMode::Real;
    ModuleRun run;
    run.app = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*run.app);
    run.app->log().setEcho(true, config.name);
    if (!options.noHost) {
        // Copying reads `previous`, so the run it belongs to must stay alive until this function
        // returns.
        auto host = previous ? std::make_unique<shell::DevHost>(*run.app, *previous)
                             : std::make_unique<shell::DevHost>(*run.app, setup.devHost);
        // The pointer is noted before the move below empties `host`.
        run.host = host.get();
        engine::platform(*run.app).setHost(std::move(host));
    }
    return run;
}

}  // namespace

int runDesktop(const DesktopOptions& options, const DesktopSetup& setup) {
    WindowConfig window;
    window.title = setup.title;
    window.width = setup.windowWidth;
    window.height = setup.windowHeight;
    window.showLauncher = options.launchMessage.empty();

    ModuleRun run = startModule(options, setup, nullptr);
    KeptWindow kept;
    // These flags live outside `play` so that they cover all runs: a launch message already sent,
    // or a screenshot already asked for, is not repeated after the module is started anew.
    bool launchDue = !options.launchMessage.empty();
    bool shotAsked = false;
    bool shotDone = false;
    std::string shotError;
    // The screenshot delay counts from here across all runs, and includes the time the window
    // takes to open.
    const Uint64 started = SDL_GetTicks64();
    // One run of the module in the window, until the window closes, the App quits or the
    // screenshot is taken; false when the window cannot open.
    auto play = [&] {
        engine::App& app = *run.app;
        engine::App::Scope scope(app);
        if (setup.prepare) setup.prepare(app, options);
        std::string error;
        // `kept` is empty on the first run; on later ones it carries the window of the run before.
        run.desktop = Desktop::open(app, window, error, std::move(kept));
        if (!run.desktop) {
            std::cerr << "arcade: " << error << '\n';
            return false;
        }
        if (!setup.firstScene.empty()) app.loadScene(setup.firstScene);
        while (run.desktop->pollEvents()) {
            const Uint64 frameStart = SDL_GetTicks64();
            // The host speaks once the launch manager is up, as the phone app waits for its
            // start-up call.
            if (launchDue && app.find("LAUNCHMANAGER")) {
                run.desktop->launch(options.launchMessage, options.launchArgument);
                launchDue = false;
            }
            // Asked for ahead of step(), so the frame drawn in that step can already serve it and
            // the test after the step can end the loop. Seconds become milliseconds: "--after 2.5"
            // is due at 2500.
            if (!options.screenshotFile.empty() && !shotAsked &&
                static_cast<double>(frameStart - started) >=
                    options.screenshotAfterSeconds * 1000) {
                shotAsked = true;
                run.desktop->saveScreenshot(options.screenshotFile, [&](std::string result) {
                    shotError = std::move(result);
                    shotDone = true;
                });
            }
            app.step();
            if (shotDone || app.quitRequested()) break;
            // A turn of 5 ms sleeps for 11, one of 20 ms not at all. The comparison also keeps the
            // unsigned subtraction from wrapping round to a huge delay.
            const Uint64 spent = SDL_GetTicks64() - frameStart;
            if (spent < frameMilliseconds)
                SDL_Delay(static_cast<Uint32>(frameMilliseconds - spent));
        }
        return true;
    };
    for (;;) {
        if (!play()) return 1;
        // Only a module that went back to its host gets another run; a finished screenshot ends
        // the program even then.
        if (shotDone || !run.leftToHost()) break;
        // The phone's host app takes the module away and stays: its screen comes back, and the
        // next game starts the module anew. The old App ends before the new window opens its
        // sound.
        kept = run.desktop->keepWindow();
        // The order matters: the new host is copied while the old one is alive, then the old
        // desktop goes, and only then does the assignment destroy the old App.
        ModuleRun next = startModule(options, setup, run.host);
        run.desktop.reset();
        run = std::move(next);
    }
    if (options.screenshotFile.empty()) return 0;
    // A screenshot that was requested but not taken counts as a failure: closing the window after
    // half a second with the default delay exits with 1.
    if (!shotDone) shotError = "the app ended before the screenshot was due";
    if (!shotError.empty()) {
        std::cerr << "arcade: screenshot " << options.screenshotFile << ": " << shotError << '\n';
        return 1;
    }
    std::cout << "arcade: screenshot saved to " << options.screenshotFile << '\n';
    return 0;
}

}  // namespace frontend
