// The Tambola screens: login, listing and its game cells, tickets, the live game with its
// balls and board, completed games, leaderboards, winners and the two popups. Each screen
// listens to the screen switch while enabled and shows or hides its panel; the component
// itself stays on an active object, so a hidden screen keeps its state and keeps listening.
//
// Every control hands its string to its screen's handler; the scene (scenes/tambola) builds
// the widgets and names each button after its string.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"
#include "shell/pictures/pictures.h"
#include "tambola/core/utility.h"

namespace tambola {

// Template paths the scene registers.
namespace templates {
inline constexpr const char* gameCell = "Tambola/gameCell";
inline constexpr const char* ticketCell = "Tambola/ticketCell";
inline constexpr const char* ball = "Tambola/ball";
inline constexpr const char* boardNumber = "Tambola/number";
inline constexpr const char* leaderboardRow = "Tambola/leaderboardCell";
inline constexpr const char* winnerRow = "Tambola/winnerCell";
inline constexpr const char* gameOver = "Tambola/gameoverUI";
inline constexpr const char* missedGame = "Tambola/missedgameUI";
}  // namespace templates

// What one client saw of a game, for the draw check once it is over: the commitment shown
// before the start and the calls seen live. One record per App, kept for the whole run.
struct SeenDraw {
    std::string commitment;
    std::vector<std::int32_t> calls;
};
SeenDraw& seenDraw(engine::App& app, std::int32_t gameId);
const SeenDraw* findSeenDraw(engine::App& app, std::int32_t gameId);

// The sound switch and its two icons, shared by every screen that has them.
using SoundIcons = std::array<engine::Ref<engine::GameObject>, 2>;
void setSoundIcons(const SoundIcons& icons);
void flipSound(const SoundIcons& icons);

// A screen of the switch.
class TambolaScreen : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;  // shown exactly while the screen is
    SoundIcons soundOnOff;
    bool isShown() const { return panel && panel->activeSelf(); }

protected:
    virtual std::string_view screenKey() const = 0;
    virtual void onShow() {}
    virtual void onHide() {}
    void onEnable() override;
    void setShown(bool shown);
    // The back key this frame, while no preloader covers the screen.
    bool backPressed() const;
};

// A vertical list in a viewport that a finger drags up and down.
class ScrollList : public engine::Component, public engine::DragHandler {
public:
    engine::Ref<engine::RectTransform> content;  // laid out from the top by its layout group
    void onDrag(const engine::PointerEvent& event) override;
    void toTop();
    // Scrolls so that `child` of the content shows at the top, as a finger would.
    void reveal(const engine::Transform& child);

protected:
    void lateUpdate() override;

private:
    float offset_ = 0;
    void apply();
};

// Destroys every child of `container` from `first` on.
void clearChildren(engine::Transform& container, int first = 0);

class tambola_loginUI : public TambolaScreen {
public:
    static inline const engine::Instance<tambola_loginUI> Inst{};
    // Recordings are fetched at most this many at a time, so one player never holds many
    // connections of the server; a failed one is tried again after 1 s, then after 2 s.
    static constexpr int kParallelDownloads = 4;
    static constexpr int kDownloadAttempts = 3;

    engine::Ref<shell::IMGLoader> bgImg;
    void onUIBtnClick(const std::string& str);
    void onExitApp();
    // True while the voice packs are being listed or their recordings fetched.
    bool downloading() const { return isRunning(mediaListing_) || workers_ > 0; }

protected:
    std::string_view screenKey() const override { return screen::login; }
    void onShow() override;
    void awake() override { Inst = this; }
    void start() override;
    void update() override;

private:
    struct Download {
        std::string url, fileName;
        std::size_t pack;  // index into packs_
    };
    // A pack is marked fetched only once every one of its files is stored.
    struct PackProgress {
        std::string key;
        std::size_t left;
        bool failed = false;
    };
    void downloadMedia();
    void fetchPacks(const mediaListing& packs);
    engine::Routine downloadWorker();
    bool storeRecording(const std::string& fileName, const std::string& bytes);
    void finishFile(std::size_t pack, bool stored);
    std::deque<Download> queue_;
    std::vector<PackProgress> packs_;
    engine::RoutineHandle mediaListing_{};
    int workers_ = 0;
};

class tambola_game_cell;

