// Tickets: the ticket screen of an upcoming game, and the ticket widget both screens show.
#include <cmath>

#include "tambola/screens/screens.h"

namespace tambola {
namespace {
constexpr int kMarkParticles = 10;
// Face colours by cell state, picked in lateUpdate(): marked, holding a number but unmarked, and
// without a number.
constexpr engine::Color kMarkedFace = engine::Color::fromBytes(255, 208, 64);
constexpr engine::Color kPlainFace = engine::Color::fromBytes(255, 255, 255);
constexpr engine::Color kBlankFace = engine::Color::fromBytes(230, 214, 180, 120);
}  // namespace

// --- ticket_number_cell

void ticket_number_cell::awake() {
    // Named by two digits, row then column.
    const std::string& name = gameObject().name();
    // A cell named "37" gets row 3 and column 7. The first two characters must be digits, since
    // the subtraction checks nothing; a shorter name leaves the position as it was set.
    if (name.size() >= 2) {
        row = name[0] - '0';
        col = name[1] - '0';
    }
    if (!_ticketParticle)
        _ticketParticle = gameObject().getComponentInChildren<engine::ParticleSystem>(true);
}

void ticket_number_cell::onEnable() {
    // Calls reach a ticket only through this event; the ticket and the screens never mark a cell
    // directly.
    subscribeWhileEnabled(context(app()).onNewBallGrab,
                          [this](std::int32_t number) { onNumber(number); });
}

void ticket_number_cell::Init(const Ticket_numbers& item) {
    _ticketNumbers = item;
    // A mark that arrives with the data is dropped: marks are rebuilt from the calls alone, so a
    // ticket set up again starts unmarked and needs the earlier calls replayed.
    _ticketNumbers.is_marked = 0;
    hasEntry = !item.value.empty();
    if (_ticketNumberTxt) _ticketNumberTxt->text = item.value;
}

void ticket_number_cell::onNumber(std::int32_t number) {
    // Compared as text, so the call 7 matches "7" but not "07". Cells without a number never
    // match.
    if (!hasEntry || _ticketNumbers.value != std::to_string(number)) return;
    // Sound and particles belong to the first marking only. A repeated call finds is_marked at 1
    // and stays silent, and so does a replay of earlier calls, which still sets the mark below.
    if (_ticketNumbers.is_marked == 0) {
        const tambola_playUI* play = tambola_playUI::instance;
        if (!(play && play->replaying())) {
            if (play && play->ballEventIndicate) play->ballEventIndicate->play();
            if (_ticketParticle) _ticketParticle->emit(kMarkParticles);
        }
    }
    _ticketNumbers.is_marked = 1;
}

void ticket_number_cell::lateUpdate() {
    // The look is derived from the state every frame, so onNumber() and Init() only change data
    // and need not repaint.
    const bool on = marked();
    if (_tapOutline) _tapOutline->setEnabled(on);
    if (face) face->color = on ? kMarkedFace : hasEntry ? kPlainFace : kBlankFace;
}

// --- ticket_cell

void ticket_cell::awake() {
    // Init() finds its cells in this list, so it must run after awake(); inactive cells are
    // included.
    ticketNumbetLists = gameObject().getComponentsInChildren<ticket_number_cell>(true);
}

void ticket_cell::Init(const Tickets& ticket) {
    _ticket = ticket;
    // Each entry goes to the first cell whose row and column match as text: row "1", col "4" fills
    // the cell named "14". An entry without a matching cell is skipped, and a cell without an
    // entry keeps its content.
    for (const Ticket_numbers& entry : ticket.ticket_numbers) {
        for (ticket_number_cell* cell : ticketNumbetLists) {
            if (std::to_string(cell->row) == entry.row && std::to_string(cell->col) == entry.col) {
                cell->Init(entry);
                break;
            }
        }
    }
}

// --- generate_ticketUI

void generate_ticketUI::onShow() {
    setSoundIcons(soundOnOff);
    setShown(true);
    // showTickets() only appends, so the last game's tickets have to go here. For the same reason
    // the switch to this screen comes before Init().
    if (ticketRect) clearChildren(*ticketRect);
}

void generate_ticketUI::Init(const userTicketListing& data, const gameDetail& game) {
    _data = data;
    _gameInfo = game;
    if (titleTxt) titleTxt->text = game.title;
    // Whatever its name suggests, the result is used as the seconds left: update() counts it down
    // and treats 0 or less as started.
    totalTime = _data.data.content.secondsElapsed(context(app()).now());
    // Lets a newly opened game be looked up at once, without waiting out the retry delay of the
    // previous one.
    nextJoin_ = 0;
    showTickets();
}

void generate_ticketUI::showTickets() {
    if (!ticketRect) return;
    for (const Tickets& ticket : _data.data.content.tickets) {
        engine::GameObject* made = app().instantiate(ticketCellPrefab, ticketRect.get());
        if (!made) return;
        if (auto* cell = made->getComponent<ticket_cell>()) cell->Init(ticket);
    }
}

void generate_ticketUI::placeByLimit() {
    // The limit is raised to at least 0 before the cast; a limit of -1 would otherwise become a
    // huge unsigned number and always leave room for more.
    const bool more =
        ticketCount() < static_cast<std::size_t>(std::max(0, _gameInfo.max_tickets_allowed));
    if (getTicketBtn) getTicketBtn->setActive(more);
    if (ScrollViewRect) {
        // The top edge only: the anchors stretch across the container.
        const float top = more ? _top[0] : _top[1];
        const engine::Vec2 size = ScrollViewRect->sizeDelta;
        const engine::Vec2 at = ScrollViewRect->anchoredPosition();
        // The bottom edge is kept and the height refitted, which takes the pivot to be at
        // mid-height. With y -100, height 800 and top 150, the bottom is -500, the new height 350
        // and the new y -325, so the top edge lies at -150. Running this again gives the same
        // result, so calling it every frame does no harm.
        const float bottom = at.y - size.y / 2;
        const float height = -top - bottom;
        ScrollViewRect->sizeDelta = {size.x, height};
        ScrollViewRect->setAnchoredPosition({at.x, bottom + height / 2});
    }
    if (remainTimeRect) remainTimeRect->setAnchoredPosition(remainTimeRects[more ? 0 : 1]);
}

void generate_ticketUI::update() {
    if (!isShown()) return;
    if (backPressed()) {
        onUIBtnClick("back");
        return;
    }
    placeByLimit();
    // This branch runs on every frame once the time is up; the retry delay in joinLiveGame() and
    // the popup's instance check keep it from repeating its work each time.
    if (totalTime <= 0) {
        // A player holding tickets came for this game: into it. The popup is for the others.
        if (ticketCount() > 0) {
            joinLiveGame();
        } else if (!tambola_missedgameUI::instance && panel) {
            const tambola_utility* utility = tambola_utility::instance;
            if (utility) app().instantiate(utility->tambolaMissPrefab, &panel->transform());
        }
    } else {
        // Time spent in the background is charged once, then cleared: 120 s left, 30 s away and a
        // 0.02 s frame give 89.98 s.
        totalTime -= app().time().deltaTime() + minimizedSeconds;
        minimizedSeconds = 0;
    }
    if (timeTxt) timeTxt->text = ticketTimeText(totalTime, context(app()).now());
}

void generate_ticketUI::joinLiveGame() {
    const double now = app().time().unscaledTime();
    // At most one request per kJoinRetrySeconds: one sent at 100 s allows the next at 105 s,
    // whether or not the first was answered.
    if (now < nextJoin_) return;
    nextJoin_ = now + kJoinRetrySeconds;
    showPreloader();
    engine::net::FormFields form{{"game_id", std::to_string(_gameInfo.id)},
                                 {"user_code", userCode()}};
    startRoutine(post<userTicketListing>(
        app(), "getUserTicket", std::move(form),
        {.checkInternet = false, .quiet = false, .logPrefix = "getTicketListing: "},
        [this](const userTicketListing& reply) {
            // The player may have gone back, or an earlier reply may already have opened the live
            // screen; a late reply must not switch screens again.
            if (!isShown()) return;
            // Copied before the switch, so nothing that the switch sets off can change the game
            // handed to the live screen.
            const gameDetail game = _gameInfo;
            // The switch first: showing the live screen clears its old tickets.
            tambola_utility::OnTambolaUI(screen::play);
            if (tambola_playUI* play = tambola_playUI::instance) play->Init(reply, game);
        }));
}

void generate_ticketUI::onApplicationPause(bool paused) {
    const UnixSeconds now = context(app()).now();
    if (paused)
        lastMinimize = now;
    else if (lastMinimize > 0)
        minimizedSeconds = now - lastMinimize;
}

void generate_ticketUI::onUIBtnClick(const std::string& str) {
    if (str == "generate") {
        // The same limit as in placeByLimit(), checked again here because the handler can be
        // called whatever the button's state.
        if (ticketCount() >= static_cast<std::size_t>(std::max(0, _gameInfo.max_tickets_allowed))) {
            toast("Max. ticket limit reached");
            return;
        }
        showPreloader("Ticket generating..");
        engine::net::FormFields form{{"game_id", std::to_string(_data.data.content.game_id)},
                                     {"user_code", userCode()}};
        startRoutine(post<generateTicketListing>(
            app(), "generateTicket", std::move(form),
            {.checkInternet = true, .quiet = false, .logPrefix = "generateTicket: "},
            [this](generateTicketListing reply) {
                // The reply's tickets replace the whole list, so the shown ones are cleared and
                // rebuilt. This has to come first, as showTickets() and placeByLimit() both read
                // the list. The rest of the content stays, and the time left is worked out afresh
                // from it.
                _data.data.content.tickets = std::move(reply.data.content.tickets);
                totalTime = _data.data.content.secondsElapsed(context(app()).now());
                if (ticketRect) clearChildren(*ticketRect);
                showTickets();
                placeByLimit();  // at once: the reply may land after this frame's update
            }));
    } else if (str == "back") {
        // The popup hangs under this screen's panel, which outlives the switch; left there, it
        // would show again with the next game opened.
        if (tambola_missedgameUI* missed = tambola_missedgameUI::instance)
            app().destroy(missed->gameObject());
        tambola_utility::OnTambolaUI(screen::menu);
    } else if (str == "sound") {
        flipSound(soundOnOff);
    }
}

}  // namespace tambola
