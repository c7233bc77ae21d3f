/*
 * Checks what surrounds the mini-games: the menu's choice screens, the clock and dialogs in play,
 * launching, standings, opponent names, music and the result screen. Most cases work as a person
 * would, tapping widgets by name or pressing back, then read the outcome from the shared state,
 * the active scene or the components found in it. The menu scene opens the screen named by
 * _menuSelection, so that value is set before the scene loads. A scene change or screen change
 * shows only after some frames, hence the frames() and seconds() calls between an action and its
 * check. Tindle stands in where a case needs a running game.
 */
#include <limits>
#include <regex>

#include "engine/storage/storage.h"
#include "rallyon/tindle/tindle.h"
#include "tests/rallyon/fixture.h"

namespace {

using rallyon::GameMode;
using rallyon::RallyonResult;
using rallyon::RallyonUtility;
using rallyontest::Battle;

class Menus : public Battle {
protected:
    void SetUp() override {
        // Must be set before the load, because the menu scene reads it to decide which screen to
        // open.
        state()._menuSelection = rallyon::menuSelection::YourTeam;
        app.loadScene("Rallyon_Menu");
        frames(2);
    }
    // The menu again, on the game choice, with both teams chosen.
    rallyon::ChooseGameUI* openGameChoice() {
        // The teams are set directly, as the two screens that would choose them are skipped.
        state().yourTeamId = 0;
        state().oppTeamId = 1;
        state()._menuSelection = rallyon::menuSelection::GameSelect;
        app.loadScene("Rallyon_Menu");
        frames(2);
        return app.findComponent<rallyon::ChooseGameUI>();
    }
};

TEST_F(Menus, NextWithoutAChoiceToastsAndStaysOnEveryChoiceScreen) {
    // tap() reports only that the widget was found and touched, not that anything came of it, so
    // the outcome is checked separately.
    ASSERT_TRUE(tap("next"));
    EXPECT_NE(app.findComponent<rallyon::ChooseTeamUI>(), nullptr);
    ASSERT_TRUE(tap("team2"));
    ASSERT_TRUE(tap("next"));
    // Gives the old screen time to go, so that exactly the new one is found.
    seconds(0.5);
    ASSERT_NE(app.findComponent<rallyon::ChooseOppTeamUI>(), nullptr);
    EXPECT_EQ(app.findComponent<rallyon::ChooseTeamUI>(), nullptr);
    ASSERT_TRUE(tap("next"));
    EXPECT_NE(app.findComponent<rallyon::ChooseOppTeamUI>(), nullptr);
    ASSERT_TRUE(tap("team5"));
    ASSERT_TRUE(tap("next"));
    seconds(0.5);
    ASSERT_TRUE(tap("next"));
    EXPECT_NE(app.findComponent<rallyon::ChooseGameUI>(), nullptr);
    EXPECT_EQ(app.activeSceneName(), "Rallyon_Menu");
    // One toast for each refused "next" and none for the accepted ones: the full list is compared,
    // so an extra toast fails too.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please select your team",
                                                  "Please select opponent team",
                                                  "Please select game"}));
    EXPECT_EQ(state().yourTeamId, 2);
    EXPECT_EQ(state().oppTeamId, 5);
}

TEST_F(Menus, TheOpponentScreenNeverOffersTheHomeTeam) {
    ASSERT_TRUE(tap("team4"));
    ASSERT_TRUE(tap("next"));
    seconds(0.5);
    auto* opponents = app.findComponent<rallyon::ChooseOppTeamUI>();
    ASSERT_NE(opponents, nullptr);
    for (int team = 0; team < rallyon::kTeamCount; ++team)
        EXPECT_EQ(opponents->pictures[team]->gameObject().activeInHierarchy(), team != 4) << team;
    // A direct call reaches the choice although the picture is hidden; the id must stay at -1,
    // which means no choice yet.
    opponents->onTeamSelect(4);
    EXPECT_EQ(state().oppTeamId, -1) << "the hidden home team cannot be chosen by any path";
    // Back to the home team, a new home team, forward again: the new one is the hidden one.
    ASSERT_TRUE(tap("prev"));
    seconds(0.5);
    ASSERT_TRUE(tap("team1"));
    ASSERT_TRUE(tap("next"));
    seconds(0.5);
    // Fetched again, because the pointer from before belongs to the screen that was left by
    // "prev".
    opponents = app.findComponent<rallyon::ChooseOppTeamUI>();
    EXPECT_FALSE(opponents->pictures[1]->gameObject().activeInHierarchy());
    EXPECT_TRUE(opponents->pictures[4]->gameObject().activeInHierarchy());
}

