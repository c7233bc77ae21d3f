/*
 * Drives the menu of the team battle: your team, the opponent, the mini-game, and later the result
 * and the standings. MenuUI opens the screen named by the shared RallyonUtility state; the choice
 * screens write their choices into that state and read the next screen's template path from it. A
 * change of screen is a pair of slides, the new one coming in from one side while the old one
 * leaves by the other and is then destroyed. The choice screens clear their own choice in awake,
 * so stepping back to one means choosing again.
 */
#include <algorithm>

#include "engine/input/input.h"
#include "engine/json/json.h"
#include "engine/tween/tween.h"
#include "rallyon/shell/shell.h"

namespace rallyon {
namespace {

constexpr double kSlideSeconds = 0.3;
constexpr float kChosenScale = 1.1f;

bool backPressed(engine::App& app) {
    return engine::input(app).getKeyDown(engine::Key::Escape);
}

shell::game_utility* launcher() {
    return shell::game_utility::Inst;
}

void toast(std::string_view text) {
    if (shell::game_utility* launch = launcher()) launch->ShowToastMsg(text, 2);
}

// "\"3\"" and "3" both read 3.
std::string unquoted(std::string text) {
    // The size is tested first: front and back need a non-empty string, and a lone quote would
    // otherwise match as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// --- sliding screens

engine::GameObject* openScreen(engine::App& app, const std::string& templatePath,
                               engine::Transform& parent, SlidingScreen::Direction direction) {
    engine::GameObject* made = app.instantiate(templatePath, &parent);
    if (!made) {
        app.log().error("rallyon: no screen template \"" + templatePath + "\"");
        return nullptr;
    }
    // A template without a SlidingScreen is still returned, just left where it was made.
    if (SlidingScreen* screen = made->getComponent<SlidingScreen>()) {
        // On a stage 1080 wide, a forward screen starts at x = 1080 and a backward one at -1080;
        // both slide to 0.
        const float from = direction == SlidingScreen::Direction::Forward ? screen->stageWidth()
                                                                          : -screen->stageWidth();
        engine::Vec3 at = made->transform().localPosition();
        // Must come before slideIn, which takes its y and z from the current position and moves x
        // to 0.
        made->transform().setLocalPosition({from, at.y, at.z});
        screen->slideIn();
    }
    return made;
}

void SlidingScreen::slideIn() {
    engine::Vec3 at = transform().localPosition();
    engine::tweens(app()).moveLocal(gameObject(), {0, at.y, at.z}, kSlideSeconds);
}

void SlidingScreen::slideOut(Direction direction) {
    // Leaves on the side opposite to where a new screen enters for the same direction, so the two
    // move together.
    const float to = direction == Direction::Forward ? -stageWidth() : stageWidth();
    engine::Vec3 at = transform().localPosition();
    engine::GameObject& self = gameObject();
    // The screen destroys itself at the end of the slide, so callers must not keep a pointer to it
    // past that.
    engine::tweens(app()).moveLocal(self, {to, at.y, at.z}, kSlideSeconds).setOnComplete([&self] {
        self.app().destroy(self);
    });
}

void SlidingScreen::openNext(const std::string& templatePath, Direction direction) {
    // A second tap during the slide would otherwise open another screen on top of the first.
    if (isSliding()) return;
    // The new screen becomes a sibling of this one, so this one must have a parent.
    openScreen(app(), templatePath, *transform().parent(), direction);
    slideOut(direction);
}

bool SlidingScreen::isSliding() const {
    // The second test covers the time between the end of the slide and the actual removal of the
    // object.
    return engine::tweens(app()).isTweening(gameObject()) || gameObject().isDestroying();
}

float SlidingScreen::stageWidth() const {
    engine::Transform* parent = transform().parent();
    const auto* rect =
        parent ? parent->gameObject().getComponent<engine::RectTransform>() : nullptr;
    // Without a parent rectangle the width of the whole screen stands in, which still puts the
    // start position off to the side.
    return rect ? rect->size().x : static_cast<float>(app().screenWidth());
}

// --- choice screens

void ChoiceScreen::resetPictures() {
    for (auto& picture : pictures) {
        if (!picture) continue;
        // colors[1] is the bright look and colors[0] the dimmed one. Before a choice every picture
        // is bright, so none looks ruled out.
        picture->color = colors[1];
        picture->gameObject().transform().setLocalScale(engine::Vec3(1));
    }
}

void ChoiceScreen::highlight(int chosen) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        engine::Image* picture = pictures[i].get();
        // An empty slot is skipped but keeps its index, so the pictures after it still match their
        // team or game.
        if (!picture) continue;
        // An index that matches no picture, such as -1, dims them all.
        const bool isChosen = static_cast<int>(i) == chosen;
        picture->color = colors[isChosen ? 1 : 0];
        picture->gameObject().transform().setLocalScale(engine::Vec3(isChosen ? kChosenScale : 1));
    }
}

void ChoiceScreen::caption(engine::Ref<engine::Text>& text, const std::string& value) {
    localize(text.get(), value);
}

namespace {

// The array is taken by reference with its size, so a screen with another number of names doesn't
// compile.
void nameTeams(engine::Ref<engine::Text> (&names)[kTeamCount]) {
    for (int team = 0; team < kTeamCount; ++team)
        localize(names[team].get(), teamName(launcher(), team));
}

}  // namespace

void ChooseTeamUI::awake() {
    // -1 means no team yet, and "next" refuses to go on while it stands.
    if (RallyonUtility* state = RallyonUtility::Inst) state->yourTeamId = -1;
}

void ChooseTeamUI::start() {
    resetPictures();
    caption(titleTxt, shell::currentTexts().selectTeamMsg);
    caption(prevTxt, shell::currentTexts().backMsg);
    caption(nextTxt, shell::currentTexts().nextMsg);
    nameTeams(teamNames);
}

void ChooseTeamUI::update() {
    // The back key is ignored during a slide, when this screen may already be on its way out.
    if (backPressed(app()) && !isSliding()) onClick("back");
}

void ChooseTeamUI::onTeamSelect(int team) {
    RallyonUtility* state = RallyonUtility::Inst;
    // Ids outside 0 to kTeamCount - 1 are dropped here, so a stored team is either -1 or a real
    // index.
    if (!state || team < 0 || team >= kTeamCount) return;
    state->yourTeamId = team;
    highlight(team);
}

void ChooseTeamUI::onClick(const std::string& str) {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    if (str == "next") {
        if (state->yourTeamId < 0)
            toast("Please select your team");
        else
            openNext(state->templates.oppTeam, Direction::Forward);
    } else if (str == "back") {
        // This is the first step of the flow, so going back loads a scene instead of sliding to
        // another screen.
        app().loadScene("rallyon");
    }
}

void ChooseOppTeamUI::awake() {
    if (RallyonUtility* state = RallyonUtility::Inst) state->oppTeamId = -1;
}

void ChooseOppTeamUI::start() {
    resetPictures();
    caption(titleTxt, shell::currentTexts().chooseOpponentMsg);
    caption(prevTxt, shell::currentTexts().changeTeamMsg);
    caption(nextTxt, shell::currentTexts().nextMsg);
    nameTeams(teamNames);
    // The home team cannot play itself: its button is not offered at all.
    const RallyonUtility* state = RallyonUtility::Inst;
    // With no home team this is -1, which equals no picture's index, so every button stays on
    // offer.
    const int home = state ? state->yourTeamId : -1;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i]) pictures[i]->gameObject().setActive(static_cast<int>(i) != home);
}