class tambola_menuUI : public TambolaScreen {
public:
    static inline const engine::Instance<tambola_menuUI> Inst{};
    engine::Ref<shell::IMGLoader> banner;  // the first child of gameRect
    engine::Ref<engine::Transform> gameRect;
    engine::Ref<ScrollList> scroll;
    std::string tambolaGameCellPrefab = templates::gameCell;
    engine::Vec2 bannerSize{660, 225};  // the layout group puts it across the list
    getListing gameList;

    void onUIBtnClick(const std::string& str);
    void updateMenu(const std::vector<gameDetail>& games, std::string_view gameStatus);

protected:
    std::string_view screenKey() const override { return screen::menu; }
    void onShow() override;
    void awake() override { Inst = this; }
    void update() override;

private:
    void getGameListing(std::int32_t page);
    void updateBanner();
};

class tambola_game_cell : public engine::Component {
public:
    engine::Ref<engine::GameObject> notifyBtn, shareBtn, statusBgImg, nameBgImg;
    engine::Ref<engine::Text> statustxt, nametxt, amounttxt, hosttxt, joinTxt, joinWinnerTxt,
        timeTxt;
    engine::Ref<shell::IMGLoader> thumbnailBanner;
    engine::Ref<engine::GameObject> timeHolder, joinHolder;  // hidden for a live game
    engine::Ref<engine::GameObject> verifiedMark;            // "draw verified"
    std::vector<engine::Color> nameBgClrs;                   // 7
    std::vector<engine::Color> statusBgClrs;                 // 3: completed, live, upcoming
    double totalTime = 0;
    gameDetail _gameInfo;
    std::string gameStatus;
    double minimizedSeconds = 0;
    UnixSeconds lastMinimize = 0;

    void Init(const gameDetail& data, std::string_view status);
    void onClick(const std::string& str);
    int colourIndex() const { return colourIndex_; }

protected:
    void update() override;
    void onApplicationPause(bool paused) override;

private:
    void lookUpTickets();
    int colourIndex_ = 0;
};

class ticket_number_cell : public engine::Component {
public:
    engine::Ref<engine::Outline> _tapOutline;
    engine::Ref<engine::Image> face;  // lit while marked
    engine::Ref<engine::Text> _ticketNumberTxt;
    engine::Ref<engine::ParticleSystem> _ticketParticle;
    std::int32_t row = 0, col = 0;
    bool hasEntry = false;
    Ticket_numbers _ticketNumbers;

    void Init(const Ticket_numbers& item);
    void updateTicketNumber(const Ticket_numbers& item) { _ticketNumbers = item; }
    bool marked() const { return hasEntry && _ticketNumbers.is_marked == 1; }

protected:
    void awake() override;
    void onEnable() override;
    void lateUpdate() override;

private:
    void onNumber(std::int32_t number);
};

class ticket_cell : public engine::Component {
public:
    Tickets _ticket;
    std::vector<ticket_number_cell*> ticketNumbetLists;
    void Init(const Tickets& ticket);

protected:
    void awake() override;
};

class generate_ticketUI : public TambolaScreen {
public:
    static inline const engine::Instance<generate_ticketUI> instance{};
    engine::Ref<engine::GameObject> getTicketBtn;
    engine::Ref<engine::RectTransform> remainTimeRect, ScrollViewRect;
    std::array<engine::Vec2, 2> remainTimeRects{};
    std::array<float, 2> _top{};
    engine::Ref<engine::Transform> ticketRect;
    engine::Ref<engine::Text> timeTxt, titleTxt;
    std::string ticketCellPrefab = templates::ticketCell;
    gameDetail _gameInfo;
    userTicketListing _data;
    double totalTime = 0;
    double minimizedSeconds = 0;
    UnixSeconds lastMinimize = 0;

    void Init(const userTicketListing& data, const gameDetail& game);
    void onUIBtnClick(const std::string& str);
    std::size_t ticketCount() const { return _data.data.content.tickets.size(); }

protected:
    std::string_view screenKey() const override { return screen::ticket; }
    void onShow() override;
    void awake() override { instance = this; }
    void update() override;
    void onApplicationPause(bool paused) override;

private:
    // A failed lookup of the started game is tried again this much later.
    static constexpr double kJoinRetrySeconds = 5;
    void showTickets();
    void placeByLimit();
    void joinLiveGame();
    double nextJoin_ = 0;  // unscaled seconds
};