TEST_F(Menus, TheGameScreenOffersTwoPlayersOnlyForLocalGamesAndOpensTheChosenGame) {
    rallyon::ChooseGameUI* games = openGameChoice();
    ASSERT_NE(games, nullptr);
    games->onGameSelect(9);
    EXPECT_EQ(state().gameName, "Rallyon_Darro") << "any index above 3";
    EXPECT_FALSE(games->modeRow->activeSelf());
    games->onGameSelect(1);
    EXPECT_TRUE(games->modeRow->activeSelf());
    EXPECT_EQ(state()._gameMode, GameMode::AIPlayer) << "vs AI by default";
    ASSERT_TRUE(tap("local"));
    EXPECT_EQ(state()._gameMode, GameMode::LocalPlayer);
    ASSERT_TRUE(tap("next"));
    // The scene change takes effect when the frame runs, not inside the tap.
    frames(1);
    EXPECT_EQ(app.activeSceneName(), "Rallyon_Mupo");
}

// A mini-game the shell has never heard of: its entry alone puts its card on the choice
// screen, between the title and the mode row with the others, and opens its scene.
TEST_F(Menus, ASixthMiniGameGetsItsOwnCardAndOpens) {
    app.registerScene("Rallyon_Sixth", [](engine::App&) {});
    // SetUp has already built the menu once; openGameChoice() loads it again, so the entry must be
    // in place before that call. The false leaves out the two-player mode, and the second field
    // also names the card that tap() looks for.
    rallyon::miniGames(app).add(
        {"Rallyon_Sixth", "Sixth", false, {"Six rules", "छह"}, nullptr});
    rallyon::ChooseGameUI* games = openGameChoice();
    ASSERT_NE(games, nullptr);
    ASSERT_EQ(games->pictures.size(), 6u);
    auto areaOf = [](const engine::GameObject& object) {
        return object.getComponent<engine::RectTransform>()->screenRect();
    };
    const float modeRowTop = areaOf(*games->modeRow).max.y;
    // Starts at the largest float so that the first card passes. After that each card's top may
    // not lie above the bottom of the one before: a card from 700 to 900 lets the next reach up to
    // 700. This needs the cards listed from top to bottom.
    float above = std::numeric_limits<float>::max();
    for (const auto& card : games->pictures) {
        const engine::ScreenRect area = areaOf(card->gameObject());
        EXPECT_LE(area.max.y, above) << card->gameObject().name() << " overlaps the card above";
        EXPECT_GT(area.min.y, modeRowTop) << card->gameObject().name() << " reaches the mode row";
        above = area.min.y;
    }
    ASSERT_TRUE(tap("Sixth"));
    EXPECT_EQ(state().gameName, "Rallyon_Sixth");
    EXPECT_FALSE(games->modeRow->activeSelf()) << "no two-player mode offered";
    ASSERT_TRUE(tap("next"));
    frames(1);
    EXPECT_EQ(app.activeSceneName(), "Rallyon_Sixth");
}

// --- the frame