void ChooseOppTeamUI::update() {
    if (backPressed(app()) && !isSliding()) onClick("prev");
}

void ChooseOppTeamUI::onTeamSelect(int team) {
    RallyonUtility* state = RallyonUtility::Inst;
    // Repeats the rule of the hidden button, so a call that doesn't come from a button can't pair
    // a team with itself either.
    if (!state || team < 0 || team >= kTeamCount || team == state->yourTeamId) return;
    state->oppTeamId = team;
    highlight(team);
}

void ChooseOppTeamUI::onClick(const std::string& str) {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    if (str == "next") {
        if (state->oppTeamId < 0)
            toast("Please select opponent team");
        else
            openNext(state->templates.gameSelect, Direction::Forward);
    } else if (str == "prev") {
        // The team screen is made anew, and its awake clears yourTeamId; the home team has to be
        // picked again.
        openNext(state->templates.yourTeam, Direction::Back);
    }
}

void ChooseGameUI::awake() {
    // With the name empty, showModes in start finds no game and keeps the mode row hidden.
    if (RallyonUtility* state = RallyonUtility::Inst) state->gameName.clear();
}

void ChooseGameUI::start() {
    resetPictures();
    caption(titleTxt, shell::currentTexts().chooseGameMsg);
    caption(prevTxt, shell::currentTexts().backMsg);
    caption(nextTxt, shell::currentTexts().playMsg);
    showModes();
}

