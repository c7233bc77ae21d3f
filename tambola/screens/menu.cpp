// The game listing and its cells.
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "shell/launch/launch.h"
#include "tambola/screens/screens.h"

namespace tambola {
// --- tambola_menuUI

void tambola_menuUI::onShow() {
    setSoundIcons(soundOnOff);
    if (tambola_utility* utility = tambola_utility::instance) utility->_state = currentUI::menu;
    showPreloader();
    setShown(true);
    // Cells from an earlier showing must go, because the listing is loaded again from page 1 and
    // would add them a second time.
    if (gameRect) clearChildren(*gameRect, 1);  // the banner stays
    if (scroll) scroll->toTop();
    startRoutine(checkInternetConnection(app(), [this](bool reached) {
        if (!reached) {
            openNetworkAlert();  // the preloader goes with its own timer
            return;
        }
        getGameListing(1);
    }));
}

void tambola_menuUI::update() {
    if (backPressed()) tambola_utility::OnTambolaUI(screen::login);
}

// Loads one page and, from its reply, asks for the next until next_page_number is zero or less.
// Page 1 replaces gameList and supplies the completed and live games and the banner; later pages
// add upcoming games only. If page 1 names 2, page 2 names 3 and page 3 names 0, three requests
// are made.
void tambola_menuUI::getGameListing(std::int32_t page) {
    startRoutine(post<getListing>(app(), "getListing", {{"page", std::to_string(page)}},
                                  {.checkInternet = false, .quiet = true, .logPrefix = "obj: "},
                                  [this, page](getListing listing) {
                                      // Read before the listing is moved into gameList below.
                                      const std::int32_t next = listing.data.next_page_number;
                                      if (page == 1) {
                                          gameList = std::move(listing);
                                          if (next > 0) getGameListing(next);
                                          // The order of these calls is the order of the cells.
                                          // Upcoming games come last, so those of later pages can
                                          // simply be added at the end.
                                          updateMenu(gameList.data.completed_games, "complete");
                                          updateMenu(gameList.data.live_games, "live");
                                          updateMenu(gameList.data.upcoming_games, "upcoming");
                                          updateBanner();
                                          return;
                                      }
                                      // Gets the new page's games rather than the merged list,
                                      // which would give the earlier ones a second cell.
                                      updateMenu(listing.data.upcoming_games, "upcoming");
                                      auto& upcoming = gameList.data.upcoming_games;
                                      upcoming.insert(upcoming.end(),
                                                      listing.data.upcoming_games.begin(),
                                                      listing.data.upcoming_games.end());
                                      if (next > 0)
                                          getGameListing(next);
                                      else
                                          app().log().info("Loadddded ===");
                                  }));
}

void tambola_menuUI::updateMenu(const std::vector<gameDetail>& games, std::string_view gameStatus) {
    if (!gameRect) return;
    for (const gameDetail& game : games) {
        engine::GameObject* made = app().instantiate(tambolaGameCellPrefab, gameRect.get());
        // A failed instantiate ends the whole loop, as the remaining games would use the same
        // prefab.
        if (!made) return;
        if (auto* cell = made->getComponent<tambola_game_cell>()) cell->Init(game, gameStatus);
    }
}

void tambola_menuUI::updateBanner() {
    if (!banner) return;
    const std::string& url = gameList.data.banner.url;
    auto* rect = banner->gameObject().getComponent<engine::RectTransform>();
    if (url.empty()) {
        // The size goes to zero as well as the object being switched off. The branch below sets
        // bannerSize again, since an earlier listing without a banner may have zeroed it.
        if (rect) rect->setSize({0, 0});
        banner->gameObject().setActive(false);
        return;
    }
    banner->gameObject().setActive(true);
    if (rect) rect->setSize(bannerSize);
    banner->LoadBannerIMG(url);
}

void tambola_menuUI::onUIBtnClick(const std::string& str) {
    if (str == "banner") {
        if (gameList.data.banner.url.empty())
            toast("No data available");
        else
            tambola_utility::OnTambolaUI(screen::complete);
    } else if (str == "allwinner") {
        toast("In Progress....");
    } else if (str == "back") {
        tambola_utility::OnTambolaUI(screen::login);
    } else if (str == "sound") {
        flipSound(soundOnOff);
    }
}

// --- tambola_game_cell

void tambola_game_cell::Init(const gameDetail& data, std::string_view status) {
    // Kept as a copy, because later clicks need the game after the caller's listing may have
    // changed or gone.
    _gameInfo = data;
    gameStatus = std::string(status);
    gameObject().setName(data.title);
    if (nametxt) nametxt->text = data.title;
    if (amounttxt) amounttxt->text = "₹ " + data.prize_money;
    if (hosttxt) hosttxt->text = data.author_name.empty() ? "" : "Host: " + data.author_name;
    if (joinTxt) joinTxt->text = shell::FormatNumber(data.total_participant_count) + " joined";
    // Taken once from the clock; from here on update() counts it down frame by frame.
    totalTime = data.secondsElapsed(context(app()).now());
    if (thumbnailBanner) thumbnailBanner->LoadBannerIMG(data.banner_image_url);

    // The cell's place in the list picks its colour, so neighbours take successive entries of
    // nameBgClrs and the row starts over at its end.
    int k = transform().siblingIndex();
    const tambola_utility* utility = tambola_utility::instance;
    if (utility && utility->_state == currentUI::menu) --k;  // the banner comes first
    const int colours = static_cast<int>(nameBgClrs.size());
    // The second modulo keeps the index in range for a negative k, as C++ gives -1 % 5 = -1. With
    // five colours, sibling 7 on the menu gives k = 6 and colour 1, while k = -1 gives colour 4.
    colourIndex_ = colours > 0 ? ((k % colours) + colours) % colours : 0;
    if (nameBgImg && colours > 0) {
        if (auto* image = nameBgImg->getComponent<engine::Image>())
            image->color = nameBgClrs[static_cast<std::size_t>(colourIndex_)];
    }

    // Index into statusBgClrs: 0 completed, 1 live, 2 for any other status. If the list is too
    // short for it, the badge keeps the colour it has.
    int badge = 2;
    const bool complete = gameStatus == "complete";
    if (complete) {
        if (notifyBtn) notifyBtn->setActive(false);
        if (shareBtn) shareBtn->setActive(false);
        if (joinWinnerTxt) joinWinnerTxt->text = "Winner";
        if (statustxt) statustxt->text = "Completed";
        badge = 0;
    } else if (gameStatus == "live") {
        if (notifyBtn) notifyBtn->setActive(false);
        if (joinWinnerTxt) joinWinnerTxt->text = "Join";
        if (statustxt) statustxt->text = "Live";
        // A live game shows neither the time nor the joined count, so their holders are hidden
        // whole. The text set in them here stays unseen.
        if (timeHolder) timeHolder->setActive(false);
        if (joinHolder) joinHolder->setActive(false);
        badge = 1;
    } else {
        if (joinWinnerTxt) joinWinnerTxt->text = "Join";
        if (statustxt) statustxt->text = "Upcoming";
    }
    if (statusBgImg && badge < static_cast<int>(statusBgClrs.size())) {
        if (auto* image = statusBgImg->getComponent<engine::Image>())
            image->color = statusBgClrs[static_cast<std::size_t>(badge)];
    }

    // The commitment is remembered while the game is still to be drawn; once it is over the
    // revealed order is checked against it and the calls this client saw.
    if (!complete && !data.draw_commitment.empty())
        seenDraw(app(), data.id).commitment = data.draw_commitment;
    // The mark needs all three: a completed game, an entry remembered by this client, and a draw
    // that matches it. Without an entry there is nothing seen beforehand to compare the revealed
    // order with, so the mark stays off.
    if (verifiedMark) {
        const SeenDraw* seen = findSeenDraw(app(), data.id);
        verifiedMark->setActive(complete && seen &&
                                drawVerified(data, seen->commitment, seen->calls));
    }
    if (timeTxt) timeTxt->text = cellTimeText(totalTime, complete, context(app()).now());
}

void tambola_game_cell::update() {
    if (totalTime > 0) {
        // Time spent in the background is taken off once and then cleared. With 100 s left, a
        // frame of 0.02 s after 30 s away leaves 69.98 s.
        totalTime -= app().time().deltaTime() + minimizedSeconds;
        minimizedSeconds = 0;
    }
    if (timeTxt)
        timeTxt->text = cellTimeText(totalTime, gameStatus == "complete", context(app()).now());
}

// Measures the time away on the context's clock for update() to subtract. Paused at 1000 and
// resumed at 1030 gives 30 s. A resume with no pause before it finds lastMinimize at zero or less
// and changes nothing.
void tambola_game_cell::onApplicationPause(bool paused) {
    const UnixSeconds now = context(app()).now();
    if (paused)
        lastMinimize = now;
    else if (lastMinimize > 0)
        minimizedSeconds = now - lastMinimize;
}

void tambola_game_cell::onClick(const std::string& str) {
    if (str == "notify") {
        app().log().info("Notification scheduled ....");
    } else if (str == "share") {
        engine::platform(app()).shareSheet().share("Tarvio Tambola", _gameInfo.share_url);
    } else if (str == "game") {
        showPreloader();
        startRoutine(checkInternetConnection(app(), [this](bool reached) {
            if (!reached) {
                openNetworkAlert();
                hidePreloader();
                return;
            }
            // Shown a second time to restart the overlay's own timer, part of which the internet
            // check has used up.
            showPreloader();
            // A completed game needs no ticket lookup: the board gets the game first and then the
            // screen is switched. The other statuses go on to lookUpTickets(), which switches
            // first and fills the screen afterwards.
            if (gameStatus == "complete") {
                if (tambola_leaderboardUI* board = tambola_leaderboardUI::instance)
                    board->Init(_gameInfo);
                tambola_utility::OnTambolaUI(screen::leaderboard);
                return;
            }
            lookUpTickets();
        }));
    }
}

// Fetches the user's tickets for this game and opens the screen that fits its state. Either the
// cell or the reply saying "live" is enough for the play screen, so a cell marked "upcoming" whose
// reply says "live" opens play. The ticket screen is opened only if the cell says "upcoming" and
// the reply does not say "live". The tickets go to the screen through its instance, and are
// dropped if that is null.
void tambola_game_cell::lookUpTickets() {
    engine::net::FormFields form{{"game_id", std::to_string(_gameInfo.id)},
                                 {"user_code", userCode()}};
    startRoutine(post<userTicketListing>(
        app(), "getUserTicket", std::move(form),
        {.checkInternet = false, .quiet = false, .logPrefix = "getTicketListing: "},
        [this](userTicketListing tickets) {
            // A listing shown a while ago may call a game upcoming that has started since.
            const bool live = gameStatus == "live" || tickets.data.content.game_status == "live";
            // The switch first: showing a screen clears its old tickets.
            if (live) {
                tambola_utility::OnTambolaUI(screen::play);
                if (tambola_playUI* play = tambola_playUI::instance) play->Init(tickets, _gameInfo);
            } else if (gameStatus == "upcoming") {
                tambola_utility::OnTambolaUI(screen::ticket);
                if (generate_ticketUI* screen = generate_ticketUI::instance)
                    screen->Init(tickets, _gameInfo);
            }
        }));
}

}  // namespace tambola
