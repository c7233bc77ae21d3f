// "tambolaMenu": the login screen shown, every other Tambola screen hidden, the preloader and
// the alert above them. Screens are laid out on a stage 700 units wide, scaled to the screen.
#include "scenes/tambola/tambola_scene.h"

#include <filesystem>
#include <functional>

#include "engine/media/media.h"
#include "engine/sound/sound.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "scenes/tambola/art.h"
#include "shell/kit/kit.h"
#include "shell/launch/launch.h"
#include "shell/webpage/webpage.h"
#include "tambola/screens/screens.h"

namespace scenes {
namespace {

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
const std::vector<Color> kNameColours = {
    Color::fromBytes(214, 64, 92),  Color::fromBytes(60, 130, 220), Color::fromBytes(44, 160, 110),
    Color::fromBytes(230, 140, 40), Color::fromBytes(140, 80, 200), Color::fromBytes(30, 160, 180),
    Color::fromBytes(200, 90, 60)};
const std::vector<Color> kBadgeColours = {Color::fromBytes(110, 116, 140),
                                          Color::fromBytes(230, 50, 60),
                                          Color::fromBytes(40, 150, 90)};

float stageHeight(const App& app) {
    return static_cast<float>(app.screenHeight()) * kStageWidth / static_cast<float>(app.screenWidth());
}

// What the player reads, in the module's language.
std::string localized(std::string_view english, std::string_view text) {
    return text.empty() ? std::string(english) : std::string(text);
}
const shell::LocalizationData* texts() {
    const shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? &launcher->_localData : nullptr;
}
void localize(Text& text) {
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
    image.raycastTarget = false;
    return object;
}

Text& textLabel(App& app, std::string name, Transform& parent, Vec2 at, Vec2 size, TextStyle style,
            std::string text = {}, engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
    Text& made = kit::label(app, std::move(name), parent, at, size, style, std::move(text));
    made.alignment = align;
    return made;
}

// A number printed on a light face (ticket, board, ball): dark, without the dark edge of the
// value style, which thickened small digits into blots.
Text* numberLabel(App& app, std::string name, Transform& parent, Vec2 size) {
    Text& made = textLabel(app, std::move(name), parent, {0, 0}, size, TextStyle::Value);
    made.color = kit::palette::kFieldInk;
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
        GameObject& toggle = iconButton(app, bar.transform(), "sound", {290, 0}, 80, art::soundOn(), handler);
        (*sound)[0] = toggle.transform().find("icon")->gameObject();
        (*sound)[1] = kit::image(app, "iconOff", toggle.transform(), {0, 0}, {64, 64}, art::soundOff());
    }
    return text;
}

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
ListParts scrollList(App& app, Transform& parent, float top, float bottom, float spacing) {
    GameObject& viewport = kit::widget(app, "list", parent, {0, (top + bottom) / 2},
                                       {kStageWidth, top - bottom});
    viewport.addComponent<engine::Image>().color = Color::clear();
    GameObject& content = kit::widget(app, "content", viewport.transform(), {0, 0}, {kStageWidth, 10});
    auto& rect = rectOf(content);
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1};
    auto& layout = content.addComponent<engine::VerticalLayoutGroup>();
    layout.spacing = spacing;
    layout.paddingTop = spacing;
    auto& scroll = viewport.addComponent<tambola::ScrollList>();
    scroll.content = rect;
    return {&scroll, &content.transform()};
}

// --- templates

// A template's root: a widget of its own size, made without a parent (instantiate places it).
GameObject& templateRoot(App& app, std::string name, Vec2 size) {
    GameObject& root = engine::createWidget(app, std::move(name), nullptr);
    rectOf(root).setSize(size);
    return root;
}

