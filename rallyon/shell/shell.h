// The team battle's shell: its persistent state (RallyonUtility), the choice screens and the
// menu host that opens them, the result screen, the leave/exit dialog, the how-to-play popup,
// the start overlay, the loading overlay and the team standings.
//
// The screens are templates registered by the scenes (their look is editor content); these
// components hold only behaviour. A running mini-game is reached through BattleGame::Current,
// which every mini-game screen claims (rallyon/frame builds it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"
#include "rallyon/shell/minigames.h"
#include "shell/launch/launch.h"

namespace rallyon {

enum class RallyonResult : std::int32_t { win = 0, lost = 1, tie = 2 };
enum class menuSelection : std::int32_t { YourTeam = 0, OppTeam = 1, GameSelect = 2, Result = 3 };
enum class GameMode : std::int32_t { LocalPlayer = 0, AIPlayer = 1, MultiPlayer = 2 };

inline constexpr int kTeamCount = 8;
// Keys of the team names in the text table, by team id.
inline constexpr std::array<std::string_view, kTeamCount> kTeamNameKeys = {
    "chennaiTeamName", "delhiTeamName",     "kolkataTeamName",  "punjabTeamName",
    "mumbaiTeamName",  "rajasthanTeamName", "bangaloreTeamName", "hyderabadTeamName"};

// Which keys the second person of a game with a local mode uses, in the current language.
std::string_view secondPlayerKeys();
RallyonResult resultFor(int userScore, int oppScore);
std::string teamName(const shell::game_utility* launch, int teamId);
// A text shown in the current language (shell::currentTexts() gives the texts).
using shell::localize;

// What the shell asks of the running mini-game screen.
class BattleGame : public engine::Component {
public:
    static inline const engine::Instance<BattleGame> Current{};
    virtual void updateUserName() = 0;
    virtual void ResultDeclare(RallyonResult result) = 0;
    virtual void leavePopup() = 0;
    virtual void onUIClick(const std::string& str) = 0;
    virtual int howToPlayIndex() const = 0;
};

// Template paths of the shell's screens, set with the scene.
struct ScreenTemplates {
    std::string yourTeam, oppTeam, gameSelect, result, leaderboard, howToPlay, alert, battleStart;
};

// Points of the eight teams from the player's own results, kept in the stored settings:
// 3 for a win, 1 each for a tie.
struct TeamStanding {
    int teamId = 0;
    int points = 0;
};
void recordStanding(engine::App& app, int yourTeam, int oppTeam, RallyonResult result);
// Highest points first, ties by team id.
std::vector<TeamStanding> readStandings(engine::App& app);
// The leaderboard's input: [{"teamId": "3", "teamPoint": "6"}, ...].
std::string standingsJson(const std::vector<TeamStanding>& standings);

class RallyonUtility : public shell::TeamBattleShell {
public:
    static inline const engine::Instance<RallyonUtility> Inst{};
    static constexpr const char* kTemplate = "Rallyon/RallyonUtility";

    engine::Ref<engine::AudioSource> bgSfx;
    ScreenTemplates templates;
    std::vector<engine::Sprite> teamLogoSprites;
    menuSelection _menuSelection = menuSelection::YourTeam;
    GameMode _gameMode = GameMode::AIPlayer;
    std::int32_t yourTeamId = -1;
    std::int32_t oppTeamId = -1;
    RallyonResult gameResult = RallyonResult::tie;
    std::string resultScore;
    std::vector<std::string> BotNames;
    // The AI's difficulty, 0 to 2, for the games opened from now on; unset, each mini-game
    // plays at its scene's own.
    std::optional<std::int32_t> aiDifficulty;

    void playBg(bool isPlay);
    std::string getRandomOppName() const;

    // A mini-game opened without the landing screen (a host launch message) finds the state
    // here: made when missing (with the loading overlay), with valid teams (home 0, opponent
    // the first other) unless teams were chosen, and the game to replay.
    static RallyonUtility* ensure(engine::App& app, std::string_view scene);

    // shell::TeamBattleShell
    void selectYourTeam() override { _menuSelection = menuSelection::YourTeam; }
    bool isAlertOpen() const override;
    void openAlert(std::string_view status, std::string_view title,
                   std::string_view message) override;

protected:
    void awake() override;
    void start() override;
};

// The 97 opponent handles (a few twice, as the list grew by hand).
const std::vector<std::string>& defaultBotNames();

// --- screens

// A choice, result or leaderboard screen: slides in to x = 0 and out by the width of its
// parent, forward to the left, back to the right.
class SlidingScreen : public engine::Component {
public:
    enum class Direction { Forward, Back };
    // Opens the template under this screen's parent, slides this one out and destroys it.
    void openNext(const std::string& templatePath, Direction direction);
    void slideOut(Direction direction);
    void slideIn();
    bool isSliding() const;
    float stageWidth() const;
};

// Opens a sliding screen from its template under `parent`, coming from the right (forward)
// or the left (back).
engine::GameObject* openScreen(engine::App& app, const std::string& templatePath,
                               engine::Transform& parent, SlidingScreen::Direction direction);

// The picture buttons of a choice screen and their two highlight colours (0 the others once
// a choice is made, 1 the chosen one and all before a choice).
class ChoiceScreen : public SlidingScreen {
public:
    std::vector<engine::Ref<engine::Image>> pictures;
    std::array<engine::Color, 2> colors{engine::Color::white(), engine::Color::white()};
    engine::Ref<engine::Text> titleTxt, prevTxt, nextTxt;

