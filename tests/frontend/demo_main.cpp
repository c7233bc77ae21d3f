// frontend_demo: the desktop entry point over a small menu scene of its own, for the tests
// that run a whole program under a headless X server. "launchDemo" with "en" or "hi" opens the
// menu in that language; each mode button prints its handler's argument on standard output.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/json/json.h"
#include "engine/picture/picture.h"
#include "engine/ui/ui.h"
#include "frontend/frontend.h"

namespace {

// Reads the whole file unchanged. A file that can't be opened yields an empty string, not an
// error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A rounded panel picture of this size, so that stretching does not bend its corners.
std::shared_ptr<const engine::Texture> roundedPanel(int width, int height, int radius) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = width;
    texture->height = height;
    // Starts out as opaque white, so the colour of the Image can tint it freely; the loop then
    // rewrites only the alpha bytes.
    texture->rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance from the pixel's centre to the rectangle that remains when the border is
            // taken in by the radius; zero within it. Only in the corners are both dx and dy above
            // zero, which is what makes them round.
            const float dx = std::max({0.f, radius - x - 0.5f, x + 0.5f - (width - radius)});
            const float dy = std::max({0.f, radius - y - 0.5f, y + 0.5f - (height - radius)});
            // Negative inside the shape, positive outside. In the 800 x 180 panel with radius 60,
            // pixel (0, 90) has dx = 59.5 and dy = 0, so outside is -0.5 and alpha is full. Pixel
            // (0, 0) has 59.5 both ways, about 84.1 - 60 = 24.1, and becomes transparent. In
            // between, alpha falls over one pixel and smooths the edge.
            const float outside = std::sqrt(dx * dx + dy * dy) - radius;
            texture->rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::clamp(0.5f - outside, 0.f, 1.f) * 255);
        }
    }
    return texture;
}

// Blends from the first row to the last. Dividing by 255 makes row 255 hit the bottom colour
// exactly. A row has a single colour, so four pixels of width are enough to be stretched over any
// screen.
std::shared_ptr<const engine::Texture> gradient(engine::Color top, engine::Color bottom) {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = 4;
    texture->height = 256;
    for (int y = 0; y < 256; ++y) {
        const engine::Color c = engine::lerp(top, bottom, y / 255.f);
        for (int x = 0; x < 4; ++x) {
            // Pixels are appended in row order, so the loops must stay nested this way to match
            // width and height.
            texture->rgba.insert(texture->rgba.end(), {static_cast<std::uint8_t>(c.r * 255),
                                                       static_cast<std::uint8_t>(c.g * 255),
                                                       static_cast<std::uint8_t>(c.b * 255), 255});
        }
    }
    return texture;
}

// The size can go straight into sizeDelta because the anchors are left together as created; on a
// stretched widget it would be added to the parent's size.
engine::GameObject& widget(engine::App& app, const std::string& name, engine::Transform& parent,
                           engine::Vec2 position, engine::Vec2 size) {
    engine::GameObject& object = engine::createWidget(app, name, &parent);
    auto* rect = object.getComponent<engine::RectTransform>();
    rect->sizeDelta = size;
    rect->setAnchoredPosition(position);
    return object;
}

// Fills the parent with a text, so the text area follows the parent's size. The reference returned
// lets the caller set colour, font or fitting afterwards.
engine::Text& label(engine::App& app, engine::Transform& parent, const std::string& text,
                    int size) {
    engine::GameObject& object = engine::createWidget(app, "Label", &parent);
    object.getComponent<engine::RectTransform>()->stretch();
    auto& shown = object.addComponent<engine::Text>();
    shown.text = text;
    shown.fontSize = size;
    // The label lies on top of its parent; without this it could catch the clicks meant for a
    // button below.
    shown.raycastTarget = false;
    return shown;
}