GameObject& buildGameCell(App& app) {
    GameObject& root = templateRoot(app, "gameCell", kCellSize);
    auto& cell = root.addComponent<tambola::tambola_game_cell>();
    const Handler onClick = [&cell](const std::string& str) { cell.onClick(str); };
    GameObject& card = kit::panel(app, "card", root.transform(), {0, 0}, kCellSize, Surface::Card);
    card.addComponent<engine::Button>().sendOnClick(onClick, "game");
    Transform& at = card.transform();

    GameObject& thumb = kit::widget(app, "thumbnail", at, {-235, 12}, {160, 160});
    auto& picture = thumb.addComponent<engine::RawImage>();
    picture.texture = art::pictureWell().texture;
    picture.raycastTarget = false;
    auto& loader = thumb.addComponent<shell::IMGLoader>();
    loader.icon = picture;
    cell.thumbnailBanner = loader;

    GameObject& badge = tinted(app, "statusBg", at, {-235, 100}, {150, 42}, kBadgeColours[2]);
    cell.statusBgImg = badge;
    cell.statustxt = &textLabel(app, "status", badge.transform(), {0, 0}, {140, 36}, TextStyle::Caption);

    GameObject& strip = tinted(app, "nameBg", at, {85, 88}, {460, 58}, kNameColours[0]);
    cell.nameBgImg = strip;
    cell.nametxt = &textLabel(app, "name", strip.transform(), {0, 0}, {430, 50}, TextStyle::Heading);

    cell.amounttxt = &textLabel(app, "prize", at, {-10, 30}, {270, 48}, TextStyle::Value, {},
                            engine::TextAnchor::MiddleLeft);
    cell.amounttxt->color = kit::palette::kGold;
    cell.hosttxt = &textLabel(app, "host", at, {-10, -18}, {270, 40}, TextStyle::Caption, {},
                          engine::TextAnchor::MiddleLeft);
    cell.joinTxt = &textLabel(app, "joined", at, {-10, -60}, {270, 40}, TextStyle::Caption, {},
                          engine::TextAnchor::MiddleLeft);

    GameObject& time = kit::panel(app, "timeHolder", at, {235, 10}, {170, 90}, Surface::Inset);
    cell.timeHolder = time;
    cell.timeTxt = &textLabel(app, "time", time.transform(), {0, 0}, {160, 80}, TextStyle::Body);

    GameObject& join = tinted(app, "joinHolder", at, {235, -80}, {170, 60}, Color::fromBytes(40, 150, 90));
    cell.joinHolder = join;
    cell.joinWinnerTxt = &textLabel(app, "action", join.transform(), {0, 0}, {160, 50}, TextStyle::Button);

    cell.notifyBtn = iconButton(app, at, "notify", {-285, -95}, 52, art::bell(), onClick);
    cell.shareBtn = iconButton(app, at, "share", {-215, -95}, 52, art::share(), onClick);
    GameObject& verified = kit::widget(app, "drawVerified", at, {-235, -95}, {170, 44});
    kit::image(app, "tick", verified.transform(), {-62, 0}, {38, 38}, art::tick());
    textLabel(app, "text", verified.transform(), {18, 0}, {124, 40}, TextStyle::Caption, "draw verified");
    verified.setActive(false);
    cell.verifiedMark = verified;

    cell.nameBgClrs = kNameColours;
    cell.statusBgClrs = kBadgeColours;
    return root;
}

GameObject& buildTicket(App& app) {
    GameObject& root = templateRoot(app, "ticketCell", kTicketSize);
    auto& paper = root.addComponent<engine::Image>();
    paper.sprite = art::ticketPaper();
    paper.borderLeft = paper.borderRight = paper.borderTop = paper.borderBottom = 16;
    paper.raycastTarget = false;
    constexpr float kStep = 70;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 9; ++col) {
            GameObject& cellObject = kit::widget(app, std::to_string(row) + std::to_string(col),
                                                 root.transform(),
                                                 {(col - 4) * kStep, (1 - row) * kStep}, {64, 64});
            auto& face = cellObject.addComponent<engine::Image>();
            face.sprite = art::numberDisc();
            face.raycastTarget = false;
            auto& cell = cellObject.addComponent<tambola::ticket_number_cell>();
            cell.face = face;
            auto& outline = cellObject.addComponent<engine::Outline>();
            outline.effectColor = Color::fromBytes(220, 60, 60);
            outline.effectDistance = {3, -3};
            outline.setEnabled(false);
            cell._tapOutline = outline;
            cell._ticketNumberTxt = numberLabel(app, "number", cellObject.transform(), {50, 40});
            GameObject& burst = kit::widget(app, "burst", cellObject.transform(), {0, 0}, {10, 10});
            auto& particles = burst.addComponent<engine::ParticleSystem>();
            particles.coneAngle = 180;
            particles.startColor = kit::palette::kGold;
            particles.startLifetime = 0.6f;
            particles.randomSeed = static_cast<std::uint64_t>(row * 9 + col + 1);
            cell._ticketParticle = particles;
        }
    }
    root.addComponent<tambola::ticket_cell>();
    return root;
}

