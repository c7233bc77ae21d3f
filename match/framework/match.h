// The online match framework of the four games: settings, menu, lobby, room and bots, match
// events, waiting and private-room screens, results and rematch, alert.
//
// Every class is written once as a template over a game tag (Cricket, Pogwick, Superover,
// Quiz, see match/profile) and reads what differs from the game's profile; the names the games
// use are the aliases at the end of this file (`cricket_GS`, `quiz_relayLobby`,
// `pogwick_winUI` ...). Each instantiation is its own component type with its own `Inst`, so
// the settings objects of several games live side by side.
//
// Fields marked "scene" are set by the scene builders (scenes/menus, match/screens, the games'
// match scenes) before awake runs, as a level designer would set them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/ui/ui.h"
#include "match/net/relay_link.h"
#include "match/profile/profile.h"
#include "shell/records/records.h"

namespace match {

using shell::Challenge;
using shell::MyGameMode;
using shell::MyGameType;
using shell::PlayerInfo;

template <class T>
using Ref = engine::Ref<T>;
using engine::GameObject;
using engine::Text;

template <class G>
class qPlayer;
template <class G>
class waitingUI;
template <class G>
class winUI;

// ----------------------------------------------------------------------------------------------
// The match controller contract: what the framework needs from each game's match screen
// (cricket_gameUIController and its siblings derive from MatchController<their tag>).

template <class G>
class MatchController : public engine::Component {
public:
    static inline const engine::Instance<MatchController> Inst{};

    // scene: the score rows, the local player first.
    std::vector<Ref<qPlayer<G>>> _gamePlayers;
    // scene: template path of the result screen, and where it is placed (null: the scene's
    // canvas named "Canvas").
    std::string winPrefab;
    Ref<engine::Transform> resultParent;

    // Balls released in this innings; events carry `ballLaunch - 1` as the ball number.
    int ballLaunch = 0;
    // An opponent's result that arrived before the result screen could show it.
    bool opponentResultPending = false;
    Ref<qPlayer<G>> opponentResultDeclare;

    // Seats a player in row 0 when it is the local player, else in row 1.
    virtual void UpdatePlayerDetails(const PlayerInfo& playerInfo);
    // The row whose player has this id scores; no row, no effect.
    void AddScore(const std::string& playerID, int ballNumber, int run);
    void AddScore(const std::string& loginID) requires isQuiz<G>;

    // Whether this match is played online (not a challenge level, not the practice match).
    bool isOnlineMatch() const;
    // Takes the stake of an online match: the balance drops by betAmount and the host hears
    // "orbo_deductCoin" with the stake and the new balance. Games call it when their match
    // screen starts; false (and nothing taken) offline. When the stake cannot be taken (too
    // few coins, the host refuses) this player leaves the room for the menu with a toast, and
    // the match can pay him nothing.
    bool TakeStake();
    // The stake of this match was taken: only then may a result pay.
    bool stakeHeld() const { return stakeHeld_; }
    // A void match gives the stake back, once; nothing is paid for it afterwards.
    void refundStake();

    // --- what the framework asks of the game
    // The practice match begins (countdown, first question).
    virtual void startPractice() {}
    // The back key on the waiting screen during a match: the game's leave question.
    virtual void ExitGame() {}
    // Quiz question flow: back to the first question; the next question (or FinishGame after
    // the last); the local RequestAnswer came back (answers on, timer running).
    virtual void resetQuestions() {}
    virtual void Next() {}
    virtual void onRequestAnswer() {}

    // The practice match's waiting phase (quiz: the answer buttons go off).
    virtual void EnableAnswers(bool) {}

    // The result screen, creating it from winPrefab when none is open; null without one.
    winUI<G>* openResultScreen();

protected:
    void awake() override;

private:
    bool stakeHeld_ = false;
};

// ----------------------------------------------------------------------------------------------
// Settings object "GS": one per game, made by the game's menu on its first visit, kept for the
// whole run.

template <class G>
class GS : public engine::Component {
public:
    static inline const engine::Instance<GS> Inst{};

    // scene: screen templates.
    std::string privatePrefab;
    std::string globalplayPrefab;
    std::string alertPrefab;

