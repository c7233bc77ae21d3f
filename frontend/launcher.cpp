/*
 * Draws the launch screen and turns presses on its buttons into host calls, engine messages or
 * language changes. layout rebuilds the button list from the screen size, language and host on
 * each draw and each pointer call while visible, so what is painted and what is hit come from the
 * same boxes. takesPointer remembers the pressed button by index and on release hands its action
 * string to act, which reads the prefix and may call launch. Launching hides the screen, and it
 * stays hidden until setVisible.
 */
#include "frontend/launcher.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "frontend/text.h"
#include "shell/devhost/dev_host.h"

namespace frontend {

namespace {

constexpr Rgba backgroundTop{22, 34, 64, 255};
constexpr Rgba backgroundBottom{10, 14, 28, 255};
constexpr Rgba card{255, 255, 255, 22};
constexpr Rgba buttonColor{46, 112, 214, 255};
constexpr Rgba selectedColor{240, 176, 40, 255};
constexpr Rgba plainColor{255, 255, 255, 34};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba muted{170, 182, 206, 255};
constexpr Rgba gold{255, 204, 64, 255};
constexpr std::size_t shownCalls = 5;  // as many as fit above the footer

// Puts a comma wherever a multiple of three digits is left: in 1234567 that is before indexes 1
// and 4, giving 1,234,567. The sign is added apart, so it does not count as a digit.
std::string withThousands(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Gives one log line such as name(5, text). Text over 40 bytes is cut to 37 plus three dots, so it
// stays at 40.
std::string describe(const shell::DevHost::Call& call) {
    std::string text = call.method + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) text += ", ";
        if (const auto* number = std::get_if<std::int32_t>(&call.args[i])) {
            text += std::to_string(*number);
        } else {
            const std::string& value = std::get<std::string>(call.args[i]);
            text += value.size() > 40 ? value.substr(0, 37) + "..." : value;
        }
    }
    return text + ")";
}

TextStyle styled(float size, Rgba color, HAlign align = HAlign::Left, bool bold = false) {
    TextStyle style;
    style.fontSize = size;
    style.color = color;
    style.hAlign = align;
    style.vAlign = VAlign::Middle;
    style.bold = bold;
    style.richText = false;
    return style;
}

bool inside(const CanvasRect& rect, glm::vec2 point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

// The shipped default Tambola launch record in the chosen language, as a host would send it;
// empty (the module's own default) when it cannot be read.
std::string tambolaRecord(engine::App& app, const std::string& language) {
    const std::optional<std::string> text =
        engine::resources(app).loadText("defaults/tambola_launch");
    // With exceptions off, malformed text gives a discarded value, which the object check turns
    // away along with arrays and numbers.
    nlohmann::json record = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (!record.is_object()) return {};
    record["lang"] = language;
    return record.dump();
}

}  // namespace

// Built on the first call and kept for the whole run, so the reference stays valid. The order here
// is the order of the buttons, two to a row.
const std::vector<LaunchEntry>& launchEntries() {
    static const std::vector<LaunchEntry> entries = {
        {"Zandor", "launchCricket"},
        {"Pogwick", "launchPogwick"},
        {"Ovrin", "launchSuperover"},
        {"Mindvale", "launchQuiz"},
        {"Tambola", "launchTambola"},
        {"Rallyon: Vexa", "launchRallyon_Vexa"},
        {"Rallyon: Mupo", "launchRallyon_Mupo"},
        {"Rallyon: Tindle", "launchRallyon_Tindle"},
        {"Rallyon", "rallyon"},
    };
    return entries;
}

Launcher::Launcher(engine::App& app, shell::DevHost* host, Display& display, TextRenderer& text)
    : app_(app), host_(host), display_(display), text_(text) {}

void Launcher::launch(const std::string& message, const std::string& language) {
    language_ = language;
    // The Tambola launch carries its launch record, whose language is the chosen one.
    const bool tambola = message == "launchTambola";
    // With a host the message goes through it; otherwise it goes straight to the app, inside a
    // Scope held just for the call.
    auto send = [&](const std::string& method, const std::string& argument) {
        if (host_) {
            host_->launch(method, argument);
        } else {
            engine::App::Scope scope(app_);
            app_.sendMessage("LAUNCHMANAGER", method, argument);
        }
    };
    const bool scene = !message.starts_with("launch");
    if (scene) {
        // A scene load carries no language argument, so the language is sent ahead of it.
        send("onLanguageChange", language);
        engine::App::Scope scope(app_);
        app_.loadScene(message);
    } else if (tambola) {
        send(message, tambolaRecord(app_, language));
    } else {
        send(message, language);
    }
    visible_ = false;
    launched_ = true;
}

// Positions are in u, a 27th of the width: 40 at 1080. The order matters, since pressed_ is an
// index: the advert comes first when there is a host, then the two languages, then the games. The
// host is fixed at construction, so an index means the same button at press and at release.
void Launcher::layout() {
    const float width = static_cast<float>(app_.screenWidth());
    const float u = width / 27;
    buttons_.clear();
    if (host_) {
        buttons_.push_back({{width - 11.5f * u, 8.2f * u, 9 * u, 2.6f * u},
                            "Watch advert +" + std::to_string(host_->rewardCoins()),
                            "advert"});
    }
    // Margins of 1.5u at each side and a 1u gap leave two columns of 11.5u: at 1080 wide, 460
    // each, starting at 60 and 560.
    const float half = (width - 3 * u - u) / 2;
    buttons_.push_back(
        {{1.5f * u, 14.2f * u, half, 2.8f * u}, "English", "language:en", language_ == "en"});
    buttons_.push_back(
        {{2.5f * u + half, 14.2f * u, half, 2.8f * u}, "हिन्दी", "language:hi", language_ == "hi"});
    const auto& entries = launchEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const float x = i % 2 == 0 ? 1.5f * u : 2.5f * u + half;
        // Five rows end above the host-call log.
        const float y = 20 * u + static_cast<float>(i / 2) * 3.8f * u;
        // The ninth game has i = 8, row 4, so y is 35.2u and the box ends at 38.4u, just above the
        // log's heading at 39u.
        buttons_.push_back(
            {{x, y, half, 3.2f * u}, entries[i].title, "launch:" + entries[i].message});
    }
}