    virtual void onClick(const std::string& str) = 0;

protected:
    void resetPictures();
    void highlight(int chosen);
    void caption(engine::Ref<engine::Text>& text, const std::string& value);
};

class ChooseTeamUI : public ChoiceScreen {
public:
    engine::Ref<engine::Text> teamNames[kTeamCount];
    void onTeamSelect(int team);
    void onClick(const std::string& str) override;

protected:
    void awake() override;
    void start() override;
    void update() override;
};

class ChooseOppTeamUI : public ChoiceScreen {
public:
    engine::Ref<engine::Text> teamNames[kTeamCount];
    void onTeamSelect(int team);
    void onClick(const std::string& str) override;

protected:
    void awake() override;
    void start() override;
    void update() override;
};

class ChooseGameUI : public ChoiceScreen {
public:
    engine::Ref<engine::GameObject> modeRow;  // "vs AI" / "2 players", for games with a local mode
    std::array<engine::Ref<engine::Image>, 2> modeButtons;  // 0 AI, 1 two players
    void onGameSelect(int index);
    // "ai" or "local".
    void onModeSelect(GameMode mode);
    void onClick(const std::string& str) override;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void showModes();
};

// "Rallyon_Menu": opens the screen that _menuSelection names and plays the menu music.
class MenuUI : public engine::Component {
public:
    static inline const engine::Instance<MenuUI> Inst{};

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

// Besides "play" and "exit": "games" and "teams" open the game or team choice, "standings"
// the leaderboard.
class ResultUI : public SlidingScreen {
public:
    engine::Ref<engine::AudioSource> resultSfx;
    std::array<std::shared_ptr<const engine::AudioClip>, 2> resultClips;  // win; lost and tie
    engine::Ref<engine::Text> scoreTxt, playTxt, exitTxt, titleTxt, gamesTxt, teamsTxt;
    std::array<engine::Ref<engine::GameObject>, 3> resultPictures;  // win, lost, tie
    engine::Ref<engine::Text> headlineTxt;  // the result in words, under its picture

    void onClick(const std::string& str);

protected:
    void awake() override;
    void start() override;
    void update() override;
};

class LeaderboardCell : public engine::Component {
public:
    engine::Ref<engine::Image> logo;
    engine::Ref<engine::Text> rankTxt, nameTxt, pointTxt;
    void Init(const std::string& teamId, const std::string& teamPoint, int position);
};

class LeaderboardUI : public SlidingScreen {
public:
    std::string cellTemplate;
    engine::Ref<engine::Transform> content;  // the cells' parent
    engine::Ref<engine::Text> titleTxt, rankTxt, nameTxt, pointTxt;

    // A JSON array of {"teamId", "teamPoint"}; anything else shows no cell and logs why.
    void Init(std::string_view data);
    void close();
    std::vector<LeaderboardCell*> cells() const;

protected:
    void awake() override;
    void update() override;
};

// --- overlays

class rallyon_AlertUI : public engine::Component {
public:
    static inline const engine::Instance<rallyon_AlertUI> Inst{};
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> titleTxt, messageTxt, yesTxt, noTxt;
    std::string status;  // "leaveGame" or "exitalert"

    void open(std::string_view status, std::string_view title, std::string_view message);
    void onClick(const std::string& str);

protected:
    void awake() override;
    void onDestroy() override;

private:
    void close(bool thenQuit);
    bool closing_ = false;
};

class InfoUI : public engine::Component {
public:
    static inline const engine::Instance<InfoUI> Inst{};
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> titleTxt, bodyTxt, okTxt;
    // The how-to-play text of the mini-game at that choice card.
    void show(int gameIndex);
    void onClick(const std::string& str);

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    bool closing_ = false;
};

// The start overlay: play stands still behind it while the opponent is "found".
class BattleStart : public engine::Component {
public:
    static inline const engine::Instance<BattleStart> Inst{};
    engine::Ref<engine::Text> messageTxt;
    engine::Ref<engine::GameObject> spinner;
    double findSeconds = 1.6;  // real seconds until the opponent shows
    double showSeconds = 1.4;  // real seconds the names show before play starts

    void opponentMatch();
    void OnResume();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Routine animate();
};

class rallyon_Preloader : public engine::Component {
public:
    static inline const engine::Instance<rallyon_Preloader> Inst{};
    static constexpr const char* kTemplate = "Rallyon/PreLoader";
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> messageTxt;

    void EnablePreloader(double time, std::string_view msgstr);
    void DisableLoader();
    bool isShowing() const;

protected:
    void awake() override;
};

// Any of the shell's game-stopping overlays is open: the back key belongs to it.
bool overlayOpen();

}  // namespace rallyon
