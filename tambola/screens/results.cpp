// After and around a game: completed games, leaderboards, the live winners, and the two popups.
#include <map>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "shell/launch/launch.h"
#include "tambola/screens/screens.h"

namespace tambola {

// --- tambola_completedUI

void tambola_completedUI::onShow() {
    setSoundIcons(soundOnOff);
    if (tambola_utility* utility = tambola_utility::instance) utility->_state = currentUI::complete;
    showPreloader();
    setShown(true);
    // Each opening starts from an empty list, and page 1 then replaces the stored games as well.
    if (gameRect) clearChildren(*gameRect);
    if (scroll) scroll->toTop();
    getCompleteGameListing(1);
}

// Each reply asks for the page after it, so the whole list comes in one page at a time. If page 1
// names 2, page 2 names 3 and page 3 names 0, three requests are made.
void tambola_completedUI::getCompleteGameListing(std::int32_t page) {
    startRoutine(post<getCompleteListing>(
        app(), "getCompletedGames", {{"page", std::to_string(page)}}, {.checkInternet = true},
        [this, page](getCompleteListing listing) {
            // Read before the listing is moved into gameList below.
            const std::int32_t next = listing.data.next_page_number;
            if (page == 1) {
                gameList = std::move(listing);
                if (next > 0) getCompleteGameListing(next);
                // Takes the games from gameList, because listing has been moved from by now.
                addCells(gameList.data.games);
                return;
            }
            // Only the new page gets cells, since those of earlier pages are already in the list.
            // The stored games then grow by the same page, so both stay in step.
            addCells(listing.data.games);
            auto& games = gameList.data.games;
            games.insert(games.end(), listing.data.games.begin(), listing.data.games.end());
            if (next > 0) getCompleteGameListing(next);
        }));
}

void tambola_completedUI::addCells(const std::vector<gameDetail>& games) {
    if (!gameRect) return;
    for (const gameDetail& game : games) {
        engine::GameObject* made = app().instantiate(tambolaGameCellPrefab, gameRect.get());
        // If one cell can't be made the rest are not tried; the games remain in gameList.
        if (!made) return;
        if (auto* cell = made->getComponent<tambola_game_cell>()) cell->Init(game, "complete");
    }
}

void tambola_completedUI::onUIBtnClick(const std::string& str) {
    if (str == "back")
        tambola_utility::OnTambolaUI(screen::menu);
    else if (str == "sound")
        flipSound(soundOnOff);
}

// --- CategoryBoard

void CategoryBoard::start(const gameDetail& game, std::string_view status) {
    // Kept for load(), which takes the game id from here. Nothing is requested yet, so a board has
    // to be started before it is loaded.
    _gameInfo = game;
    if (_gameCell) _gameCell->Init(game, status);
    if (rows) clearChildren(*rows);
    if (emptyNote) emptyNote->setActive(false);
}

void CategoryBoard::load(std::string category) {
    engine::net::FormFields form{{"game_id", std::to_string(_gameInfo.id)}};
    // With no category the field is left out and the server picks one; UpdateData() then learns
    // from is_default which tab that is.
    if (!category.empty()) form.emplace_back("category", category);
    startRoutine(post<leaderboardListing>(
        app(), "leaderBoard", std::move(form),
        {.checkInternet = true, .quiet = false, .logPrefix = "getLeaderboardListing: "},
        [this](leaderboardListing listing) { UpdateData(listing); }));
}

void CategoryBoard::UpdateData(const leaderboardListing& listing) {
    // A copy is kept because onSlagClick() later looks up the clicked tab's slug in it.
    _leaderobardData = listing;
    hasListing = true;
    // The rows are replaced on every reply, so switching categories never mixes their users.
    if (rows) clearChildren(*rows);
    for (const leaderboardUser& user : listing.data.leaderboard.users) addRow(user);
    if (emptyNote) emptyNote->setActive(listing.data.leaderboard.users.empty());
    const auto& events = listing.data.events;
    for (std::size_t i = 0; i < _slagBtns.size() && i < events.size(); ++i) {
        const Events& category = events[i];
        // The default is adopted only while no category is chosen, so a tab the user picked stays
        // picked. It is set before the highlight below, so the default tab lights up in this same
        // pass.
        if (category.is_default == 1 && _category.empty()) _category = category.slug;
        engine::GameObject* tab = _slagBtns[i].get();
        // A tab is read by child order: 0 is the highlight, 1 the title and 2 the winner count.
        // One with fewer children is skipped.
        if (!tab || tab->transform().childCount() < 3) continue;
        tab->transform().child(0).gameObject().setActive(category.slug == _category);
        if (auto* title = tab->transform().child(1).gameObject().getComponent<engine::Text>())
            title->text = category.title;
        if (auto* count = tab->transform().child(2).gameObject().getComponent<engine::Text>())
            count->text = category.getwinner_totalRatio();
    }
}

void CategoryBoard::onSlagClick(int index) {
    const auto& events = _leaderobardData.data.events;
    // Until the first reply there are no slugs to choose from. The negative test stands before the
    // cast, which would turn -1 into a huge index.
    if (!hasListing || index < 0 || static_cast<std::size_t>(index) >= events.size()) {
        toast("Invalid selection!");
        return;
    }
    engine::GameObject* tab =
        static_cast<std::size_t>(index) < _slagBtns.size() ? _slagBtns[index].get() : nullptr;
    // The highlight marks the category being shown, so clicking that tab again sends no request.
    if (tab && tab->transform().childCount() > 0 &&
        tab->transform().child(0).gameObject().activeSelf())
        return;  // already shown
    // Stored before loading, so that UpdateData() moves the highlight to this tab when the reply
    // comes. Until then the old tab stays lit.
    _category = events[static_cast<std::size_t>(index)].slug;
    showPreloader();
    load(_category);
}

// --- tambola_leaderboardUI

void tambola_leaderboardUI::Init(const gameDetail& game) {
    // Only stores the game and prepares the board; the request waits for onShow().
    start(game, "complete");
}

void tambola_leaderboardUI::onShow() {
    // An empty category lets the server's default win again, and without a listing the tabs refuse
    // clicks until the new reply is in.
    _category.clear();
    hasListing = false;
    setShown(true);
    // The header's picture loads only once it is on screen.
    if (_gameCell) _gameCell->Init(_gameInfo, "complete");
    showPreloader();
    load({});
}

void tambola_leaderboardUI::addRow(const leaderboardUser& user) {
    engine::GameObject* made = app().instantiate(rowPrefab, rows.get());
    // A prefab that can't be made or lacks the cell component just leaves this user out.
    if (auto* row = made ? made->getComponent<tambola_leaderboardCell>() : nullptr) row->Init(user);
}

void tambola_leaderboardUI::onUIBtnClick(const std::string& str) {
    if (str == "back") tambola_utility::OnTambolaUI(screen::menu);
}

// --- tambola_winnerUI

void tambola_winnerUI::Init(const gameDetail& game) {
    start(game, "live");
}

// Opens and closes its own panel without the screen switch. The play screen therefore stays shown
// beneath it and goes on following the calls.
void tambola_winnerUI::openWinnerUI(bool isOpen) {
    if (!isOpen) {
        setShown(false);
        return;
    }
    // Forgets the tab chosen last time, so each opening starts from the default category.
    _category.clear();
    hasListing = false;
    setShown(true);
    if (_gameCell) _gameCell->Init(_gameInfo, "live");
    // The live game's winners so far, in the server's default category first.
    load({});
}

void tambola_winnerUI::addRow(const leaderboardUser& user) {
    engine::GameObject* made = app().instantiate(rowPrefab, rows.get());
    if (auto* row = made ? made->getComponent<tambola_winnerCell>() : nullptr) row->Init(user);
}

void tambola_winnerUI::onUIBtnClick(const std::string& str) {
    if (str == "back") openWinnerUI(false);
}

// --- rows

void tambola_leaderboardCell::Init(const leaderboardUser& user) {
    // The texts are bound by position: rank, name, then the points as rupees.
    if (_Texts[0]) _Texts[0]->text = user.rank;
    if (_Texts[1]) _Texts[1]->text = user.name;
    if (_Texts[2]) _Texts[2]->text = "₹ " + user.points;
}

void tambola_leaderboardCell::start() {
    // The colour follows the place in the list, so the row must already be under its parent. Rows
    // 0, 2 and 4 take lineBgClrs[1], the others lineBgClrs[0].
    const bool even = transform().siblingIndex() % 2 == 0;
    for (auto& image : _Imgs) {
        if (image) image->color = lineBgClrs[even ? 1 : 0];
    }
}

void tambola_winnerCell::Init(const leaderboardUser& user) {
    if (_name) _name->text = user.name;
    if (_points) _points->text = "₹ " + user.points;
}

void tambola_winnerCell::start() {
    const bool even = transform().siblingIndex() % 2 == 0;
    // The other way round from tambola_leaderboardCell: here row 0 takes lineBgClrs[0].
    if (_Img) _Img->color = lineBgClrs[even ? 0 : 1];
}

// --- tambola_ownWinUI

namespace {

// Without a launcher the popup falls back to English.
bool inHindi() {
    const shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher && launcher->gameLanguage == "hi";
}

// The server names its categories in English; a Hindi screen names the ones we know in Hindi.
std::string hindiCategory(const std::string& slug, const std::string& title) {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"early_five", "पहले पाँच"},      {"top_line", "ऊपर की पंक्ति"},
        {"middle_line", "बीच की पंक्ति"}, {"bottom_line", "नीचे की पंक्ति"},
        {"four_corners", "चारों कोने"},   {"full_house", "फ़ुल हाउस"}};
    const auto found = names.find(slug);
    // A category not in the table keeps the server's own title, so a new one still shows a name.
    return found == names.end() ? title : found->second;
}