    MyGameType _gameType = MyGameType::Public;
    int MaxPlayers = 2;
    int betAmount = 10;  // quiz: the public stake, a scene value
    int totalBall = 6;   // cricket, pogwick
    int gameOver = 1;    // superover
    int challengeIndex = 0;
    std::vector<Challenge> _challengeList;  // scene (cricket, pogwick)
    static constexpr float MISS = 1.0f, EARLY = 1.1f, GOOD = 1.4f, BEST = 1.9f, LATE = 1.05f;
    int AnswerPoints = 5;
    int QuestionTime = 15;
    bool isTutorial = false;
    MyGameMode _gameMode = MyGameMode::playWithFriend;
    PlayerInfo opponentInfo;  // a non-empty _id: the opponent is a bot
    std::string ballingType;  // scene
    double minimizedSeconds = 0;
    double lastMinimize = 0;   // real seconds of the App's clock
    std::string downloadLink;  // scene: the host app's store link in share texts

    // The quiz's question supply, set by the quiz game: how many questions are loaded, and
    // start fetching a fresh set. Unset: no questions.
    std::function<std::size_t()> questionCount;
    std::function<void()> fetchQuestions;

    // Host calls of this game: "orbo_creditCoin" and "orbo_deductCoin" carry the amount and
    // the new balance; every other method goes without arguments.
    void NativeCricketStaticCall(const std::string& functionName, int coin = 0, int balance = 0);
    void NativeQuizStaticCall(const std::string& functionName, int coin = 0,
                              int balance = 0) requires isQuiz<G> {
        NativeCricketStaticCall(functionName, coin, balance);
    }
    // The stake and the winnings: logged as host calls of this game; the balance changes once
    // the host took the call. False when the host throws (and for a stake the balance does
    // not cover): nothing changed.
    bool takeCoins(int amount);
    bool payCoins(int amount);
    void orbo_loginCallback(const std::string& str);
    void orbo_rewardCallback(const std::string& coin);
    void ResetGame();
    void LoadMenuScreen();
    Challenge getChallenge();
    std::size_t loadedQuestions() const { return questionCount ? questionCount() : 0; }

protected:
    void awake() override;
    void onApplicationPause(bool paused) override;

private:
    void answerLoginLocally();
};

// ----------------------------------------------------------------------------------------------
// Loading overlay of every screen: shown at scale 1, hidden at scale 0.

template <class G>
class preloader : public engine::Component {
public:
    static inline const engine::Instance<preloader> Inst{};
    Ref<Text> loadTxt;  // scene

    void EnablePreloader(double time, const std::string& msgstr);
    void DisablePreloader() { DisableLoader(); }
    void DisableLoader();
    bool isShown() const;

protected:
    void awake() override;
};

// ----------------------------------------------------------------------------------------------
// Menu screen with its three mode buttons.

template <class G>
class menuUI : public engine::Component {
public:
    static inline const engine::Instance<menuUI> Inst{};

    // scene
    Ref<GameObject> backBtn;
    std::vector<Ref<GameObject>> menuBtns;  // private, public, challenge or practice
    std::vector<Ref<Text>> menuBtnTxts;
    Ref<Text> userCoins;    // its parent is the coin panel
    std::string GSUtility;  // template of the settings object
    Ref<waitingUI<G>> _waitingUI;
    Ref<Text> bottomMsgTxt;  // pogwick, superover

    bool fromSplash = false;
    bool isActiveExit = true;

    // The three buttons: cricket and pogwick pass 0, 1 or 2 (MyGameMode), superover and quiz
    // "private", "playwatch" or "tutorial".
    void OnDashboardBtnClick(int mode);
    void OnDashboardBtnClick(const std::string& str);
    void userLogin();
    void openSearchingUI(bool isOpen);
    void onWaitingJoinBack();
    void onExitApp();
    void SetPlayerData();
    void EnableExitBack() { isActiveExit = true; }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    engine::Routine startMenu();
    void showModeButtons();
    bool canPlay();
};

// Public-match panel of the two batting games: the over count, then the search.
class cricket_globalUI : public engine::Component {
public:
    static inline const engine::Instance<cricket_globalUI> Inst{};

    // scene
    Ref<GameObject> _Panel;
    Ref<Text> titleTxt, msgTxt, chooseOverTxt, playBtnTxt, overTxt;
    Ref<engine::Button> overplusBtn, overminusBtn;
    std::vector<int> gameOverList;

    int over = 1;
    int overIndex = 0;