GameObject& buildBall(App& app) {
    GameObject& root = templateRoot(app, "ball", {60, 60});
    auto& face = root.addComponent<engine::Image>();
    face.raycastTarget = false;
    auto& ball = root.addComponent<tambola::tambola_ball>();
    ball.ballImg = face;
    ball.balSprites = art::ballFaces();
    ball.numberTxt = numberLabel(app, "number", root.transform(), {36, 30});
    ball._ballSfx = root.addComponent<engine::AudioSource>();
    return root;
}

GameObject& buildBoardNumber(App& app) {
    GameObject& root = templateRoot(app, "number", {56, 56});
    auto& face = root.addComponent<engine::Image>();
    face.sprite = art::numberDisc();
    face.raycastTarget = false;
    auto& entry = root.addComponent<tambola::tambola_number>();
    entry.face = face;
    auto& outline = root.addComponent<engine::Outline>();
    outline.effectColor = Color::fromBytes(220, 60, 60);
    outline.effectDistance = {2, -2};
    entry._outline = outline;
    entry._numberTxt = numberLabel(app, "text", root.transform(), {44, 38});
    return root;
}

GameObject& buildLeaderboardRow(App& app) {
    GameObject& root = templateRoot(app, "leaderboardCell", {660, 76});
    auto& row = root.addComponent<tambola::tambola_leaderboardCell>();
    const float xs[3] = {-270, -30, 240};
    const float widths[3] = {110, 350, 170};
    const TextStyle styles[3] = {TextStyle::Value, TextStyle::Body, TextStyle::Value};
    for (int i = 0; i < 3; ++i) {
        GameObject& part = tinted(app, "part" + std::to_string(i), root.transform(), {xs[i], 0},
                                  {widths[i], 68}, Color::white());
        row._Imgs[static_cast<std::size_t>(i)] = part.getComponent<engine::Image>();
        row._Texts[static_cast<std::size_t>(i)] =
            &textLabel(app, "text", part.transform(), {0, 0}, {widths[i] - 16, 60}, styles[i]);
    }
    row.lineBgClrs = {Color::fromBytes(40, 66, 130), Color::fromBytes(58, 96, 180)};
    return root;
}

GameObject& buildWinnerRow(App& app) {
    GameObject& root = templateRoot(app, "winnerCell", {660, 70});
    auto& row = root.addComponent<tambola::tambola_winnerCell>();
    GameObject& back = tinted(app, "bg", root.transform(), {0, 0}, {660, 64}, Color::white());
    row._Img = back.getComponent<engine::Image>();
    row._name = &textLabel(app, "name", back.transform(), {-90, 0}, {440, 56}, TextStyle::Body, {},
                       engine::TextAnchor::MiddleLeft);
    row._points = &textLabel(app, "points", back.transform(), {230, 0}, {170, 56}, TextStyle::Value);
    row._points->color = kit::palette::kGold;
    row.lineBgClrs = {Color::fromBytes(58, 96, 180), Color::fromBytes(40, 66, 130)};
    return root;
}

// A popup over a screen: a dimmed layer and a panel, grown in 0.3 s.
GameObject& popupPanel(App& app, GameObject& root, Vec2 size) {
    rectOf(root).stretch();
    kit::backdrop(app, root.transform());
    return kit::panel(app, "panel", root.transform(), {0, 0}, size, Surface::Modal);
}