TEST_F(Battle, TheClockStandsStillUnderTheStartOverlayTheDialogAndTheHowToPlay) {
    // open() leaves the start overlay up, whereas play() would have dismissed it already.
    battle.open("Rallyon_Tindle", GameMode::AIPlayer);
    auto* game = rallyon::Tindle_UI::Inst.get();
    ASSERT_NE(game, nullptr);
    seconds(2);
    ASSERT_NE(rallyon::BattleStart::Inst.get(), nullptr) << "still finding the opponent";
    EXPECT_EQ(game->totalSecond, 30);
    ASSERT_TRUE(battle.startPlay());
    seconds(2.5);
    // tap() runs three more frames after this reading, so the equality below needs them not to
    // cross a tick of the clock.
    float running = game->totalSecond;
    EXPECT_LT(running, 30);
    ASSERT_TRUE(tap("info"));
    ASSERT_NE(rallyon::InfoUI::Inst.get(), nullptr);
    EXPECT_EQ(app.timeScale(), 0);
    // Five seconds of frames still run here, but with the time scale at 0 none of them may reach
    // the game's clock.
    seconds(5);
    EXPECT_EQ(game->totalSecond, running);
    engine::input(app).pressBack();
    frames(2);
    EXPECT_EQ(app.timeScale(), 1) << "OK gives play back at once";
    // Play resumes at once, but the panel itself needs up to a second more before it is gone.
    seconds(1);
    EXPECT_EQ(rallyon::InfoUI::Inst.get(), nullptr);
    running = game->totalSecond;
    game->onUIClick("exit");
    // The second click comes with the dialog already asked for and must not stack another.
    game->onUIClick("exit");
    seconds(5);
    EXPECT_EQ(app.findComponents<rallyon::rallyon_AlertUI>().size(), 1u) << "one dialog at a time";
    EXPECT_EQ(game->totalSecond, running);
    ASSERT_TRUE(tap("no"));
    // Longer than one second, so the clock must have ticked at least once since the dialog closed.
    seconds(1.2);
    EXPECT_LT(game->totalSecond, running);
}

TEST_F(Battle, TheClockShowsThirtyDownToOneAndEqualScoresTie) {
    play("Rallyon_Tindle");
    std::vector<std::string> shown;
    // Read as the screen is drawn, so the last second shows before the menu loads.
    app.addFrameHook(engine::FramePhase::Render, [&] {
        rallyon::Tindle_UI* game = rallyon::Tindle_UI::Inst;
        // The game is gone once the menu has loaded, while the hook goes on being called.
        if (!game) return;
        game->userScore = game->oppScore = 12;  // whatever the figures grab
        const std::string text = game->timerTxt->text;
        // Only changes are stored, so a text shown for sixty frames counts once. From 00:30 down
        // to 00:01 that makes 30 entries, and a 00:00 on the screen would be a 31st.
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    });
    ASSERT_TRUE(app.runUntil([&] { return battle.inMenu(); }, 40));
    EXPECT_EQ(shown.front(), "00:30");
    EXPECT_EQ(shown.back(), "00:01");
    EXPECT_EQ(shown.size(), 30u);
    frames(2);
    EXPECT_EQ(state().gameResult, RallyonResult::tie);
    EXPECT_EQ(state().resultScore, "12 - 12");
    EXPECT_NE(app.findComponent<rallyon::ResultUI>(), nullptr);
}

TEST_F(Battle, LeavingThroughTheDialogStoresTheScoresSoFarAsLostAndPlayReplays) {
    // Neither id is one that a launch without teams fills in (0 and 1), so a replay that lost the
    // choice would be noticed.
    state().yourTeamId = 6;
    state().oppTeamId = 3;
    battle.open("Rallyon_Tindle", GameMode::AIPlayer, 6, 3);
    ASSERT_TRUE(battle.startPlay());
    auto* game = rallyon::Tindle_UI::Inst.get();
    game->userScore = 17;
    game->oppScore = 4;
    engine::input(app).pressBack();
    frames(2);
    ASSERT_TRUE(tap("yes"));
    frames(2);
    // By the scores alone, 17 to 4 would be a win; leaving overrides that but keeps the scores.
    EXPECT_EQ(state().gameResult, RallyonResult::lost) << "a leader who leaves still loses";
    EXPECT_EQ(state().resultScore, "17 - 4");
    EXPECT_EQ(state()._menuSelection, rallyon::menuSelection::Result);
    // The dialog had stopped time, and the scale must be restored or the next scene would stand
    // still.
    EXPECT_EQ(app.timeScale(), 1);
    ASSERT_TRUE(tap("play"));
    frames(2);
    EXPECT_EQ(app.activeSceneName(), "Rallyon_Tindle");
    EXPECT_EQ(state().yourTeamId, 6);
    EXPECT_EQ(state().oppTeamId, 3);
}