void ChooseGameUI::update() {
    if (backPressed(app()) && !isSliding()) onClick("prev");
}

void ChooseGameUI::onGameSelect(int index) {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    const MiniGames& games = miniGames(app());
    // Null just when no game is registered; an index out of range is moved to the nearest end.
    const MiniGame* game = games.at(index);
    if (!game) return;
    state->gameName = game->scene;
    // Asks for the index again because the given one may have been clamped: with three games,
    // index 5 chooses entry 2, and card 2 must light up.
    highlight(games.indexOf(game->scene));
    showModes();
}

void ChooseGameUI::onModeSelect(GameMode mode) {
    if (RallyonUtility* state = RallyonUtility::Inst) state->_gameMode = mode;
    // Repaints the two mode buttons from the state just written.
    showModes();
    shell::game_utility* launch = launcher();
    // The keys are announced just for local play, where a second person needs to know them.
    if (mode == GameMode::LocalPlayer && launch) launch->ShowToastMsg(secondPlayerKeys(), 1);
}

// The mode row shows only for a chosen game that a second person can play; the chosen mode is
// the bright one.
void ChooseGameUI::showModes() {
    const RallyonUtility* state = RallyonUtility::Inst;
    const bool offered = state && miniGames(app()).hasLocalMode(state->gameName);
    if (engine::GameObject* row = modeRow.get()) row->setActive(offered);
    if (!state) return;
    const bool local = state->_gameMode == GameMode::LocalPlayer;
    for (int i = 0; i < 2; ++i) {
        // Button 0 is the AI and button 1 the second person. In local mode i = 1 gives true ==
        // true and is bright, while i = 0 gives false == true and is dim; in AI mode it is the
        // other way round.
        if (engine::Image* button = modeButtons[static_cast<std::size_t>(i)].get())
            button->color = colors[(i == 1) == local ? 1 : 0];
    }
}

void ChooseGameUI::onClick(const std::string& str) {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    if (str == "next") {
        if (state->gameName.empty()) {
            toast("Please select game");
            return;
        }
        // The mode outlives a change of game, so a local choice made for one game must not reach a
        // game that can't offer it. This has to happen before the scene loads.
        if (!miniGames(app()).hasLocalMode(state->gameName)) state->_gameMode = GameMode::AIPlayer;
        if (shell::game_utility* launch = launcher()) launch->NativeTrackingEvents(state->gameName);
        app().loadScene(state->gameName);
    } else if (str == "prev") {
        openNext(state->templates.oppTeam, Direction::Back);
    } else if (str == "ai") {
        onModeSelect(GameMode::AIPlayer);
    } else if (str == "local") {
        onModeSelect(GameMode::LocalPlayer);
    }
}

// --- menu host

void MenuUI::awake() {
    Inst = this;
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) {
        app().log().error("rallyon: the menu opened without the team battle's state");
        return;
    }
    const ScreenTemplates& t = state->templates;
    // The fallback for a selection that matches no case: the flow starts at the first screen.
    const std::string* chosen = &t.yourTeam;
    switch (state->_menuSelection) {
        case menuSelection::YourTeam:
            chosen = &t.yourTeam;
            break;
        case menuSelection::OppTeam:
            chosen = &t.oppTeam;
            break;
        case menuSelection::GameSelect:
            chosen = &t.gameSelect;
            break;
        case menuSelection::Result:
            chosen = &t.result;
            break;
    }
    openScreen(app(), *chosen, transform(), SlidingScreen::Direction::Forward);
}