GameObject& buildGameOver(App& app) {
    GameObject& root = templateRoot(app, "gameoverUI", {kStageWidth, 100});
    GameObject& box = popupPanel(app, root, {600, 520});
    auto& popup = root.addComponent<tambola::tambola_gameoverUI>();
    const Handler onClick = [&popup](const std::string& str) { popup.onBtnClick(str); };
    textLabel(app, "title", box.transform(), {0, 200}, {540, 70}, TextStyle::Title, "Game Over");
    popup.msgTxt = &textLabel(app, "msg", box.transform(), {0, 50}, {540, 200}, TextStyle::Body);
    button(app, box.transform(), "winners", {-140, -170}, {240, 84}, Tone::Go, "Winners", onClick);
    button(app, box.transform(), "home", {140, -170}, {240, 84}, Tone::Choice, "Home", onClick);
    button(app, box.transform(), "close", {250, 210}, {72, 72}, Tone::Danger, "\u00d7", onClick);
    return root;
}

GameObject& buildMissedGame(App& app) {
    GameObject& root = templateRoot(app, "missedgameUI", {kStageWidth, 100});
    GameObject& box = popupPanel(app, root, {600, 460});
    auto& popup = root.addComponent<tambola::tambola_missedgameUI>();
    textLabel(app, "title", box.transform(), {0, 170}, {540, 70}, TextStyle::Title, "Oops!");
    popup._oopsMsg = &textLabel(app, "msg", box.transform(), {0, 30}, {540, 180}, TextStyle::Body);
    button(app, box.transform(), "back", {0, -150}, {280, 84}, Tone::Go, "Back to games",
           [&popup](const std::string&) { popup.onBackClick(); });
    root.transform().setLocalScale(engine::Vec3(0));
    engine::tweens(app).scale(root, engine::Vec3(1), 0.3);
    return root;
}

void registerTemplates(App& app) {
    using namespace tambola::templates;
    app.registerTemplate(gameCell, buildGameCell);
    app.registerTemplate(ticketCell, buildTicket);
    app.registerTemplate(ball, buildBall);
    app.registerTemplate(boardNumber, buildBoardNumber);
    app.registerTemplate(leaderboardRow, buildLeaderboardRow);
    app.registerTemplate(winnerRow, buildWinnerRow);
    app.registerTemplate(gameOver, buildGameOver);
    app.registerTemplate(missedGame, buildMissedGame);
}

// --- screens

void buildLogin(App& app, Transform& stage) {
    auto& login = screenHolder<tambola::tambola_loginUI>(app, stage, "loginScreen");
    Transform& at = login.panel->transform();
    GameObject& bg = stretched(app, "background", at);
    auto& picture = bg.addComponent<engine::RawImage>();
    picture.raycastTarget = false;
    picture.color = Color::white();
    auto& loader = bg.addComponent<shell::IMGLoader>();
    loader.icon = picture;
    login.bgImg = loader;
    bg.setActive(false);  // until the launch record names a background
    const float h = stageHeight(app);
    // The text table has no tag line for Tambola: the Hindi one is written here.
    const shell::game_utility* launch = shell::game_utility::Inst;
    const bool english = !launch || launch->gameLanguage == "en";
    kit::TitleArt title{"TAMBOLA", english ? "Housie with live calls" : "लाइव कॉल वाली हाउज़ी",
                        kit::palette::kGold,
                        Color::fromBytes(200, 40, 60), art::emblem()};
    kit::titleArt(app, "titleArt", at, {0, h / 2 - 330}, {620, 420}, title);
    const Handler onClick = [&login](const std::string& str) { login.onUIBtnClick(str); };
    const shell::LocalizationData* t = texts();
    button(app, at, "play", {0, -140}, {360, 110}, Tone::Go, localized("Play", t ? t->playMsg : ""), onClick);
    button(app, at, "howplay", {0, -280}, {360, 96}, Tone::Choice,
           localized("How to play", t ? t->howToPlayMsg : ""), onClick);
    button(app, at, "exit", {0, -400}, {240, 80}, Tone::Neutral, localized("Exit", t ? t->exitMsg : ""),
           [&login](const std::string&) { login.onExitApp(); });
    login.panel->setActive(true);  // the scene opens on it
}