class tambola_ball : public engine::Component {
public:
    engine::Ref<engine::Text> numberTxt;
    engine::Ref<engine::Image> ballImg;
    engine::Ref<engine::AudioSource> _ballSfx;
    std::vector<engine::Sprite> balSprites;
    gameDetail _detail;
    std::int32_t number = 0;
    bool announce = true;  // false for the calls made before the screen opened

    void Init(std::int32_t called, const gameDetail& game, bool withVoice);
    // The recording of `number` in the presenter's voice, 4 s from now; silent without one.
    void playCall();

protected:
    void start() override;
    void update() override;
};

class tambola_playUI : public TambolaScreen {
public:
    static inline const engine::Instance<tambola_playUI> instance{};
    engine::Ref<engine::AudioSource> ballEventIndicate;
    engine::Ref<engine::Transform> ticketRect;
    engine::Ref<engine::Transform> ballParent;  // 11 fixed children, then the balls
    engine::Ref<engine::Text> titleTxt;
    std::string ticketCellPrefab = templates::ticketCell;
    std::string _ballPrebfab = templates::ball;
    gameDetail _gameInfo;
    std::vector<engine::Ref<engine::Text>> _modeLbl, _modeTxt;
    userTicketListing _data;
    static constexpr int kFixedChildren = 11;
    static constexpr double kPollAfterSilence = 7;
    static constexpr double kPollEvery = 5;

    static void OnNewBallGrab(std::int32_t number);
    void Init(const userTicketListing& data, const gameDetail& game);
    void onUIBtnClick(const std::string& str);
    // The server's calls in order, as this screen shows them.
    const std::vector<std::int32_t>& calls() const { return calls_; }
    // True while calls made before the screen opened are put in place (no sound).
    bool replaying() const { return replaying_; }

protected:
    std::string_view screenKey() const override { return screen::play; }
    void onShow() override;
    void onHide() override;
    void awake() override { instance = this; }
    void onEnable() override;
    void update() override;

private:
    void followCalls(const std::vector<std::int32_t>& called, std::int32_t latest, bool live);
    void call(std::int32_t number, bool withVoice);
    void showCategories();
    void onLiveData(const liveMessage& message);
    void gameOver(const std::string& messageJson);
    void poll();
    // Asks the server about each category that one of the player's tickets has completed:
    // the player's own win is announced as soon as it is decided.
    void checkOwnWins();
    void confirmOwnWin(const Events& category);
    std::set<std::string> winsAsked_;  // category slugs
    std::vector<std::int32_t> calls_;
    std::set<std::int32_t> called_;
    bool replaying_ = false;
    bool following_ = false;
    double lastLiveData_ = 0;  // unscaled seconds
    bool overShown_ = false;
};

class tambola_numberUI : public engine::Component {
public:
    static inline const engine::Instance<tambola_numberUI> instance{};
    engine::Ref<engine::GameObject> board;  // scaled to 0 while hidden, so entries still listen
    engine::Ref<engine::Transform> _numberParent;
    std::string numberPrefab = templates::boardNumber;
    int columns = 10;  // entries are placed in rows of this many, 1 at the top left
    engine::Vec2 cellSize{60, 60};

    static void OnNumberUpdate(std::int32_t number, bool on);
    void resetAndReInit();
    void onUIClick(const std::string& str);
    void show(bool shown);
    bool isShown() const;

protected:
    void awake() override;
};

class tambola_number : public engine::Component {
public:
    engine::Ref<engine::Outline> _outline;
    engine::Ref<engine::Image> face;
    engine::Ref<engine::Text> _numberTxt;
    std::int32_t number = 0;
    bool isenable = false;
    bool lit = false;
    void Init(std::int32_t value);

protected:
    void onEnable() override;
};

class tambola_completedUI : public TambolaScreen {
public:
    static inline const engine::Instance<tambola_completedUI> Inst{};
    getCompleteListing gameList;
    engine::Ref<engine::Transform> gameRect;
    engine::Ref<ScrollList> scroll;
    std::string tambolaGameCellPrefab = templates::gameCell;
    void onUIBtnClick(const std::string& str);

protected:
    std::string_view screenKey() const override { return screen::complete; }
    void onShow() override;
    void awake() override { Inst = this; }

private:
    void getCompleteGameListing(std::int32_t page);
    void addCells(const std::vector<gameDetail>& games);
};