// Builds its own app instead of using the fixture, since the point is a launch where no shared
// state exists yet.
TEST(RallyonLaunch, ADirectLaunchMakesTheStateWithValidTeams) {
    sim::rallyon::BattleApp battle(3);
    engine::App& app = battle.app();
    engine::App::Scope scope(app);
    ASSERT_EQ(RallyonUtility::Inst.get(), nullptr);
    app.sendMessage("LAUNCHMANAGER", "launchRallyon_Mupo", "en");
    app.step();
    app.step();
    RallyonUtility* state = RallyonUtility::Inst;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->yourTeamId, 0);
    EXPECT_EQ(state->oppTeamId, 1);
    EXPECT_EQ(state->gameName, "Rallyon_Mupo") << "so that \"play\" replays it";
    // Teams waiting for a choice (-1) are mended too, chosen ones kept.
    state->yourTeamId = 5;
    state->oppTeamId = -1;
    app.sendMessage("LAUNCHMANAGER", "launchRallyon_Tindle", "en");
    app.step();
    EXPECT_EQ(state->yourTeamId, 5);
    // With 5 as the home team, 0 is free for the opponent. In the first launch 0 was the home
    // team, and the opponent got 1.
    EXPECT_EQ(state->oppTeamId, 0);
}

TEST_F(Battle, StandingsCountThreeForAWinAndOneEachForATieAndFillTheLeaderboard) {
    rallyon::recordStanding(app, 2, 5, RallyonResult::win);
    rallyon::recordStanding(app, 2, 5, RallyonResult::tie);
    // The result is seen from the first team, so 7 losing to 2 is a win for 2. Team 2 then has 3 +
    // 1 + 3 = 7 points and team 5 has 0 + 1 = 1.
    rallyon::recordStanding(app, 7, 2, RallyonResult::lost);
    const std::vector<rallyon::TeamStanding> table = rallyon::readStandings(app);
    EXPECT_EQ(table[0].teamId, 2);
    EXPECT_EQ(table[0].points, 7);
    EXPECT_EQ(table[1].teamId, 5);
    EXPECT_EQ(table[1].points, 1);
    EXPECT_EQ(engine::storedSettings(app).getInt("rallyon_points_2"), 7) << "kept across runs";
    state()._menuSelection = rallyon::menuSelection::Result;
    app.loadScene("Rallyon_Menu");
    frames(2);
    ASSERT_TRUE(tap("standings"));
    auto* board = app.findComponent<rallyon::LeaderboardUI>();
    ASSERT_NE(board, nullptr);
    const std::vector<rallyon::LeaderboardCell*> cells = board->cells();
    // Only two teams have points, yet eight cells are filled: teams without points are listed as
    // well.
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0]->rankTxt->text, "#1");
    EXPECT_EQ(cells[0]->pointTxt->text, "7");
    EXPECT_EQ(cells[0]->nameTxt->text, "Kolkata");
    // Valid JSON but an object where a list is expected; the cells already there must also survive
    // it.
    board->Init(R"({"not": "a list"})");
    EXPECT_EQ(board->cells().size(), 8u) << "bad data adds nothing";
    seconds(0.5);  // slid in
    engine::input(app).pressBack();
    seconds(0.5);
    EXPECT_EQ(app.findComponent<rallyon::LeaderboardUI>(), nullptr);
    // On the result screen the back key opens the exit dialog, so one press must be used up by the
    // standings and not reach the screen below.
    EXPECT_EQ(rallyon::rallyon_AlertUI::Inst.get(), nullptr) << "the back key closed only the standings";
}