void buildMenu(App& app, Transform& stage) {
    auto& menu = screenHolder<tambola::tambola_menuUI>(app, stage, "menuScreen");
    const Handler onClick = [&menu](const std::string& str) { menu.onUIBtnClick(str); };
    const float h = stageHeight(app);
    ListParts list = scrollList(app, menu.panel->transform(), h / 2 - kHeaderHeight, -h / 2 + 110, 14);
    menu.scroll = list.scroll;
    menu.gameRect = list.content;
    GameObject& banner = kit::widget(app, "banner", *list.content, {0, 0}, {0, 0});
    auto& picture = banner.addComponent<engine::RawImage>();
    picture.texture = art::pictureWell().texture;
    auto& loader = banner.addComponent<shell::IMGLoader>();
    loader.icon = picture;
    banner.addComponent<engine::Button>().sendOnClick(onClick, "banner");
    banner.setActive(false);
    menu.banner = loader;
    header(app, *menu.panel, "Tambola", onClick, &menu.soundOnOff);
    GameObject& footer = kit::panel(app, "footer", menu.panel->transform(), {0, -h / 2 + 55},
                                    {kStageWidth, 110}, Surface::Card);
    button(app, footer.transform(), "allwinner", {0, 0}, {320, 80}, Tone::Gold, "All winners", onClick);
}

void buildTicketScreen(App& app, Transform& stage) {
    auto& screen = screenHolder<tambola::generate_ticketUI>(app, stage, "ticketScreen");
    const Handler onClick = [&screen](const std::string& str) { screen.onUIBtnClick(str); };
    const float h = stageHeight(app);
    Transform& at = screen.panel->transform();
    ListParts list = scrollList(app, at, h / 2 - 330, -h / 2 + 20, 18);
    screen.ScrollViewRect = list.content->parent()->gameObject().getComponent<engine::RectTransform>();
    // Stretched across the screen, so that only its top edge moves with the ticket button.
    auto& view = *screen.ScrollViewRect;
    view.anchorMin = {0, 0};
    view.anchorMax = {1, 1};
    view.sizeDelta = {0, -(330 + 20)};
    view.setAnchoredPosition({0, (20 - 330) / 2.0f});
    screen._top = {330, 220};
    screen.ticketRect = list.content;
    screen.titleTxt = &header(app, *screen.panel, "Tickets", onClick, &screen.soundOnOff);
    GameObject& time = kit::panel(app, "remainTime", at, {0, h / 2 - 180}, {620, 80}, Surface::Inset);
    screen.remainTimeRect = time.getComponent<engine::RectTransform>();
    screen.remainTimeRects = {Vec2(0, h / 2 - 180), Vec2(0, h / 2 - 170)};
    screen.timeTxt = &textLabel(app, "time", time.transform(), {0, 0}, {600, 70}, TextStyle::Heading);
    screen.getTicketBtn =
        button(app, at, "generate", {0, h / 2 - 275}, {340, 84}, Tone::Go, "Get a free ticket", onClick)
            .object;
}

// Over the live screen, above its board: the player's own win.
void buildOwnWin(App& app, GameObject& panel) {
    GameObject& holder = stretched(app, "ownWin", panel.transform());
    GameObject& root = stretched(app, "overlay", holder.transform());
    kit::backdrop(app, root.transform());
    GameObject& box =
        kit::panel(app, "popup", root.transform(), {0, 0}, {620, 500}, Surface::Modal);
    auto& win = holder.addComponent<tambola::tambola_ownWinUI>();
    win.root = root;
    win.popup = box;
    kit::image(app, "emblem", box.transform(), {0, 170}, {120, 120}, art::emblem());
    win.titleTxt = &textLabel(app, "title", box.transform(), {0, 70}, {560, 70}, TextStyle::Title);
    win.titleTxt->color = kit::palette::kGold;
    win.msgTxt = &textLabel(app, "msg", box.transform(), {0, -10}, {560, 80}, TextStyle::Heading);
    win.prizeTxt = &textLabel(app, "prize", box.transform(), {0, -80}, {560, 56}, TextStyle::Value);
    win.prizeTxt->color = kit::palette::kGold;
    win.okTxt = button(app, box.transform(), "okay", {0, -180}, {260, 84}, Tone::Go, "OK",
                       [&win](const std::string& str) { win.onBtnClick(str); })
                    .caption;
    box.transform().setLocalScale(engine::Vec3(0));
}

