// The Tambola scene's screens: login, menu, tickets, the live game, leaderboard, completed
// games and winners, and the overlays above them (preloader, alert, web view).
#include "scenes/tambola/parts.h"

#include <filesystem>

#include "engine/media/media.h"
#include "engine/sound/sound.h"
#include "engine/tween/tween.h"
#include "shell/webpage/webpage.h"

namespace scenes::tambola_parts {

// The background is created first, so that the title and buttons lie over it. The click handlers
// hold the login component by reference; it sits on the holder above the buttons and must live as
// long as they do.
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
    // Without a launcher there is no language to ask for, and the English tag line is used.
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
    // Exit has its own handler and ignores the string, so onUIBtnClick() is not told of it from
    // here.
    button(app, at, "exit", {0, -400}, {240, 80}, Tone::Neutral, localized("Exit", t ? t->exitMsg : ""),
           [&login](const std::string&) { login.onExitApp(); });
    login.panel->setActive(true);  // the scene opens on it
}

void buildMenu(App& app, Transform& stage) {
    auto& menu = screenHolder<tambola::tambola_menuUI>(app, stage, "menuScreen");
    const Handler onClick = [&menu](const std::string& str) { menu.onUIBtnClick(str); };
    const float h = stageHeight(app);
    // The list fills the space between the header and the 110-high footer. On a stage 1244 high it
    // runs from 502 down to -512, which is exactly where the footer's top edge lies.
    ListParts list = scrollList(app, menu.panel->transform(), h / 2 - kHeaderHeight, -h / 2 + 110, 14);
    menu.scroll = list.scroll;
    menu.gameRect = list.content;
    // The banner is a child of the list's content, made before any game cell, so it scrolls with
    // the games. It starts hidden and without a size, and the dim well stands in as its texture
    // until a picture is loaded.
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
    // scrollList() returns the scroll component and the content; the viewport itself is the
    // content's parent, and that is the rectangle this screen needs to resize.
    screen.ScrollViewRect = list.content->parent()->gameObject().getComponent<engine::RectTransform>();
    // Stretched across the screen, so that only its top edge moves with the ticket button.
    auto& view = *screen.ScrollViewRect;
    view.anchorMin = {0, 0};
    view.anchorMax = {1, 1};
    // With stretched anchors the size is relative to the parent: the view is 350 shorter than the
    // stage. Shifted by -155, its top lies at h/2 - 175 - 155 = h/2 - 330 and its bottom at -h/2 +
    // 175 - 155 = -h/2 + 20, the same edges that scrollList() was given. Change these numbers
    // together with that call.
    view.sizeDelta = {0, -(330 + 20)};
    view.setAnchoredPosition({0, (20 - 330) / 2.0f});
    // Two distances of the list from the stage's top. At 330 it clears the ticket button, which
    // spans 233 to 317; at 220 it takes the button's place and starts right under the time strip.
    screen._top = {330, 220};
    screen.ticketRect = list.content;
    screen.titleTxt = &header(app, *screen.panel, "Tickets", onClick, &screen.soundOnOff);
    GameObject& time = kit::panel(app, "remainTime", at, {0, h / 2 - 180}, {620, 80}, Surface::Inset);
    screen.remainTimeRect = time.getComponent<engine::RectTransform>();
    // Pairs with the two list tops above. The strip is 80 high, so at 180 it ends at 220, above
    // the button, and at 170 it ends at 210, leaving 10 before a list that starts at 220.
    screen.remainTimeRects = {Vec2(0, h / 2 - 180), Vec2(0, h / 2 - 170)};
    screen.timeTxt = &textLabel(app, "time", time.transform(), {0, 0}, {600, 70}, TextStyle::Heading);
    screen.getTicketBtn =
        button(app, at, "generate", {0, h / 2 - 275}, {340, 84}, Tone::Go, "Get a free ticket", onClick)
            .object;
}

namespace {

// Over the live screen, above its board: the player's own win.
void buildOwnWin(App& app, GameObject& panel) {
    // The holder hangs under the live screen's panel, so the win disappears with that screen. The
    // component goes on the holder and not on the overlay, so that switching the overlay off does
    // not switch off the component too.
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
    // The caption is kept, so that the win component can change the button's text later.
    win.okTxt = button(app, box.transform(), "okay", {0, -180}, {260, 84}, Tone::Go, "OK",
                       [&win](const std::string& str) { win.onBtnClick(str); })
                    .caption;
    // At scale 0 the box cannot be seen until something scales it up.
    box.transform().setLocalScale(engine::Vec3(0));
}

}  // namespace

