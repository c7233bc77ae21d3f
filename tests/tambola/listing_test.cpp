// The login screen's voice packs, the paged listing and its game cells.
#include <filesystem>
#include <fstream>

#include "engine/net/http.h"
#include "engine/storage/storage.h"
#include "tests/tambola/fixture.h"

namespace tambolatest {
namespace {

// Games are made on the test server with createGame, time is moved with advance, and the client is
// run until its cells or stored files settle. Checks then read the cells, the screens' gameList
// data, the log and the stored settings. Order matters throughout: a game must be created, and if
// need be played out, before enterMenu or a button press makes the client ask for a listing. The
// voice pack test steps the app by hand instead, because it has to watch the downloads frame by
// frame.
class Listing : public TambolaTest {};

TEST_F(Listing, ThreePagesShowCompletedLiveThenEveryUpcomingGameInOrder) {
    addNamelessPresenter();
    const std::int32_t completed = completedGame();
    const std::int32_t live = createGame(0);
    // Carries the game created with a zero delay past its start, so it lists as live. The upcoming
    // games are created after this, so their delays count from the later time.
    advance(5);
    std::vector<std::int32_t> upcoming;
    // Starts lie a minute apart, so creation order is also start order and can be compared
    // directly. The game at i = 3 gets presenter 3; behind the completed and the live game it
    // lands in cells[5], the one checked for an empty host.
    for (int i = 0; i < 24; ++i) upcoming.push_back(createGame(3600 + 60 * i, 3, i == 3 ? 3 : 1));
    enterMenu();
    // Pages arrive over several frames, so this waits for the full count: 1 completed + 1 live +
    // 24 upcoming = 26. It must be an ASSERT, since the fixed indexes below would run past a
    // shorter list.
    ASSERT_TRUE(player().runUntil([&] { return player().cells().size() == 26; }))
        << player().cells().size();

    const auto cells = player().cells();
    EXPECT_EQ(cells[0]->_gameInfo.id, completed);
    EXPECT_EQ(cells[0]->gameStatus, "complete");
    EXPECT_EQ(cells[1]->_gameInfo.id, live);
    EXPECT_EQ(cells[1]->gameStatus, "live");
    for (std::size_t i = 0; i < upcoming.size(); ++i) {
        EXPECT_EQ(cells[i + 2]->_gameInfo.id, upcoming[i]) << i;
        EXPECT_EQ(cells[i + 2]->gameStatus, "upcoming");
    }
    const auto& kept = player().get(tambola_menuUI::Inst)->gameList.data.upcoming_games;
    ASSERT_EQ(kept.size(), upcoming.size()) << "the later pages' games are appended";
    EXPECT_EQ(kept.back().id, upcoming.back());

    // Name strips take the seven colours in turn, from the first cell below the banner.
    EXPECT_EQ(cells[0]->colourIndex(), 0);
    EXPECT_EQ(cells[1]->colourIndex(), 1);
    // The eighth cell wraps round: 7 % 7 = 0.
    EXPECT_EQ(cells[7]->colourIndex(), 0);
    EXPECT_EQ(cells[2]->hosttxt->text, "Host: Asha");
    EXPECT_EQ(cells[5]->hosttxt->text, "") << "a presenter without a name";
    // This game was created 3600 seconds ahead, and the frames run since have taken it just under
    // the hour. The seconds depend on how many frames that was, so only the prefix is checked.
    EXPECT_TRUE(cells[2]->timeTxt->text.starts_with("00:59:")) << cells[2]->timeTxt->text;
    EXPECT_NE(cells[0]->timeTxt->text.find(",\n"), std::string::npos)
        << "a completed game: its date";
    EXPECT_FALSE(cells[1]->timeHolder->activeSelf()) << "a live game shows no time";
    EXPECT_FALSE(cells[0]->shareBtn->activeSelf());
    EXPECT_EQ(cells[0]->joinWinnerTxt->text, "Winner");
}

// An empty picture is drawn white: a cell whose thumbnail is slow or never comes would show
// a blank white square.
TEST_F(Listing, AGameCellShowsADrawnWellWhereItsPictureIsStillToCome) {
    enterMenu();
    // The cell comes straight from the template and is given no game, so any texture found on it
    // is the one it starts with.
    engine::GameObject* made = app().instantiate(templates::gameCell);
    ASSERT_NE(made, nullptr);
    const engine::RawImage* thumbnail =
        made->getComponent<tambola_game_cell>()->thumbnailBanner->icon.get();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_NE(thumbnail->texture, nullptr);
}

TEST_F(Listing, ACountdownLosesTheTimeSpentInTheBackground) {
    createGame(2 * 3600);
    createGame(25 * 3600);
    enterMenu();
    auto cells = player().cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(cells[1]->timeTxt->text.find(",\n"), std::string::npos) << "a day away: the date";
    const double before = cells[0]->totalTime;
    app().setApplicationPaused(true);
    // The clock jumps with no frame stepped between pause and resume, so a countdown that only
    // subtracts frame times would miss these 600 seconds.
    clock_->fetch_add(600);
    app().setApplicationPaused(false);
    player().frames(2);
    EXPECT_NEAR(cells[0]->totalTime, before - 600, 0.5);
    // About 7200 - 600 = 6600 seconds remain, which is 01:50:00; the few frames already run bring
    // it to 01:49.
    EXPECT_TRUE(cells[0]->timeTxt->text.starts_with("01:49:")) << cells[0]->timeTxt->text;
}

TEST_F(Listing, VoiceDownloadsGoFourAtATimeAndAPackIsMarkedOnlyOnceAllItsFilesAreStored) {
    // Two of presenter 1's recordings are refused: gone from the server, for now.
    const std::filesystem::path voice = server().voiceDir(1), aside = voice.parent_path() / "aside";
    std::filesystem::create_directories(aside);
    // Moving the files aside rather than deleting them lets each one be put back later, at a
    // chosen moment.
    for (const char* file : {"7.mp3", "8.mp3"}) std::filesystem::rename(voice / file, aside / file);
    const std::filesystem::path audios =
        std::filesystem::path(app().config().persistentDataFolder) / "TambolaAudios";

    player().client().host().launch("launchTambola", "");
    std::size_t peak = 0;
    bool eightBack = false;
    // Counts as downloading until the login screen exists and an "obj: " line has been logged.
    // Without those two conditions the loop below would stop at once, before the first download
    // had begun.
    auto downloading = [&] {
        const tambola_loginUI* login = player().get(tambola_loginUI::Inst);
        return !login || app().log().count("obj: ") == 0 || login->downloading();
    };
    // The limit of 3600 frames turns a download that never ends into a failed ASSERT below instead
    // of a hang.
    for (int frame = 0; frame < 60 * 60 && downloading(); ++frame) {
        app().step();
        // Sampled straight after the step and before settleHttpCalls, while the calls opened by
        // that step can still be counted.
        peak = std::max(peak, engine::net::httpClient(app()).openCalls());
        sim::settleHttpCalls(app());
        // Recording 8 comes back after its first refusal: the retry fetches it.
        if (!eightBack && app().log().count("Error : ") == 2) {
            std::filesystem::rename(aside / "8.mp3", voice / "8.mp3");
            eightBack = true;
        }
    }
    ASSERT_FALSE(downloading());
    EXPECT_LE(peak, 4u) << "downloads open at once";
    // Guards against downloads going one by one, which the upper bound alone would accept.
    EXPECT_GE(peak, 2u);
    EXPECT_EQ(app().log().count("Error : "), 4u) << "7 tried three times, 8 once";
    // All 90 recordings but number 7, which fails on every try.
    EXPECT_EQ(app().log().count("audioPath: "), 89u);
    EXPECT_TRUE(std::filesystem::exists(audios / "1_8.mp3"));
    EXPECT_FALSE(std::filesystem::exists(audios / "1_7.mp3"));
    EXPECT_FALSE(engine::storedSettings(app()).hasKey("1_1000")) << "a pack with a file missing";

    // The next scene start fetches the pack again, and marks it.
    std::filesystem::rename(aside / "7.mp3", voice / "7.mp3");
    ASSERT_TRUE(player().open());
    EXPECT_TRUE(std::filesystem::exists(audios / "1_7.mp3"));
    EXPECT_EQ(engine::storedSettings(app()).getString("1_1000"), "done");
    const std::size_t fetched = app().log().count("audioPath: ");
    // The second start fetches all 90 again, not just the missing one: the mark covers the whole
    // pack, so an unmarked pack starts over.
    EXPECT_EQ(fetched, 89u + 90u);
    ASSERT_TRUE(player().open());
    EXPECT_EQ(app().log().count("audioPath: "), fetched) << "a whole pack is not fetched again";
}

TEST_F(Listing, CompletedGamesOverTwoPagesAreAllShown) {
    for (int i = 0; i < 12; ++i) createGame(1 + i, 3, 1, "Done " + std::to_string(i));
    // 475 seconds, well past the last start at 12 seconds, so that all twelve games are over
    // before the menu is entered.
    advance(5 * 95);
    enterMenu();
    // The completed games have a screen of their own, reached through the menu's banner.
    ASSERT_TRUE(player().press(player().get(tambola_menuUI::Inst)->panel.get(), "banner"));
    ASSERT_TRUE(player().idle(3));
    tambola_completedUI& done = *player().get(tambola_completedUI::Inst);
    ASSERT_TRUE(done.isShown());
    EXPECT_EQ(player().cells().size(), 12u);
    EXPECT_EQ(done.gameList.data.games.size(), 12u) << "the second page's games are appended";
    for (tambola_game_cell* cell : player().cells()) EXPECT_EQ(cell->gameStatus, "complete");
}

}  // namespace
}  // namespace tambolatest