void buildPlay(App& app, Transform& stage) {
    auto& play = screenHolder<tambola::tambola_playUI>(app, stage, "playScreen");
    const Handler onClick = [&play](const std::string& str) { play.onUIBtnClick(str); };
    const float h = stageHeight(app);
    Transform& at = play.panel->transform();
    ListParts list = scrollList(app, at, h / 2 - 420, -h / 2 + 110, 18);
    play.ticketRect = list.content;

    GameObject& row = kit::panel(app, "ballRow", at, {0, h / 2 - 195}, {kStageWidth, 130}, Surface::Sheet);
    GameObject& balls = kit::widget(app, "balls", row.transform(), {0, 0}, {kStageWidth, 110});
    // Fixed places: 0 where a new ball rolls in (off the right edge), 1 the newest, 10 the oldest.
    kit::widget(app, "slot0", balls.transform(), {400, 0}, {10, 10});
    for (int i = 1; i <= 10; ++i) {
        kit::widget(app, "slot" + std::to_string(i), balls.transform(), {-297 + (i - 1) * 66.0f, 0},
                    {10, 10});
    }
    play.ballParent = balls.transform();

    GameObject& categories = kit::panel(app, "categories", at, {0, h / 2 - 340}, {680, 140}, Surface::Card);
    for (int i = 0; i < kCategoryLabels; ++i) {
        // Each category's title above its count, three to a row.
        const Vec2 cellAt{-222.0f + (i % 3) * 222.0f, i < 3 ? 34.0f : -34.0f};
        play._modeLbl.push_back(&textLabel(app, "category" + std::to_string(i), categories.transform(),
                                           cellAt + Vec2(0, 14), {210, 30}, TextStyle::Caption));
        Text& count = textLabel(app, "count" + std::to_string(i), categories.transform(),
                                cellAt + Vec2(0, -16), {120, 32}, TextStyle::Value);
        count.color = kit::palette::kGold;
        play._modeTxt.push_back(&count);
    }
    play.titleTxt = &header(app, *play.panel, "Live", onClick, &play.soundOnOff);
    GameObject& footer = kit::panel(app, "footer", at, {0, -h / 2 + 55}, {kStageWidth, 110}, Surface::Card);
    button(app, footer.transform(), "allnumber", {-165, 0}, {300, 80}, Tone::Choice, "All numbers", onClick);
    button(app, footer.transform(), "winner", {165, 0}, {300, 80}, Tone::Gold, "Winners", onClick);
    play.ballEventIndicate = play.gameObject().addComponent<engine::AudioSource>();
    engine::sound::Probed mark =
        engine::sound::load(std::filesystem::path(app.config().assetsFolder) / "sounds/tambola_mark.wav");
    if (mark.ok()) play.ballEventIndicate->clip = std::make_shared<engine::AudioClip>(std::move(mark.clip));
    else app.log().warning("tambolaMenu: no mark sound: " + mark.error);

    // The board of all numbers, over the live screen; scaled to 0 while hidden.
    GameObject& board = stretched(app, "board", at);
    board.addComponent<engine::Image>().color = kit::palette::kBackdrop;
    GameObject& box = kit::panel(app, "panel", board.transform(), {0, 0}, {680, 820}, Surface::Modal);
    textLabel(app, "title", box.transform(), {0, 350}, {500, 70}, TextStyle::Title, "All numbers");
    GameObject& grid = kit::widget(app, "numbers", box.transform(), {0, 5}, {640, 600});
    auto& numbers = board.addComponent<tambola::tambola_numberUI>();
    numbers.board = board;
    numbers._numberParent = grid.transform();
    numbers.cellSize = {64, 64};
    button(app, box.transform(), "close", {0, -350}, {220, 70}, Tone::Danger, "Close",
           [&numbers](const std::string& str) { numbers.onUIClick(str); });
    buildOwnWin(app, *play.panel);
}