// The panel is stacked from the top by fixed distances: header to 120, ball row 130 to 260,
// categories 270 to 410, then the tickets from 420 down to the footer. Making one part higher
// means moving all those below it. The board of numbers and the own-win popup are added after
// these, so that they cover them.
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
    // The ten places are 66 apart and centred in the row: slot 1 lies at -297 and slot 10 at -297
    // + 9 * 66 = 297. Since slot0 was created first, a slot's number is also its position among
    // the children.
    for (int i = 1; i <= 10; ++i) {
        kit::widget(app, "slot" + std::to_string(i), balls.transform(), {-297 + (i - 1) * 66.0f, 0},
                    {10, 10});
    }
    play.ballParent = balls.transform();

    GameObject& categories = kit::panel(app, "categories", at, {0, h / 2 - 340}, {680, 140}, Surface::Card);
    // Label 4, for example, falls in column 4 % 3 = 1 and the second row, so its cell is at (0,
    // -34), its title at -20 and its count at -50. Titles and counts are pushed in the same pass,
    // so one index finds both.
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
    // The source sits on the holder, which stays active, and not on the panel that is shown and
    // hidden.
    play.ballEventIndicate = play.gameObject().addComponent<engine::AudioSource>();
    engine::sound::Probed mark =
        engine::sound::load(std::filesystem::path(app.config().assetsFolder) / "sounds/tambola_mark.wav");
    // A missing or unreadable sound only costs the effect: the clip stays unset, a warning is
    // logged and the screen is still built.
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
    // Ten cells of 64 fill the grid's width of 640, and nine rows take 576 of its 600. Larger
    // cells would no longer fit ten to a row.
    numbers.cellSize = {64, 64};
    button(app, box.transform(), "close", {0, -350}, {220, 70}, Tone::Danger, "Close",
           [&numbers](const std::string& str) { numbers.onUIClick(str); });
    // Comes last, so that the win lies over the board of numbers as well.
    buildOwnWin(app, *play.panel);
}

// The part that the leaderboard and the winners screen share: a game cell at `top`, two rows of
// category tabs and a list of rows under them. The two differ in the row template they pass. The
// cell is made from a template, so registerTemplates() must have run before.
void buildCategoryBoard(App& app, tambola::CategoryBoard& board, Transform& at, float top,
                        const char* rowPrefab) {
    const float h = stageHeight(app);
    GameObject* cell = app.instantiate(tambola::templates::gameCell, &at);
    rectOf(*cell).setAnchoredPosition({0, top - kCellSize.y / 2});
    // Here the cell only shows which game the board belongs to, so its card must not react to
    // presses as it does in a list.
    cell->transform().find("card")->gameObject().getComponent<engine::Button>()->interactable = false;
    board._gameCell = cell->getComponent<tambola::tambola_game_cell>();
    const float tabsTop = top - kCellSize.y - 20;
    for (int i = 0; i < kCategoryLabels; ++i) {
        // The integer division picks the row. Tab 4 gets x = -225 + 1 * 225 = 0 and y = tabsTop -
        // 45 - 100, one row below tab 1.
        const Vec2 tabAt{-225.0f + (i % 3) * 225.0f, tabsTop - 45 - (i / 3) * 100.0f};
        GameObject& tab = tinted(app, "tab" + std::to_string(i), at, tabAt, {215, 90},
                                 Color::fromBytes(70, 90, 200));
        // tinted() turns presses off, and without this line the button would never be hit.
        tab.getComponent<engine::Image>()->raycastTarget = true;
        // `i` is captured by value, so each tab reports its own index. That index matches the
        // tab's place in _slagBtns because tabs are pushed in the same order.
        tab.addComponent<engine::Button>().onClick = [&board, i] { board.onSlagClick(i); };
        // Its three parts in this order: the selection marker, the title, the count. The
        // marker is a gold rim around a brighter face: a gold wash under the light captions
        // left them unreadable.
        GameObject& marker = tinted(app, "marker", tab.transform(), {0, 0}, {215, 90},
                                    kit::palette::kGold);
        // The face is 12 smaller than the marker each way, which leaves a gold rim 6 wide all
        // round. As its child, it is shown and hidden with the marker.
        tinted(app, "face", marker.transform(), {0, 0}, {203, 78}, Color::fromBytes(58, 80, 205));
        marker.setActive(false);
        textLabel(app, "title", tab.transform(), {0, 14}, {200, 40}, TextStyle::Caption);
        textLabel(app, "count", tab.transform(), {0, -22}, {200, 36}, TextStyle::Value);
        board._slagBtns.push_back(tab);
    }
    // The second row of tabs ends at tabsTop - 45 - 100 - 45 = tabsTop - 190, so the list starts
    // 20 below it. A third row of tabs would run into the list.
    ListParts list = scrollList(app, at, tabsTop - 210, -h / 2 + 10, 8);
    board.rows = list.content;
    board.rowPrefab = rowPrefab;
    // A child of the screen and not of the list's content, so it neither scrolls nor takes a place
    // among the rows. Its centre lies 80 below the top of the list.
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
    // This screen has no sound switch, hence the null; the header then holds only the back button
    // and the title.
    header(app, *board.panel, "Leaderboard", [&board](const std::string& str) { board.onUIBtnClick(str); },
           nullptr);
}