void MenuUI::onEnable() {
    // Background music follows the menu: on while it is enabled, off when it is disabled, as when
    // a game's scene takes over.
    if (RallyonUtility* state = RallyonUtility::Inst) state->playBg(true);
}

void MenuUI::onDisable() {
    if (RallyonUtility* state = RallyonUtility::Inst) state->playBg(false);
}

// --- result

namespace {

// A picture alone leaves a new player guessing what a cross or an equals sign means.
std::string headline(RallyonResult result) {
    if (result == RallyonResult::win) return shell::currentTexts().CongratulationText;
    if (result == RallyonResult::lost) return shell::currentTexts().LostText;
    // Any result other than a win or a loss reads as a tie. Its words are kept here in two
    // languages, with English when there is no launcher.
    const shell::game_utility* launch = launcher();
    return !launch || launch->gameLanguage == "en"
               ? "It\u2019s a tie!"
               : "\u092e\u0941\u0915\u093e\u092c\u0932\u093e \u092c\u0930\u093e\u092c\u0930 "
                 "\u0930\u0939\u093e!";
}

}  // namespace

void ResultUI::awake() {
    // The slides between screens run on game time, so a scale left at 0 by the battle would hold
    // this screen off stage.
    app().setTimeScale(1);
    const RallyonUtility* state = RallyonUtility::Inst;
    engine::AudioSource* sound = resultSfx.get();
    if (!state || !sound) return;
    // Clip 0 is for a win; a loss and a tie share clip 1, so resultClips needs both.
    sound->clip = resultClips[state->gameResult == RallyonResult::win ? 0 : 1];
    sound->play();
}

void ResultUI::start() {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    // Stop followed by play starts the music again from its beginning.
    if (engine::AudioSource* music = state->bgSfx.get()) {
        music->stop();
        music->play();
    }
    if (shell::game_utility* launch = launcher())
        launch->NativeAdvertiseEvents("orbo_showInterstitialAd");
    if (scoreTxt) scoreTxt->text = state->resultScore;
    // The pictures stand in the order of the RallyonResult values, so exactly the one whose index
    // equals the result is shown; reordering that enum would swap them.
    for (std::size_t i = 0; i < resultPictures.size(); ++i)
        if (resultPictures[i])
            resultPictures[i]->setActive(static_cast<int>(i) ==
                                         static_cast<int>(state->gameResult));
    localize(headlineTxt.get(), headline(state->gameResult));
    localize(playTxt.get(), shell::currentTexts().playAgainMsg);
    localize(exitTxt.get(), shell::currentTexts().exitMsg);
    localize(titleTxt.get(), shell::currentTexts().rallyonStandingMsg);
    localize(gamesTxt.get(), shell::currentTexts().playAnotherGameMsg);
    localize(teamsTxt.get(), shell::currentTexts().playWithAnotherTeamMsg);
}

void ResultUI::update() {
    // The standings over this screen take the back key themselves.
    if (backPressed(app()) && !app().findComponent<LeaderboardUI>()) onClick("exit");
}

void ResultUI::onClick(const std::string& str) {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    if (str == "play") {
        // The teams and the mode stay in the state, so this replays the same match.
        app().loadScene(state->gameName);
    } else if (str == "exit") {
        // One dialog at a time: a repeated back key must not ask for a second.
        if (!state->isAlertOpen())
            state->openAlert("exitalert", shell::currentTexts().AlertText,
                             shell::currentTexts().ExitMsg2);
    } else if (str == "games" && !state->isAlertOpen()) {
        openNext(state->templates.gameSelect, Direction::Forward);
    } else if (str == "teams" && !state->isAlertOpen()) {
        openNext(state->templates.yourTeam, Direction::Forward);
    } else if (str == "standings" && !state->isAlertOpen()) {
        // Uses openScreen and not openNext, so this result screen stays in place below and is
        // there again when the standings close.
        engine::GameObject* board = openScreen(app(), state->templates.leaderboard,
                                               *transform().parent(), Direction::Forward);
        // The rows are filled in right after the slide has begun; a template that is missing or
        // has no LeaderboardUI is left without them.
        if (LeaderboardUI* ui = board ? board->getComponent<LeaderboardUI>() : nullptr)
            ui->Init(standingsJson(readStandings(app())));
    }
}