    // "oplus", "ominus", "play", "close".
    void onUIClick(const std::string& str);

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void showChoice();
    void close();
    bool closing_ = false;
};

// Practice match against a simulated opponent (superover, quiz; pogwick has it unused).
template <class G>
class tutorialUI : public engine::Component {
public:
    static inline const engine::Instance<tutorialUI> Inst{};
    Ref<waitingUI<G>> _waitingUI;  // scene
    Ref<GameObject> animatePanel;  // scene
    bool isFinishTutorial = false;

    void EnableHint();

protected:
    void awake() override;
    void start() override;

private:
    engine::Routine practice();
};

// ----------------------------------------------------------------------------------------------
// Matchmaking lobby: connection, public and private rooms, match events.

template <class G>
class relayLobby : public engine::Component, public relay::Listener {
public:
    using EventType = typename G::EventType;
    static inline const engine::Instance<relayLobby> Inst{};

    bool isRelayConnecttoMaster = false;
    std::vector<int> opponenScore;  // the bot's run pool (pogwick calls it opponentScore)
    int publicOver = 1;

    void ConnectServer();
    bool addProperty();
    void JoinPublicRoom(int over);
    void JoinPublicRoom();
    void CreatePublicRoom(int over);
    void CreatePublicRoom();
    void CreatePrivateRoom(double betAmount, double over);
    void CreatePrivateRoom(double betAmount) requires isQuiz<G> { CreatePrivateRoom(betAmount, 0); }
    void JoinPrivateRoom(const std::string& roomName);
    std::string getRoomName();
    void OnCancelClick();
    void DisableLoad();
    // Batting games: `score` is the ball's run value, -1 when there is none.
    void RaiseEvent(EventType type, int score) requires(!isQuiz<G>);
    void RaiseEvent(EventType type) requires isQuiz<G>;
    void TutorialScoreUpdated(const std::string& ballNumber,
                              const std::string& playerRun) requires(!isQuiz<G>);
    void TutorialScoreUpdated(EventType type) requires isQuiz<G>;

    // A match event by its meaning, whatever the game's code for it.
    void raiseMatchEvent(MatchEvent event, int score = -1);
    // A run drawn from the bot's pool.
    int drawBotRun();

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

    void onConnected() override;
    void onConnectedToMaster() override;
    void onDisconnected(relay::DisconnectCause cause) override;
    void onJoinRandomFailed(relay::ErrorCode code, const std::string& message) override;
    void onCreateRoomFailed(relay::ErrorCode code, const std::string& message) override;
    void onJoinRoomFailed(relay::ErrorCode code, const std::string& message) override;

private:
    engine::Routine keepOverlay();
    void practiceRaise(MatchEvent event, int score, int ball);
    void alertWhenOffline();
    void alertWhenUnreachable();
    relay::Strings payload(int score, int ball) const;
    int publicOvers(int over) const;
    void tutorialScore(int ballNumber, int playerRun);
    bool connectFailed_ = false;
    bool playWaitsForConnection_ = false;  // a play button found the relay not connected
    relay::RoomOptions privateRoom_;       // the last private room asked for, to draw a new code
};

// ----------------------------------------------------------------------------------------------
// The room: terms, waiting screen, bot, start of the match on both clients. Lives on the same
// surviving object as the lobby.

template <class G>
class relayRoom : public engine::Component, public relay::Listener {
public:
    static inline const engine::Instance<relayRoom> instance{};
    int numberOfPlayers = 0;  // counts a seated bot

    void CheckPlayer();
    engine::Routine waitAndAddBot(double time);
    engine::Routine CollectCoinAndStart(double waitTime);
    void startMatchIn(double waitTime);
    void LeftGame(const std::string& message);
    void InstantiateRelayPlayer();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void onJoinedRoom() override;
    void onLeftRoom() override;
    void onPlayerEntered(const relay::Player& player) override;
    void onPlayerLeft(const relay::Player& player) override;
    void onReconnecting(relay::DisconnectCause why) override;
    void onRejoined() override;
    void onStartTimedOut() override;
    void onDisconnected(relay::DisconnectCause cause) override;

private:
    void seatBot();
    // The match scene loaded: the match's identity and seats are fixed from the room now.
    void beginMatch();
    bool resultDeclared() const;
    // The room holds another client logged in as this player: out, and (public) a room of
    // his own instead.
    void leaveOwnLogin(MyGameType type);
    bool searchAgain_ = false;
    engine::Subscription sceneReady_;
    engine::Subscription sceneRefused_;
    engine::Subscription sceneLoaded_;
    engine::RoutineHandle start_;
    engine::RoutineHandle bot_;
};

// The network player of one client in the match scene; its owner announces the player and
// acts on the match events.
template <class G>
class playerRPCHandler : public engine::Component, public relay::Listener {
public:
    float StartDelay = 3;
    Ref<NetworkView> _relayView;
    PlayerInfo _playerInfo;