void setText(engine::Text* text, const std::string& value) {
    if (!text) return;
    // The launcher sets the text when there is one; without it the value is written directly.
    if (shell::game_utility* launcher = shell::game_utility::Inst)
        launcher->localizeText(*text, value, false);
    else
        text->text = value;
}

}  // namespace

void tambola_ownWinUI::awake() {
    instance = this;
    if (root) root->setActive(false);
}

// The front of waiting_ is the win on screen, and it stays there until its button is pressed. If
// two wins arrive together, the first is shown at once and the second only joins the queue;
// onBtnClick() brings it up.
void tambola_ownWinUI::announce(const Events& category, const std::string& points) {
    waiting_.push_back({category.slug, category.title, points});
    // The first of the queue is the one shown (also over a closing panel).
    if (waiting_.size() == 1) show(waiting_.front());
}

void tambola_ownWinUI::show(const Win& win) {
    // The points come as text and are shown unchanged behind the rupee sign.
    const std::string prize = "₹ " + win.points;
    if (inHindi()) {
        setText(titleTxt.get(), "बधाई हो!");
        setText(msgTxt.get(), "आपका टिकट " + hindiCategory(win.slug, win.title) + " में जीत गया!");
        setText(prizeTxt.get(), "इनाम: " + prize);
        setText(okTxt.get(), "ठीक है");
    } else {
        setText(titleTxt.get(), "Congratulations!");
        setText(msgTxt.get(), "Your ticket won " + win.title + "!");
        setText(prizeTxt.get(), "Prize: " + prize);
        setText(okTxt.get(), "OK");
    }
    // Each win grows anew, also over the one before it.
    if (popup) popup->transform().setLocalScale(engine::Vec3(0));
    growPopup(app(), root.get(), popup.get());
}