// --- leaderboard

void LeaderboardCell::Init(const std::string& teamId, const std::string& teamPoint, int position) {
    // Stays -1 when the text is no number: stoi throws on "" or "x" and on a value too large for
    // int. The row then still shows its rank and points, but gets no logo and no name.
    int id = -1;
    try {
        id = std::stoi(teamId);
    } catch (const std::exception&) {
        app().log().warning("rallyon: a standing without a team id: \"" + teamId + "\"");
    }
    const RallyonUtility* state = RallyonUtility::Inst;
    // The logo is bounded by the loaded sprites and the name below by kTeamCount, so a short
    // sprite list costs just the picture.
    if (logo && state && id >= 0 && id < static_cast<int>(state->teamLogoSprites.size()))
        logo->sprite = state->teamLogoSprites[static_cast<std::size_t>(id)];
    if (rankTxt) rankTxt->text = "#" + std::to_string(position);
    if (pointTxt) pointTxt->text = teamPoint;
    if (id >= 0 && id < kTeamCount) localize(nameTxt.get(), teamName(launcher(), id));
}

void LeaderboardUI::awake() {
    localize(titleTxt.get(), shell::currentTexts().rallyonStandingMsg);
    localize(rankTxt.get(), shell::currentTexts().teamRankMsg);
    localize(nameTxt.get(), shell::currentTexts().teamNameMsg);
    localize(pointTxt.get(), shell::currentTexts().teamPointMsg);
}

void LeaderboardUI::update() {
    if (backPressed(app()) && !isSliding()) close();
}

void LeaderboardUI::close() {
    // Checked here as well as in update, because close can be called from elsewhere, and a second
    // slide would schedule the removal twice.
    if (!isSliding()) slideOut(Direction::Back);
}

void LeaderboardUI::Init(std::string_view data) {
    engine::json::Parsed<engine::json::Node> parsed = engine::json::parse(data);
    // The value is looked at only after a successful parse. On failure the board keeps its
    // headings and gets no rows.
    if (!parsed.ok() || parsed.value.kind() != engine::json::Kind::array) {
        app().log().error("rallyon: the standings are no JSON array");
        return;
    }
    // Without a content area the rows go directly under this screen.
    engine::Transform* parent = content ? content.get() : &transform();
    for (std::size_t i = 0; i < parsed.value.size(); ++i) {
        const engine::json::Node row = parsed.value.element(i);
        engine::GameObject* made = app().instantiate(cellTemplate, parent);
        LeaderboardCell* cell = made ? made->getComponent<LeaderboardCell>() : nullptr;
        // Gives up at the first failure, since every further row uses the same template.
        if (!cell) {
            app().log().error("rallyon: no leaderboard cell template \"" + cellTemplate + "\"");
            return;
        }
        // The rank is the place in the array, counted from 1. Nothing is sorted here, so the data
        // must arrive with the best team first.
        cell->Init(unquoted(row["teamId"].printed()), unquoted(row["teamPoint"].printed()),
                   static_cast<int>(i) + 1);
    }
    // Runs once after the last row, so that the layout takes in all of them.
    if (auto* layout = parent->gameObject().getComponent<engine::VerticalLayoutGroup>())
        layout->layout();
}

std::vector<LeaderboardCell*> LeaderboardUI::cells() const {
    // Gathered afresh from the children on each call, so the result matches the rows there at that
    // moment.
    return gameObject().getComponentsInChildren<LeaderboardCell>();
}

}  // namespace rallyon