    engine::Routine WaitStart(double delay);

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onEvent(const relay::Event& event) override;

private:
    void onSetPlayer(const relay::RemoteCall& call);
    void onPrepareStart(const relay::RemoteCall& call);
    void act(MatchEvent event, const relay::Strings& payload, bool mine);
    void finishGame(bool mine);
    // Paid as for a departure, and told why.
    void opponentForfeits(const std::string& rule);
};

// One player's score row on the match screen.
template <class G>
class qPlayer : public engine::Component {
public:
    // scene
    Ref<Text> playerName;
    Ref<Text> playerScore;
    Ref<GameObject> playerImg;
    std::vector<Ref<Text>> _6ballScore;

    PlayerInfo playerInfo;

    void InitPlayer(const PlayerInfo& info);
    void Init(const PlayerInfo& info) { InitPlayer(info); }
    void UpdateScore(int ballNumber, int score);
    void UpdateScore();
    void ResetOver();

protected:
    void awake() override { ResetOver(); }
};

// ----------------------------------------------------------------------------------------------
// Waiting screen and private-room panel.

template <class G>
class waitingUI : public engine::Component {
public:
    // scene
    Ref<GameObject> localPlayerImg, oppPlayerImg;
    Ref<Text> localPlayerName, oppPlayerName;
    Ref<GameObject> sharePanel;
    Ref<Text> privateRoomMsgTxt, privateRoomCodeTxt;
    Ref<GameObject> _backBtn;
    Ref<GameObject> _vsCenterRef;
    Ref<GameObject> newSearchingObj;
    std::string coinPrefab;
    Ref<Text> _newSearchLbl1, _newSearchLbl2;  // quiz

    bool isOpen = false;

    void ResetWaiting();
    void JoinPlayer(const relay::Properties& customProperties);
    engine::Routine CoinCollectAnimation();
    void CollectCoinFromUser();
    void SharePrivateCode();
    void FinishRotate(GameObject& coin);
    void FinishAnim(GameObject& coin);
    bool isSearching() const;

protected:
    void start() override;
    void update() override;

private:
    engine::RoutineHandle coins_;
};

template <class G>
class privateUI : public engine::Component {
public:
    static inline const engine::Instance<privateUI> Inst{};

    // scene
    Ref<GameObject> firstPanel, secondPanel, thirdPanel;
    Ref<Text> privateTitleTxt, privateMsgTxt, createBtnTxt, joinBtnTxt, createTitleTxt,
        createMsgTxt, entryCoinTxt, chooseOverTxt, createBtnTxt1, joinTitleTxt, joinMsgTxt,
        fieldPlaceHolderTxt, joinBtnTxt1, betAmountTxt, overTxt;
    std::vector<double> betAmountList;
    std::vector<double> gameOverList;
    Ref<engine::Button> plusBtn, minusBtn, overplusBtn, overminusBtn;
    Ref<engine::InputField> joinPrivateField;

    double betAmount = 0;
    double Over = 0;
    int betIndex = 0;
    int overIndex = 0;

    // "create", "join", "close".
    void onFirstPanelBtnClick(const std::string& str);
    // "plus", "minus", "oplus", "ominus", "create", "close".
    void onSecondPanelBtnClick(const std::string& str);
    // "join", "close".
    void onThirdPanelBtnClick(const std::string& str);
    void updateSelection();
    void closeUI();

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    bool closing_ = false;
};

// ----------------------------------------------------------------------------------------------
// Results.

// A group of digit texts of the big score display.
struct scoreDigit {
    Ref<GameObject> _obj;
    std::vector<Ref<Text>> _scoreList;
};

template <class G>
class winUI : public engine::Component {
public:
    static inline const engine::Instance<winUI> Inst{};

    // scene
    Ref<GameObject> coinRef;
    Ref<Text> userCoins;
    std::string coinPrefab;
    std::vector<Ref<GameObject>> playerImgs;    // local, opponent
    std::vector<Ref<GameObject>> leftObjs;      // [1]: the opponent is gone
    std::vector<Ref<GameObject>> pulseEffects;  // winner highlights
    std::vector<scoreDigit> _scores;            // digit groups of 2, 3 and 4
    std::vector<Ref<Text>> scoreTxt;            // quiz: two digits
    std::vector<Ref<Text>> playerNames, playerScores;
    Ref<Text> winningTxt, yourScoreLbl, playAgainBtnLbl, goBackBtnLbl;
    Ref<GameObject> backBtn;