void tambola_ownWinUI::onBtnClick(const std::string& str) {
    // An empty queue means the panel is already closing. A second click then must do nothing, as
    // there is no front to remove.
    if (str != "okay" || waiting_.empty()) return;
    waiting_.pop_front();
    if (!waiting_.empty()) {
        // The popup stays open for the next win and shrinks only when the queue has run out.
        show(waiting_.front());
        return;
    }
    shrinkPopup(app(), root.get(), popup.get());
}

// --- tambola_gameoverUI

void tambola_gameoverUI::Init(const std::string& message) {
    const auto parsed = engine::json::parse(message);
    // Text that doesn't parse leaves the message blank, but the popup still opens with its
    // buttons.
    if (msgTxt) msgTxt->text = lineBreaks(parsed.ok() ? parsed.value["msg"].text() : std::string());
    // Starts at nothing, also when an open popup is reused, so the growth to full size in 0.3 is
    // seen each time.
    gameObject().transform().setLocalScale(engine::Vec3(0));
    engine::tweens(app()).scale(gameObject(), engine::Vec3(1), 0.3);
}

void tambola_gameoverUI::onBtnClick(const std::string& str) {
    if (str == "winners") {
        // Goes through the play screen's own button handler, because that knows which game the
        // winners belong to.
        if (tambola_playUI* play = tambola_playUI::instance) play->onUIBtnClick("winner");
    } else if (str == "home") {
        tambola_utility::OnTambolaUI(screen::menu);
    }
    // Reached for every button, so the popup goes away whatever was pressed.
    app().destroy(gameObject());
}

void tambola_gameoverUI::update() {
    if (!preloaderShown() && engine::input(app()).getKeyDown(engine::Key::Escape))
        app().destroy(gameObject());
}

// --- tambola_missedgameUI

void tambola_missedgameUI::start() {
    tambola_menuUI* menu = tambola_menuUI::Inst;
    if (!menu) return;
    // A reference and not a copy: the text with its line breaks is also written back into the
    // menu's listing.
    std::string& text = menu->gameList.data.time_over_text;
    text = lineBreaks(text);
    if (_oopsMsg) _oopsMsg->text = text;
}

void tambola_missedgameUI::update() {
    // leaving_ blocks further presses of Escape in the time between leaving and the delayed
    // destroy.
    if (!leaving_ && !preloaderShown() && engine::input(app()).getKeyDown(engine::Key::Escape))
        onBackClick();
}

void tambola_missedgameUI::onBackClick() {
    leaving_ = true;
    // The menu is called up first and this object follows after a delay of 1, so it is still there
    // while the screens change.
    tambola_utility::OnTambolaUI(screen::menu);
    app().destroy(gameObject(), 1);
}

}  // namespace tambola
