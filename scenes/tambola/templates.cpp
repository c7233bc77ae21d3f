// The Tambola scene's templates: game cells, tickets, balls, board numbers, leaderboard and
// winner rows, and the game-over and missed-game popups.
#include "scenes/tambola/parts.h"

namespace scenes::tambola_parts {
namespace {

// A template's root: a widget of its own size, made without a parent (instantiate places it).
GameObject& templateRoot(App& app, std::string name, Vec2 size) {
    GameObject& root = engine::createWidget(app, std::move(name), nullptr);
    rectOf(root).setSize(size);
    return root;
}

// Wires a clickable card into tambola_game_cell: the method makes each widget, then stores it in
// the cell's matching field. Labels made without text stay blank here, and the component holds the
// pointers through which they can be filled.
GameObject& buildGameCell(App& app) {
    GameObject& root = templateRoot(app, "gameCell", kCellSize);
    auto& cell = root.addComponent<tambola::tambola_game_cell>();
    // One handler serves the card and both icon buttons, so cell.onClick has to tell them apart by
    // its string; the card sends "game". The lambda keeps a reference to the component, so it must
    // not outlive this root.
    const Handler onClick = [&cell](const std::string& str) { cell.onClick(str); };
    GameObject& card = kit::panel(app, "card", root.transform(), {0, 0}, kCellSize, Surface::Card);
    card.addComponent<engine::Button>().sendOnClick(onClick, "game");
    // Everything below hangs off the card, not the root, so all positions are offsets from the
    // card's centre.
    Transform& at = card.transform();

    GameObject& thumb = kit::widget(app, "thumbnail", at, {-235, 12}, {160, 160});
    auto& picture = thumb.addComponent<engine::RawImage>();
    picture.texture = art::pictureWell().texture;
    // Keeps the picture out of raycasts, so a tap on it is left to the card's button.
    picture.raycastTarget = false;
    auto& loader = thumb.addComponent<shell::IMGLoader>();
    loader.icon = picture;
    cell.thumbnailBanner = loader;

    // Entry 2 is just the starting tint; the cell gets the whole table further down. The table
    // must keep at least three entries.
    GameObject& badge = tinted(app, "statusBg", at, {-235, 100}, {150, 42}, kBadgeColours[2]);
    cell.statusBgImg = badge;
    cell.statustxt = &textLabel(app, "status", badge.transform(), {0, 0}, {140, 36}, TextStyle::Caption);

    GameObject& strip = tinted(app, "nameBg", at, {85, 88}, {460, 58}, kNameColours[0]);
    cell.nameBgImg = strip;
    cell.nametxt = &textLabel(app, "name", strip.transform(), {0, 0}, {430, 50}, TextStyle::Heading);

    // The empty braces fill the text argument only to reach the anchor after it. Prize, host and
    // joined share x -10, width 270 and left alignment, so their text starts on one line whatever
    // its length.
    cell.amounttxt = &textLabel(app, "prize", at, {-10, 30}, {270, 48}, TextStyle::Value, {},
                            engine::TextAnchor::MiddleLeft);
    cell.amounttxt->color = kit::palette::kGold;
    cell.hosttxt = &textLabel(app, "host", at, {-10, -18}, {270, 40}, TextStyle::Caption, {},
                          engine::TextAnchor::MiddleLeft);
    cell.joinTxt = &textLabel(app, "joined", at, {-10, -60}, {270, 40}, TextStyle::Caption, {},
                          engine::TextAnchor::MiddleLeft);

    // The cell gets the holder and its text separately; the text is a child, so switching the
    // holder off hides both.
    GameObject& time = kit::panel(app, "timeHolder", at, {235, 10}, {170, 90}, Surface::Inset);
    cell.timeHolder = time;
    cell.timeTxt = &textLabel(app, "time", time.transform(), {0, 0}, {160, 80}, TextStyle::Body);

    GameObject& join = tinted(app, "joinHolder", at, {235, -80}, {170, 60}, Color::fromBytes(40, 150, 90));
    cell.joinHolder = join;
    cell.joinWinnerTxt = &textLabel(app, "action", join.transform(), {0, 0}, {160, 50}, TextStyle::Button);

    cell.notifyBtn = iconButton(app, at, "notify", {-285, -95}, 52, art::bell(), onClick);
    cell.shareBtn = iconButton(app, at, "share", {-215, -95}, 52, art::share(), onClick);
    // The mark lies over the space of the notify and share buttons: it spans x -320 to -150, they
    // span -311 to -189. It therefore starts hidden, and showing it with them up would draw one
    // over the other.
    GameObject& verified = kit::widget(app, "drawVerified", at, {-235, -95}, {170, 44});
    kit::image(app, "tick", verified.transform(), {-62, 0}, {38, 38}, art::tick());
    textLabel(app, "text", verified.transform(), {18, 0}, {124, 40}, TextStyle::Caption, "draw verified");
    verified.setActive(false);
    cell.verifiedMark = verified;

    cell.nameBgClrs = kNameColours;
    cell.statusBgClrs = kBadgeColours;
    return root;
}

// Builds the paper with a grid of 3 rows by 9 columns, each place having its own disc, number,
// outline and particle burst.
GameObject& buildTicket(App& app) {
    GameObject& root = templateRoot(app, "ticketCell", kTicketSize);
    auto& paper = root.addComponent<engine::Image>();
    paper.sprite = art::ticketPaper();
    paper.borderLeft = paper.borderRight = paper.borderTop = paper.borderBottom = 16;
    paper.raycastTarget = false;
    // Cells are 64 wide, so a step of 70 leaves 6 units between neighbours.
    constexpr float kStep = 70;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 9; ++col) {
            // The name is the row digit followed by the column digit, not the number printed: row
            // 2, column 7 is "27". Offsets centre the grid, with y growing upwards: row 0, column
            // 0 lies at (-280, 70) and row 1, column 4 at (0, 0).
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
            // The outline is made ready but off; the cell keeps it in _tapOutline to switch on
            // later.
            outline.setEnabled(false);
            cell._tapOutline = outline;
            cell._ticketNumberTxt = numberLabel(app, "number", cellObject.transform(), {50, 40});
            GameObject& burst = kit::widget(app, "burst", cellObject.transform(), {0, 0}, {10, 10});
            auto& particles = burst.addComponent<engine::ParticleSystem>();
            particles.coneAngle = 180;
            particles.startColor = kit::palette::kGold;
            particles.startLifetime = 0.6f;
            // Seeds run from 1 (row 0, column 0) to 27 (row 2, column 8), so no two cells of a
            // ticket share one, while the same place on another ticket repeats it.
            particles.randomSeed = static_cast<std::uint64_t>(row * 9 + col + 1);
            cell._ticketParticle = particles;
        }
    }
    // Added last, once all 27 cells are in place. No cell is handed to it here, so any code that
    // looks them up depends on the names and child order set above.
    root.addComponent<tambola::ticket_cell>();
    return root;
}