void buildCategoryBoard(App& app, tambola::CategoryBoard& board, Transform& at, float top,
                        const char* rowPrefab) {
    const float h = stageHeight(app);
    GameObject* cell = app.instantiate(tambola::templates::gameCell, &at);
    rectOf(*cell).setAnchoredPosition({0, top - kCellSize.y / 2});
    cell->transform().find("card")->gameObject().getComponent<engine::Button>()->interactable = false;
    board._gameCell = cell->getComponent<tambola::tambola_game_cell>();
    const float tabsTop = top - kCellSize.y - 20;
    for (int i = 0; i < kCategoryLabels; ++i) {
        const Vec2 tabAt{-225.0f + (i % 3) * 225.0f, tabsTop - 45 - (i / 3) * 100.0f};
        GameObject& tab = tinted(app, "tab" + std::to_string(i), at, tabAt, {215, 90},
                                 Color::fromBytes(70, 90, 200));
        tab.getComponent<engine::Image>()->raycastTarget = true;
        tab.addComponent<engine::Button>().onClick = [&board, i] { board.onSlagClick(i); };
        // Its three parts in this order: the selection marker, the title, the count. The
        // marker is a gold rim around a brighter face: a gold wash under the light captions
        // left them unreadable.
        GameObject& marker = tinted(app, "marker", tab.transform(), {0, 0}, {215, 90},
                                    kit::palette::kGold);
        tinted(app, "face", marker.transform(), {0, 0}, {203, 78}, Color::fromBytes(58, 80, 205));
        marker.setActive(false);
        textLabel(app, "title", tab.transform(), {0, 14}, {200, 40}, TextStyle::Caption);
        textLabel(app, "count", tab.transform(), {0, -22}, {200, 36}, TextStyle::Value);
        board._slagBtns.push_back(tab);
    }
    ListParts list = scrollList(app, at, tabsTop - 210, -h / 2 + 10, 8);
    board.rows = list.content;
    board.rowPrefab = rowPrefab;
    Text& empty = textLabel(app, "noWinners", at, {0, tabsTop - 290}, {600, 60}, TextStyle::Heading,
                            "No winners yet");
    empty.color = kit::palette::kInkSoft;
    empty.gameObject().setActive(false);
    board.emptyNote = empty.gameObject();
}

void buildLeaderboard(App& app, Transform& stage) {
    auto& board = screenHolder<tambola::tambola_leaderboardUI>(app, stage, "leaderboardScreen");
    const float h = stageHeight(app);
    buildCategoryBoard(app, board, board.panel->transform(), h / 2 - kHeaderHeight - 10,
                       tambola::templates::leaderboardRow);
    header(app, *board.panel, "Leaderboard", [&board](const std::string& str) { board.onUIBtnClick(str); },
           nullptr);
}

void buildCompleted(App& app, Transform& stage) {
    auto& screen = screenHolder<tambola::tambola_completedUI>(app, stage, "completedScreen");
    const float h = stageHeight(app);
    ListParts list = scrollList(app, screen.panel->transform(), h / 2 - kHeaderHeight, -h / 2, 14);
    screen.scroll = list.scroll;
    screen.gameRect = list.content;
    header(app, *screen.panel, "Completed games",
           [&screen](const std::string& str) { screen.onUIBtnClick(str); }, &screen.soundOnOff);
}

void buildWinners(App& app, Transform& stage) {
    GameObject& holder = stretched(app, "winnerOverlay", stage);
    GameObject& panel = stretched(app, "panel", holder.transform());
    kit::screenGradient(panel, Color::fromBytes(60, 30, 120), kit::palette::kScreenBottom);
    panel.setActive(false);
    auto& winners = holder.addComponent<tambola::tambola_winnerUI>();
    winners.panel = panel;
    const float h = stageHeight(app);
    buildCategoryBoard(app, winners, panel.transform(), h / 2 - kHeaderHeight - 10,
                       tambola::templates::winnerRow);
    header(app, panel, "Winners", [&winners](const std::string& str) { winners.onUIBtnClick(str); },
           nullptr);
}

void buildPreloader(App& app) {
    GameObject& canvas = engine::createCanvas(app, "TambolaLoaderCanvas", 100);
    GameObject& overlay = stretched(app, "preloader", canvas.transform());
    overlay.addComponent<engine::Image>().color = Color::fromBytes(4, 6, 20, 130);
    // Low on the screen, clear of the titles and of what the screen is about to show.
    GameObject& card = kit::panel(app, "card", overlay.transform(), {0, -720}, {760, 200}, Surface::Card);
    kit::image(app, "ball", card.transform(), {-220, 0}, {120, 120}, art::emblem());
    auto& loader = canvas.addComponent<tambola::tambola_loader>();
    loader.overlay = overlay;
    loader.loadTxt = &textLabel(app, "text", card.transform(), {70, 0}, {420, 120}, TextStyle::Heading);
}