TEST_F(Battle, OpponentHandlesAreANumberWithXxxxOrANameWithThreeDigits) {
    ASSERT_EQ(state().BotNames.size(), 97u);
    // Both patterns must match the whole handle: a number from 1000 to 9999 followed by XXXX, or
    // letters followed by a number from 100 to 999.
    const std::regex number("[1-9][0-9]{3}XXXX"), name("[A-Za-z]+[1-9][0-9]{2}");
    int numbers = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string handle = state().getRandomOppName();
        const bool isNumber = std::regex_match(handle, number);
        EXPECT_TRUE(isNumber || std::regex_match(handle, name)) << handle;
        numbers += isNumber;
        if (isNumber) {
            // The pattern would allow 9999, but the largest number handed out is 9998.
            EXPECT_NE(handle.substr(0, 4), "9999");
        }
    }
    // 400 * 0.6 = 240. The standard deviation is about 9.8, so a margin of 45 is more than four of
    // them and chance alone hardly ever fails the test.
    EXPECT_NEAR(numbers, 240, 45) << "6 chances in 10";
}

}  // namespace

namespace {

using rallyon::GameMode;
using rallyon::RallyonResult;
using rallyontest::Battle;

std::vector<std::string> hostMethods(engine::App& app) {
    // The names of the calls made to the host so far, as a list of its own: later calls do not
    // show up in one fetched earlier.
    return engine::platform(app).recordingHost()->methods();
}

TEST_F(Battle, TheMusicRisesFromPointZeroEightToPointThreeEightInElevenSteps) {
    battle.open("Rallyon_Tindle", GameMode::AIPlayer);
    engine::AudioSource* music = rallyon::Tindle_UI::Inst->_bgSFX.get();
    ASSERT_NE(music, nullptr);
    std::vector<float> heard;
    // One reading each half second. From 0.08 to 0.38 in eleven values is 0.03 a step, so
    // heard[10] is the first at full volume and the last three readings must not go beyond it.
    for (int step = 0; step < 14; ++step) {
        seconds(0.5);
        heard.push_back(music->volume());
    }
    EXPECT_NEAR(heard[0], 0.08f, 1e-4f);
    EXPECT_NEAR(heard[10], 0.38f, 1e-4f);
    EXPECT_NEAR(heard[13], 0.38f, 1e-4f) << "and then stays";
}

TEST_F(Battle, TheResultScreenSoundsAndSaysTheResultAsksForAnAdvertAndItsExitQuits) {
    struct Case {
        int user, opp;
        // Index into resultClips: a win has its own clip at 0, while a tie and a loss share the
        // one at 1.
        std::size_t clip;
        std::string headline;
    };
    for (const Case& c : {Case{9, 3, 0, "Congratulations, you won!"}, Case{3, 3, 1, "It\u2019s a tie!"},
                          Case{1, 3, 1, "You lost! Better luck next time."}}) {
        play("Rallyon_Tindle");
        auto* game = rallyon::Tindle_UI::Inst.get();
        game->userScore = c.user;
        game->oppScore = c.opp;
        // Ends the game straight away with the scores just set, without waiting for the clock.
        game->ResultDeclare(rallyon::resultFor(c.user, c.opp));
        frames(3);
        auto* result = app.findComponent<rallyon::ResultUI>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->resultSfx->clip, result->resultClips[c.clip]) << c.user << "-" << c.opp;
        const int shown = static_cast<int>(state().gameResult);
        // The result's enum value is also the index of its picture, so exactly one of the three
        // may be active. Reordering the enum or the pictures breaks this.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(result->resultPictures[i]->activeSelf(), i == shown);
        EXPECT_EQ(result->headlineTxt->text, c.headline);
    }
    const std::vector<std::string> calls = hostMethods(app);
    // One advert request for each of the three result screens shown, no more.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "orbo_showInterstitialAd"), 3);
    engine::input(app).pressBack();
    frames(2);
    ASSERT_TRUE(tap("yes"));
    EXPECT_TRUE(rallyon::rallyon_Preloader::Inst && rallyon::rallyon_Preloader::Inst->isShowing());
    // The preloader shows first and the quit call follows a little later, so the host is asked
    // again after a wait.
    seconds(0.3);
    const std::vector<std::string> after = hostMethods(app);
    EXPECT_NE(std::find(after.begin(), after.end(), "orbo_Appquit"), after.end());
}

}  // namespace