// A game's winners by category: the tabs, the rows and the "leaderBoard" loads behind them.
class CategoryBoard : public TambolaScreen {
public:
    engine::Ref<tambola_game_cell> _gameCell;
    std::vector<engine::Ref<engine::GameObject>> _slagBtns;  // marker, title, count
    gameDetail _gameInfo;
    engine::Ref<engine::Transform> rows;
    std::string rowPrefab;
    engine::Ref<engine::GameObject> emptyNote;  // shown over a category without winners
    leaderboardListing _leaderobardData;
    bool hasListing = false;
    std::string _category;

    void onSlagClick(int index);
    void UpdateData(const leaderboardListing& listing);

protected:
    void load(std::string category);
    virtual void addRow(const leaderboardUser& user) = 0;
    using engine::Component::start;  // the frame's start() stays beside this one
    void start(const gameDetail& game, std::string_view status);
};

class tambola_leaderboardUI : public CategoryBoard {
public:
    static inline const engine::Instance<tambola_leaderboardUI> instance{};
    void Init(const gameDetail& game);
    void onUIBtnClick(const std::string& str);

protected:
    std::string_view screenKey() const override { return screen::leaderboard; }
    void onShow() override;
    void awake() override { instance = this; }
    void addRow(const leaderboardUser& user) override;
};

// Over the live screen: the live game's winners so far, by category. It ignores the screen
// switch; only its own operations show and hide it.
class tambola_winnerUI : public CategoryBoard {
public:
    static inline const engine::Instance<tambola_winnerUI> instance{};
    void Init(const gameDetail& game);
    void openWinnerUI(bool isOpen);
    void onUIBtnClick(const std::string& str);

protected:
    std::string_view screenKey() const override { return {}; }
    void onEnable() override {}
    void awake() override { instance = this; }
    void addRow(const leaderboardUser& user) override;
};

class tambola_leaderboardCell : public engine::Component {
public:
    std::array<engine::Ref<engine::Text>, 3> _Texts;
    std::array<engine::Ref<engine::Image>, 3> _Imgs;
    std::array<engine::Color, 2> lineBgClrs{};
    void Init(const leaderboardUser& user);

protected:
    void start() override;
};

class tambola_winnerCell : public engine::Component {
public:
    engine::Ref<engine::Text> _name, _points;
    engine::Ref<engine::Image> _Img;
    std::array<engine::Color, 2> lineBgClrs{};
    void Init(const leaderboardUser& user);

protected:
    void start() override;
};

// Over the live screen, at once: a prize category that the player's own ticket has won, in
// the module's language. Wins that come while one is shown wait their turn.
class tambola_ownWinUI : public engine::Component {
public:
    static inline const engine::Instance<tambola_ownWinUI> instance{};
    engine::Ref<engine::GameObject> root;   // shown while open
    engine::Ref<engine::GameObject> popup;  // the panel that grows and shrinks
    engine::Ref<engine::Text> titleTxt, msgTxt, prizeTxt, okTxt;

    void announce(const Events& category, const std::string& points);
    void onBtnClick(const std::string& str);
    bool isOpen() const { return root && root->activeSelf(); }

protected:
    void awake() override;

private:
    struct Win {
        std::string slug, title, points;
    };
    void show(const Win& win);
    std::deque<Win> waiting_;
};

class tambola_gameoverUI : public engine::Component {
public:
    static inline const engine::Instance<tambola_gameoverUI> instance{};
    engine::Ref<engine::Text> msgTxt;
    // The whole message; its `msg` is shown with its line breaks.
    void Init(const std::string& message);
    void onBtnClick(const std::string& str);

protected:
    void awake() override { instance = this; }
    void update() override;
};

class tambola_missedgameUI : public engine::Component {
public:
    static inline const engine::Instance<tambola_missedgameUI> instance{};
    engine::Ref<engine::Text> _oopsMsg;
    void onBackClick();

protected:
    void awake() override { instance = this; }
    void start() override;
    void update() override;

private:
    bool leaving_ = false;
};

}  // namespace tambola