// A canvas of its own with a stage like the screens', so its panels read at the same size.
GameObject& stageCanvas(App& app, const std::string& name, int sortingOrder) {
    GameObject& canvas = engine::createCanvas(app, name, sortingOrder);
    GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rectOf(stage).setSize({kStageWidth, stageHeight(app)});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    return stage;
}

void buildAlert(App& app) {
    GameObject& stage = stageCanvas(app, "TambolaAlertCanvas", 50);
    GameObject& canvas = stage.transform().parent()->gameObject();
    GameObject& root = stretched(app, "alert", stage.transform());
    kit::backdrop(app, root.transform());
    GameObject& box = kit::panel(app, "popup", root.transform(), {0, 0}, {600, 440}, Surface::Modal);
    auto& alert = canvas.addComponent<tambola::tambola_alertUI>();
    const Handler onClick = [&alert](const std::string& str) { alert.onUICllick(str); };
    alert.root = root;
    alert.popup = box;
    alert.titleTxt = &textLabel(app, "title", box.transform(), {0, 160}, {540, 70}, TextStyle::Title);
    alert.msgTxt = &textLabel(app, "msg", box.transform(), {0, 30}, {540, 160}, TextStyle::Body);
    const shell::LocalizationData* t = texts();
    alert.btns[0] = button(app, box.transform(), "close", {0, -150}, {240, 84}, Tone::Go,
                           localized("OK", t ? t->okMsg : ""), onClick).object;
    alert.btns[1] = button(app, box.transform(), "yes", {-140, -150}, {240, 84}, Tone::Danger,
                           localized("Yes", t ? t->yesMsg : ""), onClick).object;
    GameObject* no = button(app, box.transform(), "no", {140, -150}, {240, 84}, Tone::Neutral,
                            localized("No", t ? t->noMsg : ""), onClick).object;
    no->getComponent<engine::Button>()->sendOnClick(onClick, "close");
    alert.btns[2] = *no;
    box.transform().setLocalScale(engine::Vec3(0));
}

void buildWebView(App& app) {
    GameObject& canvas = engine::createCanvas(app, "TambolaWebCanvas", 60);
    GameObject& panel = stretched(app, "webPanel", canvas.transform());
    panel.addComponent<engine::Image>().color = Color::fromBytes(10, 14, 30, 235);
    kit::ButtonParts close = kit::button(app, "close", panel.transform(), {0, -880}, {400, 110},
                                         Tone::Danger, "Close");
    panel.setActive(false);
    auto& web = canvas.addComponent<shell::tambola_webviewUI>();
    web.panel = panel;
    web.closeButton = *close.button;
}

void buildTambolaScene(App& app, const std::string& baseUrl) {
    registerTemplates(app);
    auto& utility = app.createObject("GS").addComponent<tambola::tambola_utility>();
    utility.baseUrl = baseUrl;
    utility.tambolaMissPrefab = tambola::templates::missedGame;
    utility.gameOverPrefab = tambola::templates::gameOver;

    GameObject& canvas = engine::createCanvas(app, "Canvas", 0);
    GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rectOf(stage).setSize({kStageWidth, stageHeight(app)});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    buildLogin(app, stage.transform());
    buildMenu(app, stage.transform());
    buildTicketScreen(app, stage.transform());
    buildPlay(app, stage.transform());
    buildCompleted(app, stage.transform());
    buildLeaderboard(app, stage.transform());
    buildWinners(app, stage.transform());
    buildAlert(app);
    buildWebView(app);
    buildPreloader(app);
}

}  // namespace

void registerTambolaScenes(App& app, std::string servicesUrl) {
    const std::string baseUrl = servicesUrl + "tambola_gamma/api/v1/";
    app.registerScene("tambolaMenu", [baseUrl](App& a) { buildTambolaScene(a, baseUrl); });
}

}  // namespace scenes