void Launcher::draw() {
    if (!visible_) return;
    layout();
    const float width = static_cast<float>(app_.screenWidth());
    const float height = static_cast<float>(app_.screenHeight());
    const float u = width / 27;
    // Two triangles meeting on the diagonal from top left to bottom right cover the screen.
    const Vertex corners[6] = {{{0, 0}, backgroundTop},
                               {{width, 0}, backgroundTop},
                               {{width, height}, backgroundBottom},
                               {{0, 0}, backgroundTop},
                               {{width, height}, backgroundBottom},
                               {{0, height}, backgroundBottom}};
    display_.fillTriangles(corners);
    auto write = [&](const std::string& text, CanvasRect box, const TextStyle& style) {
        drawText(display_, text_, text, style, box);
    };
    write("Tarvio", {1.5f * u, 1.5f * u, width - 3 * u, 3 * u},
          styled(2.2f * u, white, HAlign::Left, true));
    write("Dev host: the desktop stand-in for the phone app",
          {1.5f * u, 4.2f * u, width - 3 * u, 1.6f * u}, styled(0.8f * u, muted));

    display_.fillRoundedRect({1.5f * u, 7 * u, width - 3 * u, 5 * u}, 0.8f * u, card);
    if (host_) {
        write("Wallet", {2.5f * u, 7.6f * u, 12 * u, 1.4f * u}, styled(0.8f * u, muted));
        write(withThousands(host_->wallet()) + " coins", {2.5f * u, 9 * u, 14 * u, 2.4f * u},
              styled(1.6f * u, gold, HAlign::Left, true));
    } else {
        write("No host: the module runs as a separate game",
              {2.5f * u, 7 * u, width - 5 * u, 5 * u}, styled(0.9f * u, muted));
    }
    write("Language", {1.5f * u, 12.6f * u, 12 * u, 1.4f * u}, styled(0.8f * u, muted));
    write("Games", {1.5f * u, 18.3f * u, 12 * u, 1.4f * u}, styled(0.8f * u, muted));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const Button& button = buttons_[i];
        const bool launchButton = button.action.starts_with("launch:");
        Rgba fill = button.selected ? selectedColor : launchButton ? buttonColor : plainColor;
        if (button.action == "advert") fill = buttonColor;
        // A held button darkens to 80 percent: 46, 112, 214 becomes 36, 89, 171, with alpha kept.
        if (static_cast<int>(i) == pressed_)
            fill = {static_cast<std::uint8_t>(fill.r * 0.8f),
                    static_cast<std::uint8_t>(fill.g * 0.8f),
                    static_cast<std::uint8_t>(fill.b * 0.8f), fill.a};
        display_.fillRoundedRect(button.area, 0.6f * u, fill);
        write(button.label, button.area,
              styled(launchButton ? 1.05f * u : 0.95f * u, white, HAlign::Center, launchButton));
    }

    const float logTop = 39 * u;
    write("Host calls", {1.5f * u, logTop, 12 * u, 1.4f * u}, styled(0.8f * u, muted));
    display_.fillRoundedRect({1.5f * u, logTop + 1.6f * u, width - 3 * u, 4.8f * u}, 0.6f * u,
                             card);
    if (host_) {
        const auto& calls = host_->calls();
        // Starts at the newest five: with 12 calls, at index 7. With five or fewer it starts at 0,
        // which also keeps the unsigned subtraction from wrapping.
        const std::size_t first = calls.size() > shownCalls ? calls.size() - shownCalls : 0;
        for (std::size_t i = first; i < calls.size(); ++i) {
            write(describe(calls[i]),
                  {2.3f * u, logTop + 1.9f * u + static_cast<float>(i - first) * 0.85f * u,
                   width - 4.6f * u, 0.85f * u},
                  styled(0.62f * u, white));
        }
        if (calls.empty()) {
            write("None yet", {2.3f * u, logTop + 1.9f * u, width - 4.6f * u, 0.85f * u},
                  styled(0.62f * u, muted));
        }
    }
    write("F1 shows this screen during a game. Escape is the phone's back button.",
          {1.5f * u, height - 2.2f * u, width - 3 * u, 1.4f * u},
          styled(0.62f * u, muted, HAlign::Center));
}

bool Launcher::takesPointer(glm::vec2 canvasPoint, bool pressed) {
    if (!visible_) return false;
    // Built here too, since a press can arrive before the first draw or after the language or size
    // has changed.
    layout();
    if (pressed) {
        pressed_ = -1;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (inside(buttons_[i].area, canvasPoint)) pressed_ = static_cast<int>(i);
        }
        return true;
    }
    // Cleared before acting, so one press acts once at most and the button stops being drawn dark.
    // Sliding off before release cancels it.
    const int was = std::exchange(pressed_, -1);
    if (was >= 0 && inside(buttons_[was].area, canvasPoint)) act(buttons_[was].action);
    return true;
}

void Launcher::act(const std::string& action) {
    if (action.starts_with("language:")) {
        // 9 is the length of the language prefix; 7 below is that of the launch prefix. A new
        // language is only stored here and reaches the game with the next launch.
        language_ = action.substr(9);
    } else if (action.starts_with("launch:")) {
        launch(action.substr(7), language_);
    } else if (action == "advert" && host_) {
        host_->watchAdvert();
        engine::platform(app_).toast().show(
            "Rewarded advert watched: +" + std::to_string(host_->rewardCoins()) + " coins", 0);
    }
}

}  // namespace frontend