void buildCompleted(App& app, Transform& stage) {
    auto& screen = screenHolder<tambola::tambola_completedUI>(app, stage, "completedScreen");
    const float h = stageHeight(app);
    // There is no footer here, so the list runs to the bottom edge of the stage.
    ListParts list = scrollList(app, screen.panel->transform(), h / 2 - kHeaderHeight, -h / 2, 14);
    screen.scroll = list.scroll;
    screen.gameRect = list.content;
    header(app, *screen.panel, "Completed games",
           [&screen](const std::string& str) { screen.onUIBtnClick(str); }, &screen.soundOnOff);
}

void buildWinners(App& app, Transform& stage) {
    // Repeats the steps of screenHolder() by hand, because this panel needs gradient colours of
    // its own. Keep the two alike: the component on a holder that stays active, the panel hidden
    // at the start.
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
    // Order 100 puts the loader above the alert (50) and the web view (60). This canvas has no
    // scaled stage, so the sizes here are canvas units and not the 700-wide stage's; that is why
    // the card can be 760 wide.
    GameObject& canvas = engine::createCanvas(app, "TambolaLoaderCanvas", 100);
    GameObject& overlay = stretched(app, "preloader", canvas.transform());
    overlay.addComponent<engine::Image>().color = Color::fromBytes(4, 6, 20, 130);
    // Low on the screen, clear of the titles and of what the screen is about to show.
    GameObject& card = kit::panel(app, "card", overlay.transform(), {0, -720}, {760, 200}, Surface::Card);
    kit::image(app, "ball", card.transform(), {-220, 0}, {120, 120}, art::emblem());
    // Sits on the canvas, outside the overlay it controls, so hiding the overlay leaves the
    // component active.
    auto& loader = canvas.addComponent<tambola::tambola_loader>();
    loader.overlay = overlay;
    loader.loadTxt = &textLabel(app, "text", card.transform(), {70, 0}, {420, 120}, TextStyle::Heading);
}

namespace {

// A canvas of its own with a stage like the screens', so its panels read at the same size.
GameObject& stageCanvas(App& app, const std::string& name, int sortingOrder) {
    GameObject& canvas = engine::createCanvas(app, name, sortingOrder);
    GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    // On a 1080 by 1920 screen the scale is 1080 / 700, about 1.54, which brings the stage of 700
    // by 1244 to the full screen.
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rectOf(stage).setSize({kStageWidth, stageHeight(app)});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    return stage;
}

}  // namespace

void buildAlert(App& app) {
    GameObject& stage = stageCanvas(app, "TambolaAlertCanvas", 50);
    // stageCanvas() returns the stage, so the canvas is reached as its parent. The alert component
    // goes there, outside the root that it holds.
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
    // The array order matters: 0 is OK, 1 is Yes, 2 is No. OK sits in the middle and overlaps the
    // other two, so it is an alternative to the pair and not a third choice beside them.
    alert.btns[0] = button(app, box.transform(), "close", {0, -150}, {240, 84}, Tone::Go,
                           localized("OK", t ? t->okMsg : ""), onClick).object;
    alert.btns[1] = button(app, box.transform(), "yes", {-140, -150}, {240, 84}, Tone::Danger,
                           localized("Yes", t ? t->yesMsg : ""), onClick).object;
    GameObject* no = button(app, box.transform(), "no", {140, -150}, {240, 84}, Tone::Neutral,
                            localized("No", t ? t->noMsg : ""), onClick).object;
    // The object keeps the name "no", but this wiring sends "close", the same string as the OK
    // button: declining and dismissing look alike to the alert.
    no->getComponent<engine::Button>()->sendOnClick(onClick, "close");
    alert.btns[2] = *no;
    box.transform().setLocalScale(engine::Vec3(0));
}

void buildWebView(App& app) {
    GameObject& canvas = engine::createCanvas(app, "TambolaWebCanvas", 60);
    GameObject& panel = stretched(app, "webPanel", canvas.transform());
    panel.addComponent<engine::Image>().color = Color::fromBytes(10, 14, 30, 235);
    // Made with the kit's button directly, so it gets no handler here; the web view component
    // receives the button itself below. The caption does not pass through localize() either.
    kit::ButtonParts close = kit::button(app, "close", panel.transform(), {0, -880}, {400, 110},
                                         Tone::Danger, "Close");
    // Only the panel is hidden. The component is added to the canvas, which stays active, so it
    // can show the panel again.
    panel.setActive(false);
    auto& web = canvas.addComponent<shell::tambola_webviewUI>();
    web.panel = panel;
    web.closeButton = *close.button;
}

}  // namespace scenes::tambola_parts