// The face gets no sprite here: the ball component holds both the image and the full set of faces
// to pick from.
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

// Uses the same disc and outline colour as a ticket's cell, at 56 units instead of 64 and without
// particles; restyle both together to keep them alike.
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
    // Centres and widths go together: the parts span -325 to -215, -205 to 145 and 155 to 325,
    // leaving gaps of 10 and a margin of 5 at either end of the 660-unit row. Changing one width
    // means moving its neighbours.
    const float xs[3] = {-270, -30, 240};
    const float widths[3] = {110, 350, 170};
    const TextStyle styles[3] = {TextStyle::Value, TextStyle::Body, TextStyle::Value};
    for (int i = 0; i < 3; ++i) {
        // White is a neutral start, as the row carries its own colours in lineBgClrs. Index i ties
        // together _Imgs[i] and _Texts[i], so both follow the left-to-right order.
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
    // The background is 64 high in a 70-unit row, which leaves 3 units clear above and below.
    GameObject& back = tinted(app, "bg", root.transform(), {0, 0}, {660, 64}, Color::white());
    row._Img = back.getComponent<engine::Image>();
    row._name = &textLabel(app, "name", back.transform(), {-90, 0}, {440, 56}, TextStyle::Body, {},
                       engine::TextAnchor::MiddleLeft);
    row._points = &textLabel(app, "points", back.transform(), {230, 0}, {170, 56}, TextStyle::Value);
    row._points->color = kit::palette::kGold;
    // The same two colours as the leaderboard row, in the opposite order.
    row.lineBgClrs = {Color::fromBytes(58, 96, 180), Color::fromBytes(40, 66, 130)};
    return root;
}

// A popup over a screen: a dimmed layer and a panel, grown in 0.3 s.
GameObject& popupPanel(App& app, GameObject& root, Vec2 size) {
    // Stretching makes the root fill its parent, so the size passed to templateRoot is only a
    // starting value.
    rectOf(root).stretch();
    // Made before the panel, so that it is drawn beneath it.
    kit::backdrop(app, root.transform());
    return kit::panel(app, "panel", root.transform(), {0, 0}, size, Surface::Modal);
}

GameObject& buildGameOver(App& app) {
    GameObject& root = templateRoot(app, "gameoverUI", {kStageWidth, 100});
    GameObject& box = popupPanel(app, root, {600, 520});
    auto& popup = root.addComponent<tambola::tambola_gameoverUI>();
    // All three buttons share this handler, and onBtnClick chooses by the string it receives.
    const Handler onClick = [&popup](const std::string& str) { popup.onBtnClick(str); };
    textLabel(app, "title", box.transform(), {0, 200}, {540, 70}, TextStyle::Title, "Game Over");
    popup.msgTxt = &textLabel(app, "msg", box.transform(), {0, 50}, {540, 200}, TextStyle::Body);
    button(app, box.transform(), "winners", {-140, -170}, {240, 84}, Tone::Go, "Winners", onClick);
    button(app, box.transform(), "home", {140, -170}, {240, 84}, Tone::Choice, "Home", onClick);
    // At (250, 210) and 72 units square, the button ends 14 units inside the panel's top and right
    // edges; resizing the panel means moving it.
    button(app, box.transform(), "close", {250, 210}, {72, 72}, Tone::Danger, "\u00d7", onClick);
    return root;
}

GameObject& buildMissedGame(App& app) {
    GameObject& root = templateRoot(app, "missedgameUI", {kStageWidth, 100});
    GameObject& box = popupPanel(app, root, {600, 460});
    auto& popup = root.addComponent<tambola::tambola_missedgameUI>();
    textLabel(app, "title", box.transform(), {0, 170}, {540, 70}, TextStyle::Title, "Oops!");
    popup._oopsMsg = &textLabel(app, "msg", box.transform(), {0, 30}, {540, 180}, TextStyle::Body);
    // The only button here, so its string is ignored.
    button(app, box.transform(), "back", {0, -150}, {280, 84}, Tone::Go, "Back to games",
           [&popup](const std::string&) { popup.onBackClick(); });
    // The zero scale has to be set before the tween, which grows the popup from there to full
    // size; without it the popup would appear at full size at once.
    root.transform().setLocalScale(engine::Vec3(0));
    engine::tweens(app).scale(root, engine::Vec3(1), 0.3);
    return root;
}

}  // namespace

// Hands over the builders uncalled, each under its template name. buildTambolaScene runs this
// first, so the names are known before any screen is built or the utility is given its popup
// templates.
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

}  // namespace scenes::tambola_parts
