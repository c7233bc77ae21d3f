// Tickets before the start, the live game following the server's calls, and what comes after.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/media/media.h"
#include "shell/launch/launch.h"
#include "tests/tambola/fixture.h"

namespace tambolatest {
namespace {

using nlohmann::json;

// Shared steps of the live-game tests. The server's calls are read from its answer to a ticket
// request, and relayNextCall() passes the newest one to the client by hand, because the fixture's
// client has no link to a broker. A call that is made with advance() alone therefore reaches the
// screen only when the screen asks for it.
class Game : public TambolaTest {
protected:
    std::vector<std::int32_t> calledSoFar(std::int32_t game) {
        auto tickets = server().getUserTicket(game, kUser);
        EXPECT_TRUE(tickets);
        return json::parse(*tickets)["content"]["called_numbers"].get<std::vector<std::int32_t>>();
    }
    // The next call of the game, relayed as the server publishes it.
    std::int32_t relayNextCall(std::int32_t game) {
        // Five seconds are one call interval, so a running game gains one call. The game must have
        // started by then, since called.back() needs a list that isn't empty.
        advance(5);
        const auto called = calledSoFar(game);
        relay(json{{"type", "live_ball"},
                   {"game_id", game},
                   {"ball_number", called.back()},
                   {"called_numbers", called}}
                  .dump());
        return called.back();
    }
    std::vector<tambola_ball*> balls() { return app().findComponents<tambola_ball>(); }
    tambola_playUI& live() { return *player().get(tambola_playUI::instance); }
    std::size_t gameOverPopups() { return app().findComponents<tambola_gameoverUI>().size(); }
    // Counts by source id and not by clip, so a test can tell one ball's voice from another's. The
    // id stays usable as a plain number after the ball is gone.
    int plays(int source) {
        int played = 0;
        for (const auto& event : engine::audio(app()).recording()->events())
            played +=
                event.kind == engine::RecordingAudioBackend::Event::Play && event.source == source;
        return played;
    }
};

TEST_F(Game, TheTicketLimitIsTestedBeforeAnyRequestAndMovesTheScreen) {
    // 2 * 3600 + 5 * 60 + 9 seconds read as 02h:05m:09s. The check below leaves the last digit
    // open, so the countdown may lose a few seconds while the screens open.
    const std::int32_t game = createGame(2 * 3600 + 5 * 60 + 9);
    takeTicket(game);
    takeTicket(game);
    enterMenu();
    openGame(game);
    generate_ticketUI& screen = *player().get(generate_ticketUI::instance);
    ASSERT_TRUE(screen.isShown());
    ASSERT_EQ(screen.ticketCount(), 2u);
    EXPECT_TRUE(screen.getTicketBtn->activeSelf());
    EXPECT_TRUE(screen.timeTxt->text.starts_with("Game starts in 02h:05m:0"))
        << screen.timeTxt->text;

    ASSERT_TRUE(player().press(screen.panel.get(), "generate"));
    ASSERT_TRUE(player().idle());
    EXPECT_EQ(screen.ticketCount(), 3u);
    EXPECT_EQ(screen.ticketRect->childCount(), 3);
    EXPECT_FALSE(screen.getTicketBtn->activeSelf());
    const auto& view = *screen.ScrollViewRect;
    // For a centred pivot, the position plus half the height is the view's upper edge. It has to
    // lie at the second of the two tops, the place for a screen without the button.
    EXPECT_FLOAT_EQ(view.anchoredPosition().y + view.sizeDelta.y / 2, -screen._top[1]);
    EXPECT_EQ(screen.remainTimeRect->anchoredPosition(), screen.remainTimeRects[1]);

    // Requests are counted by their log lines. The button is hidden at the limit, so the handler
    // is called directly, inside a Scope, to show that it refuses by itself.
    const std::size_t asked = app().log().count("generateTicket: ");
    engine::App::Scope scope(app());
    screen.onUIBtnClick("generate");
    player().idle();
    EXPECT_EQ(app().log().count("generateTicket: "), asked) << "no request at the limit";
    EXPECT_EQ(toasts().back(), "Max. ticket limit reached");
    EXPECT_EQ(json::parse(*server().getUserTicket(game, kUser))["content"]["tickets"].size(), 3u);

    // Each entry lands in the number cell named by its row and column digits.
    auto* ticket = screen.ticketRect->child(0).gameObject().getComponent<ticket_cell>();
    for (const Ticket_numbers& entry : ticket->_ticket.ticket_numbers) {
        // Row and column are strings, so + joins them: row "1" and column "4" look for the child
        // named "14".
        engine::Transform* cell = ticket->transform().find(entry.row + entry.col);
        ASSERT_TRUE(cell) << entry.row << entry.col;
        EXPECT_EQ(cell->gameObject().getComponent<ticket_number_cell>()->_ticketNumbers.value,
                  entry.value);
    }
}

TEST_F(Game, AGameThatStartsOnTheTicketScreenGivesOneMissedPopup) {
    // The user takes no ticket and the test never calls advance(): the server's clock stands
    // still, and the start is noticed while the client runs its own time.
    const std::int32_t game = createGame(3);
    enterMenu();
    openGame(game);
    player().runUntil([&] { return app().findComponents<tambola_missedgameUI>().size() > 0; }, 10);
    // Sixty more frames give a second popup the time to appear, so a count of 1 afterwards means
    // that only one came.
    player().frames(60);
    ASSERT_EQ(app().findComponents<tambola_missedgameUI>().size(), 1u);
    tambola_missedgameUI* popup = player().get(tambola_missedgameUI::instance);
    ASSERT_TRUE(player().press(&popup->gameObject(), "back"));
    EXPECT_TRUE(player().get(tambola_menuUI::Inst)->isShown()) << "the menu at once";
    player().runUntil([&] { return !player().get(tambola_missedgameUI::instance); }, 1.5);
    EXPECT_FALSE(player().get(tambola_missedgameUI::instance)) << "the popup a second later";
}

TEST_F(Game, APlayerHoldingTicketsIsTakenIntoTheGameWhenItStarts) {
    const std::int32_t game = createGame(3);
    // The ticket decides the outcome: without one, a start on this screen gives the missed-game
    // popup, as in the test above.
    takeTicket(game);
    enterMenu();
    openGame(game);
    ASSERT_TRUE(player().get(generate_ticketUI::instance)->isShown());
    advance(5);  // started, with its first call
    ASSERT_TRUE(player().runUntil([&] { return live().isShown(); }, 10));
    player().idle();
    EXPECT_FALSE(player().get(tambola_missedgameUI::instance));
    EXPECT_FALSE(player().get(generate_ticketUI::instance)->isShown());
    EXPECT_EQ(live().ticketRect->childCount(), 1);
    EXPECT_EQ(live().calls(), calledSoFar(game));
}

TEST_F(Game, TheLiveScreenShowsTheServersCallsAndFollowsThem) {
    const std::int32_t game = createGame(5);
    takeTicket(game);
    // The first call falls together with the start, so the calls come at 5, 10 and 15 seconds.
    advance(5 + 10);  // started: three calls made
    const std::vector<std::int32_t> past = calledSoFar(game);
    ASSERT_EQ(past.size(), 3u);
    enterMenu();
    openGame(game);
    ASSERT_TRUE(live().isShown());
    EXPECT_EQ(live().calls(), past);
    EXPECT_EQ(balls().size(), 3u);
    // Calls made before the screen opened are shown as balls and lit numbers, but no recording may
    // be loaded for them.
    EXPECT_EQ(app().log().count("fileName: "), 0u) << "no voice for the calls made before";
    int lit = 0;
    for (auto* entry : app().findComponents<tambola_number>()) lit += entry->lit;
    EXPECT_EQ(lit, 3);

    // Each relayed call: a new ball, its mark, and the presenter's voice 4 s later.
    const std::int32_t next = relayNextCall(game);
    EXPECT_EQ(live().calls().back(), next);
    tambola_ball* newest = nullptr;
    for (auto* ball : balls())
        if (ball->number == next) newest = ball;
    ASSERT_TRUE(newest);
    EXPECT_EQ(app().log().count("fileName: 1_" + std::to_string(next) + ".mp3"), 1u);
    const int voice = newest->_ballSfx->id();
    // A predicate that is never true makes runUntil() a plain wait. The two waits bracket the 4 s
    // delay: silent after 3.9 s, played once by 4.2 s.
    player().runUntil([] { return false; }, 3.9);
    EXPECT_EQ(plays(voice), 0);
    player().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(plays(voice), 1);

    // The row keeps the last ten: the eleventh ball's arrival removes the first.
    while (live().calls().size() < 11) relayNextCall(game);
    player().frames(3);
    EXPECT_EQ(balls().size(), 10u);
    for (auto* ball : balls()) EXPECT_NE(ball->number, past.front());

    // A host without the link: after 7 quiet seconds the screen asks the server itself.
    advance(5);
    // The call just made was not relayed, so the list can grow only by the screen's own request; 8
    // s cover the 7 quiet ones.
    const std::size_t seen = live().calls().size();
    player().runUntil([&] { return live().calls().size() > seen; }, 8);
    EXPECT_EQ(live().calls(), calledSoFar(game));
    // A set drops repeats, so equal sizes mean that the answer to the request added no number that
    // a relay had brought already.
    const std::set<std::int32_t> unique(live().calls().begin(), live().calls().end());
    EXPECT_EQ(unique.size(), live().calls().size()) << "a number is never called twice";
}

TEST_F(Game, ACalledNumberMarksATicketCellOnce) {
    const std::int32_t game = createGame(5);
    takeTicket(game);
    advance(5);
    enterMenu();
    openGame(game);
    ticket_number_cell* cell = nullptr;
    // The call made at the start may have marked a cell already, so the first one that holds a
    // number and is still unmarked is taken.
    for (auto* candidate : app().findComponents<ticket_number_cell>())
        if (candidate->hasEntry && !candidate->marked() && !cell) cell = candidate;
    ASSERT_TRUE(cell);
    const int number = std::stoi(cell->_ticketNumbers.value);
    const int markSound = live().ballEventIndicate->id();
    // The start's call may have played this sound too, so only the difference counts.
    const int before = plays(markSound);
    engine::App::Scope scope(app());
    // The same number arrives twice with no frame between. The second must change nothing: one
    // sound, and the ten particles of a single mark.
    tambola_playUI::OnNewBallGrab(number);
    tambola_playUI::OnNewBallGrab(number);
    player().frames(2);
    EXPECT_TRUE(cell->marked());
    EXPECT_TRUE(cell->_tapOutline->enabled());
    EXPECT_EQ(plays(markSound), before + 1);
    EXPECT_EQ(cell->_ticketParticle->emittedTotal(), 10);
}

TEST_F(Game, APresenterWithoutAVoicePackCallsSilently) {
    addNamelessPresenter();
    // Starts in 5 s, with at most 3 tickets and presenter 3, the one without recordings.
    const std::int32_t game = createGame(5, 3, 3);
    advance(5);
    enterMenu();
    openGame(game);
    const std::int32_t next = relayNextCall(game);
    EXPECT_EQ(live().calls().back(), next);
    // The missing voice leaves one log line, for the relayed call; the call made before the screen
    // opened asks for no voice.
    EXPECT_EQ(app().log().count("Something went wrong while buffer video"), 1u);
}

TEST_F(Game, GameEndOnlyOnTheLiveScreenAndASecondOneReusesThePopup) {
    const std::int32_t game = createGame(5);
    advance(5);
    enterMenu();
    // Sent while the menu is showing. Two conditions must hold before a popup opens: the live
    // screen is up, and the message names the game shown there.
    relay(json{{"type", "game_end"}, {"game_id", game}, {"msg", "Over"}}.dump());
    EXPECT_EQ(gameOverPopups(), 0u) << "the menu shows no popup";
    openGame(game);
    relay(json{{"type", "game_end"}, {"game_id", game + 1}, {"msg", "Another game"}}.dump());
    EXPECT_EQ(gameOverPopups(), 0u) << "another game's end";
    relay(json{{"type", "game_end"}, {"game_id", game}, {"msg", "Game over!"}}.dump());
    ASSERT_EQ(gameOverPopups(), 1u);
    // Kept to compare with after the second message: the same address shows that the open popup
    // took the new text and was not replaced.
    tambola_gameoverUI* first = player().get(tambola_gameoverUI::instance);
    // The message carries a backslash and an n as two characters, and the popup has to show a line
    // break in their place.
    relay(json{{"type", "game_end"}, {"game_id", game}, {"msg", "Game over!\\nFull House: Asha"}}
              .dump());
    EXPECT_EQ(gameOverPopups(), 1u);
    EXPECT_EQ(player().get(tambola_gameoverUI::instance), first);
    EXPECT_EQ(first->msgTxt->text, "Game over!\nFull House: Asha");
}

TEST_F(Game, AWatchedGameEndsInThePopupAndItsCellShowsTheDrawVerified) {
    const std::int32_t game = createGame(5);
    takeTicket(game);
    takeTicket(game);
    advance(5);
    enterMenu();
    openGame(game);
    // No live link: the screen follows by asking, to the end.
    for (int i = 0; i < 95 && !player().get(tambola_gameoverUI::instance); ++i) {
        advance(5);
        player().runUntil([] { return false; }, 5);
    }
    ASSERT_TRUE(player().get(tambola_gameoverUI::instance));
    ASSERT_TRUE(player().press(&player().get(tambola_gameoverUI::instance)->gameObject(), "home"));
    ASSERT_TRUE(player().idle());
    ASSERT_TRUE(player().press(player().get(tambola_menuUI::Inst)->panel.get(), "banner"));
    ASSERT_TRUE(player().idle());
    auto cells = player().cells();
    // Looked up by id, so the test doesn't depend on the game's place in the list.
    auto cell =
        std::find_if(cells.begin(), cells.end(), [&](auto* c) { return c->_gameInfo.id == game; });
    ASSERT_NE(cell, cells.end());
    EXPECT_TRUE((*cell)->verifiedMark->activeSelf());
}

TEST_F(Game, APlayersOwnWinsAreAnnouncedAsTheyComeAndNoOneElses) {
    const std::int32_t game = createGame(5);
    takeTicket(game);
    // The rival's ticket can win as well, and an announcement of a win that is only the rival's
    // would make the two sets below differ.
    takeTicket(game, "rival-7");
    advance(5);
    enterMenu();
    openGame(game);
    std::set<std::string> announced;
    auto overlay = [&] { return player().get(tambola_ownWinUI::instance); };
    for (int i = 0; i < 95 && !player().get(tambola_gameoverUI::instance); ++i) {
        advance(5);
        player().runUntil([] { return false; }, 5);
        // Several wins can wait behind one another: each "okay" closes one, and after 30 frames
        // the next may be open. They are drained in every round, so all are collected before the
        // game-over popup ends the loop.
        while (overlay() && overlay()->isOpen() &&
               overlay()->msgTxt->text.starts_with("Your ticket won ")) {
            announced.insert(overlay()->msgTxt->text);
            ASSERT_TRUE(player().press(overlay()->root.get(), "okay"));
            player().frames(30);
        }
    }
    ASSERT_TRUE(player().get(tambola_gameoverUI::instance));
    std::set<std::string> won;
    // With an empty slug the server answers with the list of categories; each category's slug then
    // gives its winners.
    const json listing = *server().leaderBoard(game, "");
    for (const json& category : listing["events"]) {
        const json board = *server().leaderBoard(game, category["slug"].get<std::string>());
        for (const json& user : board["leaderboard"]["users"])
            if (user["user_code"] == "*uest")
                won.insert("Your ticket won " + category["title"].get<std::string>() + "!");
    }
    // At least two wins are required, so that the comparison can't pass with two empty sets.
    EXPECT_GE(won.size(), 2u);
    EXPECT_EQ(announced, won) << "before the game was over";
}

TEST_F(Game, TheDesktopHostsLaunchRecordNamesItsUser) {
    ASSERT_TRUE(player().open(R"({"user_code": "guest", "lang": "en"})"));
    const shell::tambolaData& record = player().get(shell::game_utility::Inst)->_tambolaData;
    // The host puts its own user in place of the "guest" it was opened with, while the language
    // goes through unchanged.
    EXPECT_EQ(record.user_code, "sim-tambola");
    EXPECT_EQ(record.lang, "en");
}

TEST_F(Game, AnOwnWinSpeaksHindiOnAHindiScreen) {
    // The user takes no ticket, so no real win can mix with the two announced by hand.
    const std::int32_t game = createGame(5);
    advance(5);
    enterMenu("hi");
    openGame(game);
    tambola_ownWinUI* overlay = player().get(tambola_ownWinUI::instance);
    ASSERT_TRUE(overlay);
    {
        engine::App::Scope scope(app());
        // Both are announced at once: the first shows and the second waits for "okay".
        // "early_five" has a Hindi name, while "mystery" has none and so appears under its own
        // title.
        overlay->announce({"early_five", "Early Five", 0, 1, 3}, "750");
        overlay->announce({"mystery", "Mystery Row", 0, 1, 1}, "83.33");
    }
    player().frames(30);
    EXPECT_EQ(overlay->titleTxt->text, "बधाई हो!");
    EXPECT_EQ(overlay->msgTxt->text, "आपका टिकट पहले पाँच में जीत गया!");
    EXPECT_EQ(overlay->prizeTxt->text, "इनाम: ₹ 750");
    EXPECT_EQ(overlay->msgTxt->font, player().get(shell::game_utility::Inst)->hindiKrutiFont);
    ASSERT_TRUE(player().press(overlay->root.get(), "okay"));
    EXPECT_EQ(overlay->msgTxt->text, "आपका टिकट Mystery Row में जीत गया!")
        << "the next, under its own name";
    player().frames(30);
    ASSERT_TRUE(player().press(overlay->root.get(), "okay"));
    player().frames(30);
    EXPECT_FALSE(overlay->isOpen());
}

// What the eye reads of a colour: its relative luminance, and the contrast ratio of two.
double luminance(engine::Color c) {
    auto linear = [](float v) {
        // The sRGB curve is linear up to 0.04045 and a power curve above. The weights below add up
        // to 1, so white gives a luminance of 1 and black 0.
        return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double contrast(engine::Color a, engine::Color b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter and the ratio
    // is at least 1: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The colour under a tab's captions: its face with the marker's pictures laid over it.
engine::Color underCaptions(engine::GameObject& tab) {
    engine::Color under = tab.getComponent<engine::Image>()->color;
    // Follows the first child at each level down to the last. The tab must have a child, and each
    // layer an Image, since neither is checked; the captions are not on this path.
    engine::Transform* layer = &tab.transform().child(0);
    while (layer) {
        const engine::Color c = layer->gameObject().getComponent<engine::Image>()->color;
        // Each layer covers what lies below by its alpha: white at alpha 0.5 over a channel of 0.2
        // gives 1 * 0.5 + 0.2 * 0.5 = 0.6.
        under = {c.r * c.a + under.r * (1 - c.a), c.g * c.a + under.g * (1 - c.a),
                 c.b * c.a + under.b * (1 - c.a), 1};
        layer = layer->childCount() > 0 ? &layer->child(0) : nullptr;
    }
    return under;
}

TEST_F(Game, TheLeaderboardSelectsTheDefaultTabAndRefusesAnInvalidOne) {
    // The game is already over, so opening it leads to the leaderboard and not to the ticket or
    // live screen.
    const std::int32_t game = completedGame();
    enterMenu();
    openGame(game);
    tambola_leaderboardUI& board = *player().get(tambola_leaderboardUI::instance);
    ASSERT_TRUE(board.isShown());
    ASSERT_TRUE(board.hasListing);
    const auto& events = board._leaderobardData.data.events;
    const auto fullHouse =
        std::find_if(events.begin(), events.end(), [](auto& e) { return e.is_default == 1; });
    ASSERT_NE(fullHouse, events.end());
    const std::size_t index = static_cast<std::size_t>(fullHouse - events.begin());
    EXPECT_EQ(board._category, fullHouse->slug);
    // The marker is the tab's first child and is active on the selected tab only. The check on tab
    // 0 needs a default category that isn't the first in the list.
    auto marker = [&](std::size_t i) {
        return board._slagBtns[i]->transform().child(0).gameObject().activeSelf();
    };
    EXPECT_TRUE(marker(index));
    EXPECT_FALSE(marker(0));
    engine::GameObject& chosen = *board._slagBtns[index];
    for (const char* caption : {"title", "count"}) {
        const engine::Color ink =
            chosen.transform().find(caption)->gameObject().getComponent<engine::Text>()->color;
        EXPECT_GE(contrast(ink, underCaptions(chosen)), 3.0) << "the chosen tab's " << caption;
    }
    ASSERT_GT(board.rows->childCount(), 0);
    EXPECT_EQ(
        board.rows->child(0).gameObject().getComponent<tambola_leaderboardCell>()->_Imgs[0]->color,
        board.rows->child(0).gameObject().getComponent<tambola_leaderboardCell>()->lineBgClrs[1]);

    // Loads are counted by log lines: a click on the selected tab must add none, and a click on
    // another exactly one.
    const std::size_t loads = app().log().count("getLeaderboardListing: ");
    engine::App::Scope scope(app());
    board.onSlagClick(static_cast<int>(index));
    player().idle();
    EXPECT_EQ(app().log().count("getLeaderboardListing: "), loads) << "the shown tab asks nothing";
    board.onSlagClick(0);
    player().idle();
    EXPECT_EQ(app().log().count("getLeaderboardListing: "), loads + 1);
    EXPECT_TRUE(marker(0));
    EXPECT_EQ(board._category, events[0].slug);
    // An index three past the last tab has to end in the toast, with no tab to select.
    board.onSlagClick(static_cast<int>(events.size()) + 3);
    EXPECT_EQ(toasts().back(), "Invalid selection!");
}

}  // namespace
}  // namespace tambolatest

namespace tambolatest {
namespace {

// The dev host's live link: a real broker, the server publishing to it, the host relaying.
TEST(LiveLink, TheHostRelaysTheServersCallsToTheLiveScreen) {
    // The fixture gives its client no broker address, so this test builds its own server and
    // client around a shared clock.
    auto clock = std::make_shared<std::atomic<std::int64_t>>(kStart);
    sim::tambola::LocalServicesOptions options;
    options.clock = [clock] { return clock->load(); };
    options.tickThread = false;
    options.broker = true;
    auto started = sim::tambola::LocalServices::start(options);
    ASSERT_TRUE(started) << started.error();
    // The result keeps ownership of the server. It is declared before the player, so the client is
    // destroyed first, while its server still runs.
    sim::tambola::LocalServices& services = *started.value();
    auto game = services.tambola().createGame({"Live", kStart + 5, 10000, 3, 1, "thumb_1.png"});
    ASSERT_TRUE(game);
    // Brings the clock to the start, where the first call falls due. It is made before the client
    // opens, so the live screen begins with one call.
    clock->fetch_add(5);
    services.tick();

    TambolaClient player({services.url(), services.mqtt(), 1, 2, false});
    engine::App& app = player.app();
    context(app).clock = [clock] { return static_cast<double>(clock->load()); };
    ASSERT_TRUE(player.open());
    ASSERT_TRUE(player.press(player.get(tambola_loginUI::Inst)->panel.get(), "play"));
    ASSERT_TRUE(player.idle(5));
    ASSERT_TRUE(player.pressGame(static_cast<std::int32_t>(*game)));
    ASSERT_TRUE(player.idle(3));
    tambola_playUI& live = *player.get(tambola_playUI::instance);
    ASSERT_EQ(live.calls().size(), 1u);

    clock->fetch_add(5);
    services.tick();
    // The broker's delivery takes real time; no virtual time passes meanwhile.
    ASSERT_TRUE(player.client().host().awaitLiveData(std::chrono::seconds(5)));
    player.frames(3);
    // Only a few frames have run since the second call, too few for the screen to ask the server
    // itself, so the number came over the link, as one message.
    EXPECT_EQ(live.calls().size(), 2u);
    EXPECT_EQ(app.log().count("orbo_MQTTDataGrabber: "), 1u);
}

}  // namespace
}  // namespace tambolatest

namespace tambolatest {
namespace {

// `arcade-sim tambola`: a whole game against a server of its own on the run's virtual clock,
// with tickets that leave places free in some categories (seed 2).
TEST(Runner, AWholeGameAgainstItsOwnServerHoldsEveryCheck) {
    sim::tambola::Options options;
    options.seed = 2;
    const auto report = sim::tambola::play(options);
    // A run that can't be carried out gives an error and ends the test here. The parts are then
    // expected one by one before ok(), so that a failure names the one that broke.
    ASSERT_TRUE(report) << report.error();
    EXPECT_TRUE(report.value().ended);
    EXPECT_TRUE(report.value().categoriesAgree);
    EXPECT_TRUE(report.value().drawVerified);
    EXPECT_TRUE(report.value().ok());
}

}  // namespace
}  // namespace tambolatest
