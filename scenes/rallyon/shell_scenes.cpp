// The shell's templates (state object, loading overlay, choice screens, result, standings,
// dialog, how-to-play, start overlay) and the scenes "rallyon" and "Rallyon_Menu".
#include <algorithm>
#include <cmath>
#include <span>

#include "scenes/rallyon/common.h"
#include "scenes/rallyon/rallyon_scenes.h"
#include "shell/behaviours/behaviours.h"

namespace scenes {
namespace {

using namespace rallyon_kit;
using rallyon::RallyonUtility;

// Builds the screens around the mini-games from code, as templates, and the landing and menu
// scenes that lead to them. registerRallyonShellScenes stores the builder functions under names; a
// builder runs later, reads the teams, language and games of that moment, and returns the root
// object. Builders create widgets, then store references to them in the screen's component, which
// fills in the texts left blank here. Clicks travel back to that component through a Ref tested
// before use. The state object gets the names of the screens, so those strings tie registration to
// use.
constexpr const char* kYourTeam = "Rallyon/ChooseTeam";
constexpr const char* kOppTeam = "Rallyon/ChooseOppTeam";
constexpr const char* kGameSelect = "Rallyon/ChooseGame";
constexpr const char* kResult = "Rallyon/Result";
constexpr const char* kLeaderboard = "Rallyon/Leaderboard";
constexpr const char* kLeaderboardCell = "Rallyon/LeaderboardCell";
constexpr const char* kHowToPlay = "Rallyon/HowToPlay";
constexpr const char* kAlert = "Rallyon/Alert";
constexpr const char* kBattleStart = "Rallyon/BattleStart";

// A caption the text table has no key for, in the player's language (with its font).
void captionIn(engine::Text& text, std::string_view english, std::string_view hindi) {
    // English serves both for the code "en" and when there is no launch object; any other language
    // code gets the Hindi text.
    const shell::game_utility* launch = shell::game_utility::Inst;
    rallyon::localize(&text, !launch || launch->gameLanguage == "en" ? english : hindi);
}

// A screen's full-size root with its backdrop.
GameObject& screenRoot(App& app, const std::string& name) {
    // The root has no parent and no canvas, unlike popupCanvas below, so it has to be put under a
    // canvas to be drawn.
    GameObject& root = engine::createWidget(app, name, nullptr);
    auto& rect = *root.getComponent<engine::RectTransform>();
    rect.stretch();
    // The Image is added before the gradient is applied to the same object, as in buildLanding;
    // keep that order.
    root.addComponent<engine::Image>();
    shell::kit::screenGradient(root);
    return root;
}

// The text stays blank here; the caller keeps the reference in its component, which supplies the
// words.
engine::Text& title(App& app, Transform& parent, float y = 800) {
    engine::Text& text = label(app, "title", parent, {0, y}, {980, 110}, 72);
    text.fontStyle = engine::FontStyle::Bold;
    text.color = kAccent;
    return text;
}

// The string in prev names the left button and is also what is handed over with the screen as its
// answer, so it must be one the screen knows: "back" on the first screen, "prev" on the later
// ones. The captions are stored for the screen to fill.
void prevNext(App& app, rallyon::ChoiceScreen& screen, Transform& parent, const char* prev) {
    Button back =
        stringButton(app, prev, parent, {-250, -800}, {420, 140}, Tone::Neutral, "", screen, prev);
    Button next =
        stringButton(app, "next", parent, {250, -800}, {420, 140}, Tone::Go, "", screen, "next");
    screen.prevTxt = back.caption;
    screen.nextTxt = next.caption;
}

// Eight team cards, two columns: logo and name.
template <class Screen>
void teamCards(App& app, Screen& screen, Transform& parent) {
    // Each click handler copies this Ref and tests it, so a click that outlives the screen does
    // nothing.
    engine::Ref<Screen> target(screen);
    for (int team = 0; team < rallyon::kTeamCount; ++team) {
        // Even ids go left and odd ids right, and the integer division gives the row: team 5 is in
        // row 2 on the right, at (240, -100).
        const Vec2 at{team % 2 == 0 ? -240.0f : 240.0f,
                      500.0f - 300.0f * static_cast<float>(team / 2)};
        Button card = button(app, "team" + std::to_string(team), parent, at, {440, 260},
                             Tone::Choice, "", [target, team] {
                                 if (target) target->onTeamSelect(team);
                             });
        // The card shows a logo and a name of its own, so the button's built-in caption is hidden.
        card.caption.gameObject().setActive(false);
        picture(app, "logo", card.face.transform(), {0, 30}, {150, 150},
                rallyon_art::teamLogo(team));
        engine::Text& name = label(app, "name", card.face.transform(), {0, -90}, {400, 60}, 44);
        name.fontStyle = engine::FontStyle::Bold;
        // Cards are pushed in order of team id, so pictures and teamNames share one index, the id
        // that onTeamSelect receives.
        screen.pictures.push_back(card.face);
        screen.teamNames[team] = name;
    }
    // The colours are taken from the first card, so this has to follow the loop.
    screen.colors = choiceColors(*screen.pictures.front());
}

GameObject& chooseTeam(App& app) {
    GameObject& root = screenRoot(app, "ChooseTeamUI");
    auto& screen = root.addComponent<rallyon::ChooseTeamUI>();
    screen.titleTxt = title(app, root.transform());
    teamCards(app, screen, root.transform());
    prevNext(app, screen, root.transform(), "back");
    return root;
}

// Shares its cards with chooseTeam, but the clicks reach another component, and the left button
// says "prev" because a screen comes before this one.
GameObject& chooseOppTeam(App& app) {
    GameObject& root = screenRoot(app, "ChooseOppTeamUI");
    auto& screen = root.addComponent<rallyon::ChooseOppTeamUI>();
    screen.titleTxt = title(app, root.transform());
    teamCards(app, screen, root.transform());
    prevNext(app, screen, root.transform(), "prev");
    return root;
}

GameObject& chooseGame(App& app) {
    GameObject& root = screenRoot(app, "ChooseGameUI");
    auto& screen = root.addComponent<rallyon::ChooseGameUI>();
    screen.titleTxt = title(app, root.transform());
    engine::Ref<rallyon::ChooseGameUI> target(screen);
    // The cards share the band between the title and the mode row: five fill it at 215 units
    // apart, more stand closer and shrink with it.
    const std::span<const rallyon::MiniGame> games = rallyon::miniGames(app).all();
    const auto count = static_cast<float>(std::max<std::size_t>(games.size(), 1));
    // Five games or fewer stand 215 apart, since 1075 / 5 = 215. Eight would stand 134.375 apart,
    // the last at y = 590 - 7 * 134.375, about -351, still above the mode row at -545.
    const float pitch = std::min(215.0f, 1075.0f / count);
    for (int index = 0; index < static_cast<int>(games.size()); ++index) {
        const rallyon::MiniGame& game = games[static_cast<std::size_t>(index)];
        const Vec2 at{0, 590.0f - pitch * static_cast<float>(index)};
        // Cards are 25 lower than the pitch, which is the gap between neighbours.
        Button card = button(app, game.title, root.transform(), at, {900, pitch - 25},
                             Tone::Choice, "", [target, index] {
                                 if (target) target->onGameSelect(index);
                             });
        card.caption.gameObject().setActive(false);
        // An entry may come without an icon function; calling an empty one would throw, so such a
        // card gets a null picture.
        picture(app, "icon", card.face.transform(), {-330, 0}, {150, 150},
                game.icon ? game.icon() : nullptr);
        // The box starts at 90 - 300 = -210, right of the icon's edge at -255, so a name set to
        // the left clears the icon.
        engine::Text& name = label(app, "name", card.face.transform(), {90, 0}, {600, 110}, 64,
                                   game.title);
        name.fontStyle = engine::FontStyle::Bold;
        name.alignment = engine::TextAnchor::MiddleLeft;
        screen.pictures.push_back(card.face);
    }
    screen.colors = choiceColors(*screen.pictures.front());
    // Both mode buttons sit under one object, so the screen can show or hide the pair through
    // modeRow.
    GameObject& modes = widget(app, "modes", root.transform(), {0, -545}, {900, 150});
    Button ai = stringButton(app, "ai", modes.transform(), {-225, 0}, {430, 130}, Tone::Neutral,
                             "vs AI", screen, "ai");
    Button local = stringButton(app, "local", modes.transform(), {225, 0}, {430, 130},
                                Tone::Neutral, "2 players", screen, "local");
    // Replaces the English captions given above, this time with the language taken into account.
    captionIn(ai.caption, "vs AI", "कंप्यूटर से");
    captionIn(local.caption, "2 players", "2 खिलाड़ी");
    screen.modeRow = modes;
    // The AI button is first and the two-player one second; the position is what tells them apart
    // in this list.
    screen.modeButtons = {engine::Ref<engine::Image>(ai.face),
                          engine::Ref<engine::Image>(local.face)};
    prevNext(app, screen, root.transform(), "prev");
    return root;
}

GameObject& resultScreen(App& app) {
    GameObject& root = screenRoot(app, "ResultUI");
    auto& screen = root.addComponent<rallyon::ResultUI>();
    GameObject& sheet = shell::kit::panel(app, "sheet", root.transform(), {0, 200}, {940, 1080},
                                          shell::kit::Surface::Card);
    for (int result = 0; result < 3; ++result) {
        // The three badges lie on the same spot, stored by result number, so that the screen can
        // leave just the fitting one active.
        engine::Image& badge = picture(app, "result" + std::to_string(result), sheet.transform(),
                                       {0, 300}, {340, 340}, rallyon_art::resultBadge(result));
        screen.resultPictures[static_cast<std::size_t>(result)] = badge.gameObject();
    }
    screen.headlineTxt =
        label(app, "headline", sheet.transform(), {0, 65}, {880, 90}, 56, "", kInk);
    const RallyonUtility* state = RallyonUtility::Inst;
    // Read as the screen is built, so the logos and names belong to the match just set up. Without
    // a state object teams 0 and 1 stand in.
    const int teams[2] = {state ? state->yourTeamId : 0, state ? state->oppTeamId : 1};
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -300.0f : 300.0f;
        picture(app, "logo" + std::to_string(side), sheet.transform(), {x, -120}, {200, 200},
                rallyon_art::teamLogo(teams[side]));
        label(app, "team" + std::to_string(side), sheet.transform(), {x, -260}, {320, 60}, 44,
              rallyon::teamName(shell::game_utility::Inst, teams[side]));
    }
    // The score's box reaches 180 to each side of the centre and the logos begin at 200, so even a
    // box-wide score stays clear of them.
    engine::Text& score =
        label(app, "score", sheet.transform(), {0, -120}, {360, 160}, 110, "", kAccent);
    score.fontStyle = engine::FontStyle::Bold;
    screen.scoreTxt = score;
    Button standings = stringButton(app, "standings", sheet.transform(), {0, -420}, {600, 120},
                                    Tone::Choice, "", screen, "standings");
    // On this screen titleTxt is the caption of the standings button, not a heading; the headline
    // above has its own field.
    screen.titleTxt = standings.caption;
    // Four buttons in two rows follow, and just their captions are kept, because the clicks are
    // already bound to the screen.
    screen.gamesTxt = stringButton(app, "games", root.transform(), {-250, -590}, {420, 150},
                                   Tone::Neutral, "", screen, "games")
                          .caption;
    screen.teamsTxt = stringButton(app, "teams", root.transform(), {250, -590}, {420, 150},
                                   Tone::Neutral, "", screen, "teams")
                          .caption;
    screen.playTxt = stringButton(app, "play", root.transform(), {250, -780}, {420, 150}, Tone::Go,
                                  "", screen, "play")
                         .caption;
    screen.exitTxt = stringButton(app, "exit", root.transform(), {-250, -780}, {420, 150},
                                  Tone::Danger, "", screen, "exit")
                         .caption;
    auto& source = sound(app, root, "jingle_win.ogg", false);
    screen.resultSfx = source;
    // The winning jingle is at 0 and the losing one at 1. There are three results but two clips,
    // so a result number cannot be used as the index.
    screen.resultClips = {clip(app, "jingle_win.ogg"), clip(app, "jingle_lose.ogg")};
    return root;
}

GameObject& leaderboardCell(App& app) {
    GameObject& cell = engine::createWidget(app, "LeaderboardCell", nullptr);
    // As wide as the rows box in leaderboard, so that the columns line up with the headings there.
    cell.getComponent<engine::RectTransform>()->sizeDelta = {880, 120};
    auto& face = cell.addComponent<engine::Image>();
    face.sprite = *rallyon_art::roundedBox();
    // Equal borders keep the corners of the box unstretched while its middle fills the wide row.
    face.borderLeft = face.borderRight = face.borderTop = face.borderBottom =
        rallyon_art::kRoundedBorder;
    face.color = kDim;
    // The row is just for show; as a raycast target it would catch the pointer before whatever
    // lies beneath it.
    face.raycastTarget = false;
    auto& row = cell.addComponent<rallyon::LeaderboardCell>();
    row.rankTxt = label(app, "rank", cell.transform(), {-360, 0}, {130, 90}, 48, "", kAccent);
    // No logo yet: one template serves all teams, so the picture, like the texts, is set for each
    // row later.
    row.logo = picture(app, "logo", cell.transform(), {-220, 0}, {96, 96}, nullptr);
    engine::Text& name = label(app, "name", cell.transform(), {30, 0}, {360, 90}, 48);
    name.alignment = engine::TextAnchor::MiddleLeft;
    row.nameTxt = name;
    row.pointTxt = label(app, "points", cell.transform(), {350, 0}, {160, 90}, 52, "", kInk);
    return cell;
}

GameObject& leaderboard(App& app) {
    GameObject& root = screenRoot(app, "LeaderboardUI");
    auto& board = root.addComponent<rallyon::LeaderboardUI>();
    // The board gets the cell's name and not a cell, so rows can be created once the standings are
    // known.
    board.cellTemplate = kLeaderboardCell;
    board.titleTxt = title(app, root.transform());
    // The headings use the x of the cell's columns, -360, 30 and 350; move a column in
    // leaderboardCell and its heading has to move too.
    board.rankTxt = label(app, "rankHead", root.transform(), {-360, 660}, {200, 70}, 40, "", kInk);
    // Over the cells' names, which start at the left of their box.
    engine::Text& nameHead =
        label(app, "nameHead", root.transform(), {30, 660}, {360, 70}, 40, "", kInk);
    nameHead.alignment = engine::TextAnchor::MiddleLeft;
    board.nameTxt = nameHead;
    board.pointTxt = label(app, "pointHead", root.transform(), {350, 660}, {200, 70}, 40, "", kInk);
    GameObject& rows = widget(app, "rows", root.transform(), {0, -30}, {880, 1200});
    // The layout group places the cells, so they need no positions. Eight rows take 8 * 120 + 7 *
    // 20 = 1100 of the box's 1200.
    auto& layout = rows.addComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 20;
    board.content = rows.transform();
    engine::Ref<rallyon::LeaderboardUI> target(board);
    button(app, "close", root.transform(), {0, -800}, {420, 140}, Tone::Neutral, "\u00d7",
           [target] {
               if (target) target->close();
           });
    return root;
}

// A popup on its own canvas above everything of the scene.
GameObject& popupCanvas(App& app, const std::string& name, int order) {
    // A higher order is drawn above a lower one: the dialog and how-to-play use 20, the battle
    // start 30 and the loading overlay 40, so loading covers any popup.
    GameObject& canvas = engine::createCanvas(app, name, order);
    // The backdrop is the first child, so the panel a caller adds afterwards is drawn over it.
    shell::kit::backdrop(app, canvas.transform());
    return canvas;
}

GameObject& modal(App& app, Transform& parent, Vec2 size) {
    return shell::kit::panel(app, "panel", parent, {0, 0}, size, shell::kit::Surface::Modal);
}

GameObject& alertDialog(App& app) {
    GameObject& canvas = popupCanvas(app, "rallyon_AlertUI", 20);
    auto& alert = canvas.addComponent<rallyon::rallyon_AlertUI>();
    GameObject& sheet = modal(app, canvas.transform(), {900, 620});
    // The sheet is handed over apart from the canvas, so the component can act on the panel
    // without touching the backdrop.
    alert.panel = sheet;
    engine::Text& heading =
        label(app, "title", sheet.transform(), {0, 210}, {820, 100}, 64, "", kAccent);
    heading.fontStyle = engine::FontStyle::Bold;
    alert.titleTxt = heading;
    alert.messageTxt = label(app, "message", sheet.transform(), {0, 40}, {800, 220}, 48);
    engine::Ref<rallyon::rallyon_AlertUI> target(alert);
    // Makes a handler for one answer, so both buttons share the check of the Ref. The handler
    // keeps the pointer and not a copy of the text, so value must outlive the button, as a string
    // literal does.
    auto answer = [target](const char* value) {
        return [target, value] {
            if (target) target->onClick(value);
        };
    };
    alert.noTxt = button(app, "no", sheet.transform(), {-210, -200}, {360, 130}, Tone::Neutral, "",
                         answer("no"))
                      .caption;
    alert.yesTxt = button(app, "yes", sheet.transform(), {210, -200}, {360, 130}, Tone::Danger, "",
                          answer("yes"))
                       .caption;
    return canvas;
}

// Built like the alert, but with a single button, whose answer "ok" is written straight into its
// handler.
GameObject& howToPlay(App& app) {
    GameObject& canvas = popupCanvas(app, "InfoUI", 20);
    auto& info = canvas.addComponent<rallyon::InfoUI>();
    GameObject& sheet = modal(app, canvas.transform(), {900, 760});
    info.panel = sheet;
    engine::Text& heading =
        label(app, "title", sheet.transform(), {0, 280}, {820, 100}, 64, "", kAccent);
    heading.fontStyle = engine::FontStyle::Bold;
    info.titleTxt = heading;
    info.bodyTxt = label(app, "body", sheet.transform(), {0, 40}, {800, 340}, 54);
    engine::Ref<rallyon::InfoUI> target(info);
    info.okTxt =
        button(app, "ok", sheet.transform(), {0, -270}, {400, 130}, Tone::Go, "", [target] {
            if (target) target->onClick("ok");
        }).caption;
    return canvas;
}

GameObject& spinner(App& app, Transform& parent, Vec2 at) {
    GameObject& ring = widget(app, "spinner", parent, at, {140, 140});
    auto& image = ring.addComponent<engine::Image>();
    image.sprite = *rallyon_art::ring();
    image.color = kAccent;
    image.raycastTarget = false;
    // The dot sits 62 from the centre of a ring of radius 70 and is its child, so it goes round
    // with the ring and makes the turning easy to see.
    picture(app, "mark", ring.transform(), {0, 62}, {34, 34}, rallyon_art::dot()).color = kAccent;
    return ring;
}

GameObject& battleStart(App& app) {
    GameObject& canvas = popupCanvas(app, "BattleStart", 30);
    auto& start = canvas.addComponent<rallyon::BattleStart>();
    // On a card of its own: over the dimmed field alone, the white lines showed through the
    // message and the team names.
    shell::kit::panel(app, "card", canvas.transform(), {0, -60}, {860, 1560},
                      shell::kit::Surface::Card);
    const RallyonUtility* state = RallyonUtility::Inst;
    // The teams are read when the overlay is built, so it has to be created after they are chosen;
    // the fallback matches the result screen's.
    const int teams[2] = {state ? state->yourTeamId : 0, state ? state->oppTeamId : 1};
    for (int side = 0; side < 2; ++side) {
        // The player's side is below and the opponent's above, as on the tables. The names go on
        // the outer side of the logos, at -550 and 550, which leaves the middle free for "VS" and
        // the message.
        const float y = side == 0 ? -360.0f : 360.0f;
        picture(app, "logo" + std::to_string(side), canvas.transform(), {0, y}, {260, 260},
                rallyon_art::teamLogo(teams[side]));
        label(app, "team" + std::to_string(side), canvas.transform(),
              {0, y + (side == 0 ? -190.0f : 190.0f)}, {600, 70}, 52,
              rallyon::teamName(shell::game_utility::Inst, teams[side]));
    }
    engine::Text& vs =
        label(app, "vs", canvas.transform(), {0, 130}, {300, 120}, 96, "VS", kAccent);
    vs.fontStyle = engine::FontStyle::Bold;
    start.messageTxt = label(app, "message", canvas.transform(), {0, -40}, {900, 90}, 46);
    // The component keeps the ring, so it can turn it or hide it while the message changes.
    start.spinner = spinner(app, canvas.transform(), {0, -720});
    return canvas;
}

GameObject& preloader(App& app) {
    GameObject& canvas = engine::createCanvas(app, "PreLoader", 40);
    // The component sits on the canvas and the visible part on a child panel, so hiding the panel
    // leaves the component active and able to show it again.
    auto& loader = canvas.addComponent<rallyon::rallyon_Preloader>();
    GameObject& shown = fullScreen(app, "panel", canvas.transform());
    shown.addComponent<engine::Image>().color = Color{0.03f, 0.05f, 0.12f, 0.92f};
    loader.panel = shown;
    loader.messageTxt = label(app, "message", shown.transform(), {0, -140}, {900, 90}, 48);
    spinner(app, shown.transform(), {0, 60});
    return canvas;
}

GameObject& shellState(App& app) {
    GameObject& object = app.createObject("RallyonUtility");
    auto& state = object.addComponent<RallyonUtility>();
    // Filled by position, so the order must agree with how RallyonUtility reads it. The
    // leaderboard cell is not among them, because the board receives that name itself.
    state.templates = {kYourTeam,    kOppTeam,   kGameSelect, kResult,
                       kLeaderboard, kHowToPlay, kAlert,      kBattleStart};
    for (int team = 0; team < rallyon::kTeamCount; ++team)
        state.teamLogoSprites.push_back(*rallyon_art::teamLogo(team));
    state.bgSfx = sound(app, object, "music_menu.ogg", true);
    state.bgSfx->setVolume(0.5f);
    return object;
}

// Registers the builders without running them. This is what lets the screens depend on teams and
// games that are not known yet at this point.
void registerTemplates(App& app) {
    app.registerTemplate(RallyonUtility::kTemplate, shellState);
    app.registerTemplate(rallyon::rallyon_Preloader::kTemplate, preloader);
    app.registerTemplate(kYourTeam, chooseTeam);
    app.registerTemplate(kOppTeam, chooseOppTeam);
    app.registerTemplate(kGameSelect, chooseGame);
    app.registerTemplate(kResult, resultScreen);
    app.registerTemplate(kLeaderboard, leaderboard);
    app.registerTemplate(kLeaderboardCell, leaderboardCell);
    app.registerTemplate(kHowToPlay, howToPlay);
    app.registerTemplate(kAlert, alertDialog);
    app.registerTemplate(kBattleStart, battleStart);
}

// --- scenes

void buildLanding(App& app) {
    camera2d(app, kBackdrop);
    GameObject& canvas = engine::createCanvas(app, "Canvas");
    auto& splash = canvas.addComponent<shell::SplashUI>();
    // The landing screen gets template names and not objects, so the state and the loading overlay
    // need not exist while it is being built.
    splash.rallyonPrefab = RallyonUtility::kTemplate;
    splash.loaderPrefab = rallyon::rallyon_Preloader::kTemplate;
    GameObject& backdrop = fullScreen(app, "backdrop", canvas.transform());
    backdrop.addComponent<engine::Image>();
    shell::kit::screenGradient(backdrop);
    // The eight logos on a circle around the name.
    for (int team = 0; team < rallyon::kTeamCount; ++team) {
        // The angle starts at the top and runs clockwise because sine gives x and cosine y: team 0
        // is at (0, 600), and with eight teams team 2 is at (340, 260).
        const float a = 2 * 3.14159265f * static_cast<float>(team) / rallyon::kTeamCount;
        picture(app, "logo" + std::to_string(team), canvas.transform(),
                {340 * std::sin(a), 260 + 340 * std::cos(a)}, {170, 170},
                rallyon_art::teamLogo(team));
    }
    // The name as the other games' title art: a ribbon 130 high whose middle is at 290.
    shell::kit::TitleArt art{"Rallyon", "", shell::kit::palette::kGold, Color::fromBytes(24, 150, 90), {}};
    shell::kit::titleArt(app, "title", canvas.transform(), {0, 174}, {540, 382}, art);
    captionIn(label(app, "subtitle", canvas.transform(), {0, 190}, {440, 60}, 40), "Team Battle",
              "टीम मुकाबला");
    splash.bottomMsgTxt = label(app, "bottom", canvas.transform(), {0, -330}, {900, 170}, 50);
    engine::Ref<shell::SplashUI> target(splash);
    // The caption is put together once, from the texts current when the scene is built, so a later
    // change of language does not reach it by itself.
    button(app, "play", canvas.transform(), {0, -560}, {520, 170}, Tone::Go,
           "\u25b6  " + shell::currentTexts().playMsg, [target] {
               if (target) target->onPlayClick();
           });
    // The splash keeps the button's object and not its caption, so it can switch the whole button
    // on or off.
    splash.backBtn =
        button(app, "back", canvas.transform(), {-440, 840}, {130, 110}, Tone::Neutral, "<",
               [target] {
                   if (target) target->onExitApp();
               })
            .face.gameObject();
}

void buildMenu(App& app) {
    camera2d(app, kBackdrop);
    // Reached without the landing screen (a test, a direct menu load): the state first.
    if (!RallyonUtility::Inst) app.instantiate(RallyonUtility::kTemplate);
    GameObject& canvas = engine::createCanvas(app, "Canvas");
    // MenuUI is added last, once the state and a canvas to hold its screens exist.
    fullScreen(app, "MenuUI", canvas.transform()).addComponent<rallyon::MenuUI>();
}

}  // namespace

// The scenes refer to the templates by name, so the templates are registered first and are there
// whichever scene is loaded.
void registerRallyonShellScenes(App& app) {
    registerTemplates(app);
    app.registerScene("rallyon", buildLanding);
    app.registerScene("Rallyon_Menu", buildMenu);
}

}  // namespace scenes