void buildMenu(engine::App& app, const std::string& language) {
    // Any language other than "hi" gets the English table.
    const std::string table =
        std::string(ARCADE_ASSETS) + (language == "hi" ? "/lang/hindi.json" : "/lang/english.json");
    const auto texts = engine::json::parse(readFile(table));
    auto text = [&](const char* key) { return texts.value[key].text(); };

    engine::GameObject& canvas = engine::createCanvas(app, "Canvas");
    // Created first among the canvas's children, so it is drawn behind everything added later.
    engine::GameObject& background = engine::createWidget(app, "Background", &canvas.transform());
    background.getComponent<engine::RectTransform>()->stretch();
    background.addComponent<engine::RawImage>().texture =
        gradient(engine::Color::fromBytes(18, 52, 86), engine::Color::fromBytes(8, 20, 36));

    engine::GameObject& title = widget(app, "Title", canvas.transform(), {0, 640}, {900, 220});
    engine::Text& name = label(app, title.transform(), "Zandor", 150);
    name.font = "Bold";
    name.color = engine::Color::fromBytes(255, 214, 90);
    // Goes on the label's own object, next to the Text it outlines, not on the title widget around
    // it.
    auto& outline = name.gameObject().addComponent<engine::Outline>();
    outline.effectColor = engine::Color::fromBytes(120, 50, 0);
    outline.effectDistance = {4, -4};

    engine::GameObject& coins = widget(app, "Coins", canvas.transform(), {0, 420}, {420, 110});
    auto& coinBack = coins.addComponent<engine::Image>();
    // Made at exactly the widget's size. A radius of 55 is half the height of 110, so the ends
    // become half circles.
    coinBack.sprite.texture = roundedPanel(420, 110, 55);
    coinBack.color = engine::Color::fromBytes(0, 0, 0, 110);
    engine::GameObject& avatar = widget(app, "Avatar", coins.transform(), {-155, 0}, {90, 90});
    auto picture = engine::picture::load(std::string(ARCADE_ASSETS) + "/avatars/avatar_03.png");
    avatar.addComponent<engine::RawImage>().texture =
        std::make_shared<const engine::Texture>(std::move(picture.texture));
    engine::GameObject& balance = widget(app, "Balance", coins.transform(), {40, 0}, {300, 110});
    label(app, balance.transform(), "1,250", 56).color = engine::Color::fromBytes(255, 214, 90);

    const char* keys[] = {"playWithFriendsMsg", "playWithTarvioFriendsMsg", "challengeModeMsg"};
    const engine::Color colors[] = {engine::Color::fromBytes(232, 93, 4),
                                    engine::Color::fromBytes(20, 132, 214),
                                    engine::Color::fromBytes(46, 160, 67)};
    // One texture serves all three buttons, since each Image tints it with its own colour.
    const auto panel = roundedPanel(800, 180, 60);
    for (int mode = 0; mode < 3; ++mode) {
        // The centres lie at y = 60, -180 and -420; with a height of 180 that leaves gaps of 60.
        engine::GameObject& button =
            widget(app, "ModeButton" + std::to_string(mode), canvas.transform(),
                   {0, 60.f - mode * 240.f}, {800, 180});
        auto& image = button.addComponent<engine::Image>();
        image.sprite.texture = panel;
        image.color = colors[mode];
        button.addComponent<engine::Button>().sendOnClick(
            [](const std::string& value) {
                // std::endl flushes, so a test reading the output through a pipe gets the line at
                // once and not when the program ends.
                std::cout << "menu: OnDashboardBtnClick(" << value << ")" << std::endl;
            },
            std::to_string(mode));
        engine::Text& caption = label(app, button.transform(), text(keys[mode]), 60);
        // Translations differ in length: a long caption may shrink to fit the button, while a
        // short one grows no larger than 60.
        caption.resizeTextForBestFit = true;
        caption.resizeTextMaxSize = 60;
    }
    engine::GameObject& footer = widget(app, "Footer", canvas.transform(), {0, -820}, {1000, 120});
    label(app, footer.transform(), text("ExitMsg2"), 40).color =
        engine::Color::fromBytes(170, 190, 210);
}

class DemoLauncher : public engine::Component {
protected:
    void awake() override {
        // The handler keeps this pointer, so the launcher has to outlive the scene change it
        // triggers; main() marks its object to survive loading.
        registerMessage("launchDemo", [this](const std::string& language) {
            app().log().info("demo: launchDemo(" + language + ")");
            // Stored before the scene is loaded, because the scene's builder reads it. An empty
            // message means English.
            language_ = language.empty() ? "en" : language;
            app().loadScene("demoMenu");
        });
    }

public:
    // Static because the builder of the menu scene is a plain function without access to the
    // launcher object.
    static inline std::string language_ = "en";
};

}  // namespace

int main(int argc, char** argv) {
    auto options = frontend::parseDesktopOptions(argc, argv);
    // Bad options end the program before a window is opened, with the reason and the usage on
    // standard error, which leaves standard output to the menu's lines.
    if (!options) {
        std::cerr << options.error() << '\n' << frontend::desktopUsage();
        return 2;
    }
    frontend::DesktopSetup setup;
    setup.title = "frontend demo";
    setup.config.name = "demo";
    // A folder under the system's temporary directory keeps the demo's saved data apart from that
    // of other programs.
    setup.config.persistentDataFolder = std::filesystem::temp_directory_path() / "frontend-demo";
    setup.prepare = [](engine::App& app, const frontend::DesktopOptions&) {
        // The first scene holds nothing but the launcher, so no menu appears until a "launchDemo"
        // message comes in.
        app.registerScene("demoStart", [](engine::App& a) {
            engine::GameObject& manager = a.createObject("LAUNCHMANAGER");
            manager.addComponent<DemoLauncher>();
            manager.dontDestroyOnLoad();
        });
        app.registerScene("demoMenu",
                          [](engine::App& a) { buildMenu(a, DemoLauncher::language_); });
    };
    // Has to be one of the names registered in prepare.
    setup.firstScene = "demoStart";
    return frontend::runDesktop(options.value(), setup);
}
