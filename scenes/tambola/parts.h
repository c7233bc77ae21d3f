// The parts the Tambola scene is built from, shared by its files: the stage's measures and
// colours, the widgets every screen uses (header, buttons, labels, lists), the templates and
// one builder per screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui.h"
#include "scenes/tambola/art.h"
#include "shell/kit/kit.h"
#include "shell/launch/launch.h"
#include "tambola/screens/screens.h"

namespace scenes::tambola_parts {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Text;
using engine::Transform;
using engine::Vec2;
using shell::kit::Surface;
using shell::kit::TextStyle;
using shell::kit::Tone;
namespace kit = shell::kit;
namespace art = tambola_art;
using Handler = std::function<void(const std::string&)>;

constexpr float kStageWidth = 700;
constexpr float kHeaderHeight = 120;
constexpr Vec2 kCellSize{660, 250};
constexpr Vec2 kTicketSize{660, 222};
constexpr int kCategoryLabels = 6;

// The colours a level designer would set: name strips down the list, and the badges of a
// completed, live and upcoming game.
inline const std::vector<Color> kNameColours = {
    Color::fromBytes(214, 64, 92),  Color::fromBytes(60, 130, 220), Color::fromBytes(44, 160, 110),
    Color::fromBytes(230, 140, 40), Color::fromBytes(140, 80, 200), Color::fromBytes(30, 160, 180),
    Color::fromBytes(200, 90, 60)};
inline const std::vector<Color> kBadgeColours = {Color::fromBytes(110, 116, 140),
                                          Color::fromBytes(230, 50, 60),
                                          Color::fromBytes(40, 150, 90)};

// --- widgets
float stageHeight(const App& app);
// What the player reads, in the module's language.
std::string localized(std::string_view english, std::string_view text);
const shell::LocalizationData* texts();
void localize(Text& text);
engine::RectTransform& rectOf(GameObject& object);
GameObject& stretched(App& app, std::string name, Transform& parent);
kit::ButtonParts button(App& app, Transform& parent, const std::string& value, Vec2 at, Vec2 size,
                        Tone tone, std::string caption, const Handler& handler);
GameObject& iconButton(App& app, Transform& parent, const std::string& value, Vec2 at, float size,
                       const engine::Sprite& icon, const Handler& handler);
GameObject& tinted(App& app, std::string name, Transform& parent, Vec2 at, Vec2 size, Color colour);
Text& textLabel(App& app, std::string name, Transform& parent, Vec2 at, Vec2 size, TextStyle style,
                std::string text = {}, engine::TextAnchor align = engine::TextAnchor::MiddleCenter);
// A number printed on a light face (ticket, board, ball).
Text* numberLabel(App& app, std::string name, Transform& parent, Vec2 size);
// The top bar: back, the title and, where the screen has it, the sound switch.
Text& header(App& app, GameObject& panel, const std::string& title, const Handler& handler,
             tambola::SoundIcons* sound);

// A screen: the listening component on a holder that stays active, the panel it shows.
template <class Screen>
Screen& screenHolder(App& app, Transform& stage, const std::string& name) {
    GameObject& holder = stretched(app, name, stage);
    GameObject& panel = stretched(app, "panel", holder.transform());
    kit::screenGradient(panel);
    panel.setActive(false);
    Screen& screen = holder.addComponent<Screen>();
    screen.panel = panel;
    return screen;
}

struct ListParts {
    tambola::ScrollList* scroll;
    Transform* content;
};
// A dragged list between `top` and `bottom` (stage units from the centre).
ListParts scrollList(App& app, Transform& parent, float top, float bottom, float spacing);

// --- the templates (cells, rows, balls, popups) and the screens
void registerTemplates(App& app);
void buildLogin(App& app, Transform& stage);
void buildMenu(App& app, Transform& stage);
void buildTicketScreen(App& app, Transform& stage);
void buildPlay(App& app, Transform& stage);
void buildLeaderboard(App& app, Transform& stage);
void buildCompleted(App& app, Transform& stage);
void buildWinners(App& app, Transform& stage);
void buildPreloader(App& app);
void buildAlert(App& app);
void buildWebView(App& app);

}  // namespace scenes::tambola_parts
