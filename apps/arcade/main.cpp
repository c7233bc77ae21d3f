// arcade --headless: a short scripted session on the engine, printed line by line. The host
// launches the swipe-batting menu, the menu pops its panel up with a tween, a scripted tap
// presses a button, a routine waits out a paused hint on real time, and the settings are saved.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace {

void say(const engine::App& app, const std::string& line) {
    std::printf("[%7.3f s] %s\n", app.time().unscaledTime(), line.c_str());
    std::fflush(stdout);
}

// Survives every scene and answers the host's launch message, as the launch manager does.
class LaunchManager : public engine::Component {
protected:
    void awake() override {
        gameObject().setName("LAUNCHMANAGER");
        gameObject().dontDestroyOnLoad();
        registerMessage("launchCricket", [this](const std::string& language) {
            say(app(), "host message launchCricket(\"" + language + "\")");
            engine::platform(app()).host().call("eventTracking", std::string("Zandor"));
            app().loadScene("swipecricketMenu");
        });
    }
};

// The menu: a panel that grows in, one button, and a hint that pauses play for a moment.
class Menu : public engine::Component {
public:
    engine::GameObject* panel = nullptr;
    engine::Button* play = nullptr;

protected:
    void start() override {
        say(app(), "menu: panel grows in (0.3 s, ease in-out exponential)");
        engine::tweens(app())
            .scale(*panel, engine::Vec3(1), 0.3)
            .setEase(engine::Ease::InOutExpo)
            .setOnComplete([this] { say(app(), "menu: panel open"); });
        play->sendOnClick([this](const std::string& what) { onUIClick(what); }, "play");
    }

private:
    void onUIClick(const std::string& what) {
        say(app(), "menu: button \"" + what + "\" clicked");
        startRoutine(showHint());
    }

    engine::Routine showHint() {
        app().setTimeScale(0);
        say(app(), "menu: hint shown, play paused (time scale 0)");
        co_await engine::waitRealtime(1.0);
        app().setTimeScale(1);
        say(app(), "menu: hint done after 1 s of real time, play resumed");
        auto& settings = engine::storedSettings(app());
        settings.setInt("crickethint", 1);
        const engine::Status saved = settings.save();
        say(app(), saved ? "settings saved" : "settings not saved: " + saved.error());
        app().quit();
    }
};

void buildMenu(engine::App& app) {
    engine::GameObject& canvas = engine::createCanvas(app);
    engine::GameObject& panel = engine::createWidget(app, "panel", &canvas.transform());
    panel.getComponent<engine::RectTransform>()->setSize({800, 600});
    panel.addComponent<engine::Image>();
    panel.transform().setLocalScale(engine::Vec3(0));
    engine::GameObject& button = engine::createWidget(app, "playBtn", &panel.transform());
    button.addComponent<engine::Image>();
    auto& menu = app.createObject("menuUI").addComponent<Menu>();
    menu.panel = &panel;
    menu.play = &button.addComponent<engine::Button>();
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) headless |= std::string_view(argv[i]) == "--headless";
    if (!headless)
        std::puts("arcade: the desktop app is not part of this build; running --headless");

    const auto data = std::filesystem::temp_directory_path() / "arcade-headless";
    engine::AppConfig config;
    config.name = "arcade";
    config.persistentDataFolder = data.string();
    engine::App app(config);
    app.setScreenSize(1080, 1920);
    app.registerScene("launchScreen", [](engine::App& a) {
        a.createObject("launch").addComponent<LaunchManager>();
    });
    app.registerScene("swipecricketMenu", buildMenu);
    auto loaded = app.sceneLoaded().subscribe(
        [&](const std::string& name) { say(app, "scene loaded: " + name); });

    app.loadScene("launchScreen");
    app.step();
    app.sendMessage("LAUNCHMANAGER", "launchCricket", "en");
    app.runFor(0.5);
    say(app, "script: tap on the play button");
    auto& input = engine::input(app);
    input.mouseDown({540, 960});
    input.mouseUp({540, 960});
    const bool finished = app.runUntil([&] { return app.quitRequested(); }, 10);

    auto* host = engine::platform(app).recordingHost();
    for (const auto& call : host->calls) say(app, "host call: " + call.method);
    say(app, std::string("frames: ") + std::to_string(app.time().frameCount()));
    say(app, finished ? "demo finished" : "demo timed out");
    return finished ? 0 : 1;
}