    bool isOpened = false;
    bool isResultDeclared = false;
    int playerDeclareCount = 0;
    bool opponentLeft = false;
    Ref<qPlayer<G>> player1, player2;

    void DeclareResult(qPlayer<G>& row);
    void DeclareLeftResult(const std::vector<Ref<qPlayer<G>>>& rows);
    void WinPlayer(const std::string& loginID, int winningAmount);
    // "share", "rematch", "back".
    void onWinBtnClick(const std::string& str);
    void RematchGame();
    engine::Routine ShareScreenshot();
    engine::Routine CoinCollectAnimation();
    void updatePlayerScore(int score);
    void FinishRotate(GameObject& coin);
    void FinishAnim(GameObject& coin);
    void close();

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void showRow(int slot, qPlayer<G>& row);
    void showBigScore(int score);
    bool paid_ = false;
};

template <class G>
class challengeWinUI : public engine::Component {
public:
    static inline const engine::Instance<challengeWinUI> Inst{};

    // scene
    Ref<GameObject> backBtn;
    Ref<GameObject> nextDisableObj;
    Ref<Text> resultTxt;
    Ref<engine::Button> nextBtn;
    std::vector<Ref<Text>> btnTxts;  // play again, next level, back

    void Init(bool isWin);
    // "playagain", "nextlevel", "back".
    void onUIBtnClick(const std::string& str);

protected:
    void awake() override;
    void start() override;
    void update() override;
};

// ----------------------------------------------------------------------------------------------
// Alert dialog: one yes/no, OK or watch-advert dialog per game.

template <class G>
class alertUI : public engine::Component {
public:
    static inline const engine::Instance<alertUI> Inst{};

    // scene
    Ref<GameObject> alertPanel;
    std::vector<Ref<GameObject>> Btns;  // yes, no, OK, watch, no thanks
    std::vector<Ref<Text>> btnTxts;
    Ref<Text> alertTitle, alertMsg;

    std::string exitStatus;

    void InitAlert(const std::string& title, const std::string& alertMsg);
    void InitExitAlert(const std::string& title, const std::string& alertMsg);
    void RewardInitAlert(const std::string& title, const std::string& alertMsg);
    // "okay", "yes", "no"; anything else only closes.
    void OnBtnClick(const std::string& str);
    void QuitApp();
    void DisableAlert();

protected:
    void awake() override;
    void start() override;

private:
    void show(std::initializer_list<int> buttons);
    bool closing_ = false;
};

enum class AlertKind { Ok, YesNo, Reward };

// Opens the game's alert over the current screen with a status and texts; null when the
// settings object or its template is missing.
template <class G>
alertUI<G>* openAlert(const std::string& status, AlertKind kind, const std::string& title,
                      const std::string& message);

// ----------------------------------------------------------------------------------------------
// The games' names for the framework's classes.

#define MATCH_GAME_CLASSES(prefix, Tag)                      \
    using prefix##_GS = GS<Tag>;                             \
    using prefix##_menuUI = menuUI<Tag>;                     \
    using prefix##_preloader = preloader<Tag>;               \
    using prefix##_tutorialUI = tutorialUI<Tag>;             \
    using prefix##_relayLobby = relayLobby<Tag>;             \
    using prefix##_relayRoom = relayRoom<Tag>;               \
    using prefix##_playerRPCHandler = playerRPCHandler<Tag>; \
    using prefix##_qPlayer = qPlayer<Tag>;                   \
    using prefix##_waitingUI = waitingUI<Tag>;               \
    using prefix##_privateUI = privateUI<Tag>;               \
    using prefix##_winUI = winUI<Tag>;                       \
    using prefix##_alertUI = alertUI<Tag>;                   \
    using prefix##_MatchController = MatchController<Tag>;

MATCH_GAME_CLASSES(cricket, Cricket)
MATCH_GAME_CLASSES(pogwick, Pogwick)
MATCH_GAME_CLASSES(superover, Superover)
MATCH_GAME_CLASSES(quiz, Quiz)
#undef MATCH_GAME_CLASSES

using cricket_challengeWinUI = challengeWinUI<Cricket>;
using pogwick_challengeWinUI = challengeWinUI<Pogwick>;

}  // namespace match
