/*
 * Builds the small widgets that the Tambola screens are put together from, on top of the shared
 * kit. Positions are in stage units from the parent's centre, on a stage 700 wide whose height
 * follows the screen's shape. Buttons send a string to one handler per screen, which tells them
 * apart by it. Captions go through the launcher's language table when a launcher exists and stay
 * as written otherwise.
 */
#include "scenes/tambola/parts.h"

namespace scenes::tambola_parts {

float stageHeight(const App& app) {
    // Keeps the screen's proportions at a width of 700: a 1080 by 1920 screen gives 1920 * 700 /
    // 1080, about 1244. The screen width must not be zero.
    return static_cast<float>(app.screenHeight()) * kStageWidth / static_cast<float>(app.screenWidth());
}

// What the player reads, in the module's language.
std::string localized(std::string_view english, std::string_view text) {
    return text.empty() ? std::string(english) : std::string(text);
}
const shell::LocalizationData* texts() {
    // Null without a launcher, so callers test the pointer before reading a text. It points into
    // the launcher's own data and must not outlive it.
    const shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? &launcher->_localData : nullptr;
}
void localize(Text& text) {
    // The caption already on the label is what gets looked up, so it has to be set before this
    // call.
    shell::game_utility* launcher = shell::game_utility::Inst;
    if (launcher) launcher->localizeText(text, text.text, false);
}

engine::RectTransform& rectOf(GameObject& object) {
    return *object.getComponent<engine::RectTransform>();
}

GameObject& stretched(App& app, std::string name, Transform& parent) {
    GameObject& object = engine::createWidget(app, std::move(name), &parent);
    rectOf(object).stretch();
    return object;
}

kit::ButtonParts button(App& app, Transform& parent, const std::string& value, Vec2 at, Vec2 size,
                        Tone tone, std::string caption, const Handler& handler) {
    // The value doubles as the object's name and as the string the handler receives; renaming a
    // button therefore changes what its screen is told.
    kit::ButtonParts made = kit::button(app, value, parent, at, size, tone, std::move(caption));
    made.button->sendOnClick(handler, value);
    localize(*made.caption);
    return made;
}

GameObject& iconButton(App& app, Transform& parent, const std::string& value, Vec2 at, float size,
                       const engine::Sprite& icon, const Handler& handler) {
    GameObject& object = kit::widget(app, value, parent, at, {size, size});
    object.addComponent<engine::Image>().color = Color::clear();  // the whole square takes presses
    kit::image(app, "icon", object.transform(), {0, 0}, {size * 0.8f, size * 0.8f}, icon);
    object.addComponent<engine::Button>().sendOnClick(handler, value);
    return object;
}

GameObject& tinted(App& app, std::string name, Transform& parent, Vec2 at, Vec2 size, Color colour) {
    GameObject& object = kit::widget(app, std::move(name), parent, at, size);
    auto& image = object.addComponent<engine::Image>();
    image.sprite = art::rounded();
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom = 16;
    image.color = colour;
    // Lets presses through to whatever lies behind. A tinted box that is to be a button has to
    // switch this on again, as the category tabs do.
    image.raycastTarget = false;
    return object;
}

Text& textLabel(App& app, std::string name, Transform& parent, Vec2 at, Vec2 size, TextStyle style,
                std::string text, engine::TextAnchor align) {
    Text& made = kit::label(app, std::move(name), parent, at, size, style, std::move(text));
    made.alignment = align;
    return made;
}

// A number printed on a light face (ticket, board, ball): dark, without the dark edge of the
// value style, which thickened small digits into blots.
Text* numberLabel(App& app, std::string name, Transform& parent, Vec2 size) {
    Text& made = textLabel(app, std::move(name), parent, {0, 0}, size, TextStyle::Value);
    made.color = kit::palette::kFieldInk;
    // Relies on the Value style having put an Outline on the label; with another style this line
    // would have nothing to disable.
    made.gameObject().getComponent<engine::Outline>()->setEnabled(false);
    return &made;
}

// The top bar: back, the title and, where the screen has it, the sound switch.
Text& header(App& app, GameObject& panel, const std::string& title, const Handler& handler,
             tambola::SoundIcons* sound) {
    const float h = stageHeight(app);
    GameObject& bar = kit::panel(app, "header", panel.transform(), {0, h / 2 - kHeaderHeight / 2},
                                 {kStageWidth, kHeaderHeight}, Surface::Card);
    button(app, bar.transform(), "back", {-290, 0}, {96, 80}, Tone::Neutral, "<", handler);
    Text& text = textLabel(app, "title", bar.transform(), {0, 0}, {460, 80}, TextStyle::Title, title);
    if (sound) {
        // Both icons end up in the same place at the same size, as 80 * 0.8 = 64. The lookup below
        // depends on the child name "icon" given in iconButton().
        GameObject& toggle = iconButton(app, bar.transform(), "sound", {290, 0}, 80, art::soundOn(), handler);
        (*sound)[0] = toggle.transform().find("icon")->gameObject();
        (*sound)[1] = kit::image(app, "iconOff", toggle.transform(), {0, 0}, {64, 64}, art::soundOff());
    }
    return text;
}


// A dragged list between `top` and `bottom` (stage units from the centre).
ListParts scrollList(App& app, Transform& parent, float top, float bottom, float spacing) {
    // `top` must lie above `bottom`. With 502 and -512 the viewport is 1014 high and centred at
    // -5.
    GameObject& viewport = kit::widget(app, "list", parent, {0, (top + bottom) / 2},
                                       {kStageWidth, top - bottom});
    viewport.addComponent<engine::Image>().color = Color::clear();
    GameObject& content = kit::widget(app, "content", viewport.transform(), {0, 0}, {kStageWidth, 10});
    auto& rect = rectOf(content);
    // Anchored and pivoted at the top edge, so the content grows downwards from the top of the
    // viewport as rows are added.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1};
    auto& layout = content.addComponent<engine::VerticalLayoutGroup>();
    layout.spacing = spacing;
    layout.paddingTop = spacing;
    auto& scroll = viewport.addComponent<tambola::ScrollList>();
    scroll.content = rect;
    return {&scroll, &content.transform()};
}

}  // namespace scenes::tambola_parts
