#pragma once
// The Tambola server: valid housie tickets, prize categories and who wins them, and a
// service over SQLite that schedules games (upcoming -> live -> completed), calls their
// numbers and answers the six endpoints with the `data` record of each reply.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/store/store.h"

namespace arcade::services {

// ---- Tickets -------------------------------------------------------------------------

constexpr int kRows = 3;
constexpr int kColumns = 9;
constexpr int kNumbersPerRow = 5;
constexpr int kHighestNumber = 90;

// rows x columns; 0 is a blank position.
using TicketGrid = std::array<std::array<int, kColumns>, kRows>;

// Where tickets and call orders come from. By default every value is fresh output of the
// operating system's cryptographically secure generator (getrandom): the process holds no
// seed, so no order, ticket or commitment a game publishes tells anything about another
// game's. A test seed gives a reproducible stream instead, which anyone who learns the
// seed, or enough of its output, can predict: for tests only.
class DrawRandom {
public:
    using result_type = uint64_t;
    // 0: the operating system's generator.
    explicit DrawRandom(uint64_t testSeed = 0);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT64_MAX; }
    result_type operator()();

private:
    std::optional<std::mt19937_64> seeded_;
    // Taken from the operating system a few hundred bytes at a time: one system call for
    // a few tickets, not one for every number of each.
    std::array<uint64_t, 64> fresh_{};
    size_t used_ = fresh_.size();
};

// A random valid ticket: five numbers in each row; column c holds numbers from its own
// range (1-9, 10-19, ..., 80-90), one to three of them, ascending downwards.
TicketGrid makeTicket(DrawRandom& random);

// ---- Prize categories and winners ----------------------------------------------------

enum class Pattern { EarlyFive, TopLine, MiddleLine, BottomLine, FourCorners, FullHouse };

// called[n] is set once number n has been called.
using CalledSet = std::bitset<kHighestNumber + 1>;

// Early five: any five numbers; a line: all five of that row; four corners: the first and
// last number of the top and bottom rows; full house: all fifteen.
bool completes(Pattern pattern, const TicketGrid& ticket, const CalledSet& called);

struct PrizeRule {
    Pattern pattern = Pattern::FullHouse;
    int allowed = 1;         // most winners the category admits
    int64_t prizePaise = 0;  // paid to each winner while places are left
    int won = 0;             // winners so far
};

struct TicketEntry {
    int64_t id = 0;
    TicketGrid grid{};
};

struct Claim {
    int rule = 0;  // index into the judge's rules
    int64_t ticketId = 0;
    int64_t prizePaise = 0;
};

// Decides winners call by call. Every ticket that completes an open category on the same
// call wins it; when such tickets outnumber the places left, they share the prize of
// those places equally (rounded down to a paisa). A ticket wins a category at most once.
class WinnerJudge {
public:
    WinnerJudge(std::vector<PrizeRule> rules, std::vector<TicketEntry> tickets);

    // Brings the judge to where a game stood: the numbers called so far and the
    // (rule, ticket) wins already decided. Decides nothing itself.
    void restore(std::span<const int> called, std::span<const std::pair<int, int64_t>> wins);

    // Marks `number` and returns the claims it decides.
    std::vector<Claim> call(int number);

    // True once a full-house rule has no place left: the game is over.
    bool fullHouseClosed() const;
    const std::vector<PrizeRule>& rules() const { return rules_; }

private:
    std::vector<PrizeRule> rules_;
    std::vector<TicketEntry> tickets_;
    std::vector<std::vector<int>> ticketsByNumber_;  // number -> indexes into tickets_
    std::vector<std::vector<bool>> won_;             // [rule][ticket index]
    CalledSet called_;
};

// ---- The service ---------------------------------------------------------------------

// Seconds since 1970-01-01 00:00 UTC.
using Clock = std::function<int64_t()>;

// Picks the next number of a game from `remaining` (ascending, never empty).
using NumberDraw = std::function<int(int64_t gameId, const std::vector<int>& remaining)>;

// Where live events go (an MQTT broker in production). Called after the change commits,
// from the scheduler's thread.
class LiveSink {
public:
    virtual ~LiveSink() = default;
    virtual void publish(const std::string& topic, const std::string& payload) = 0;
};

struct TambolaOptions {
    std::filesystem::path dataDir;  // holds tambola.sqlite and voice/<presenter>/<n>.mp3
    Clock clock;                    // empty: the system clock
    // Tickets and call orders are predictable from it: tests only. 0: secure (DrawRandom).
    uint64_t testSeed = 0;
    NumberDraw draw;           // empty: uniform among the remaining numbers
    LiveSink* live = nullptr;  // not owned; may be null
    // Seconds between two calls of the games created from now on; each game keeps its own.
    int64_t callIntervalSeconds = 5;
    // A PostgreSQL database that several server processes share (postgresql://...), in
    // place of dataDir's tambola.sqlite. Each process keeps its own voice packs.
    std::string database;
};

struct GamePlan {
    std::string title;
    int64_t publishedTime = 0;  // start, seconds since 1970 UTC
    int64_t prizeRupees = 0;    // split over the categories
    int maxTicketsAllowed = 1;
    int presenterId = 1;
    std::string picture;  // file name under the media folder's pictures/
};

struct TicketRows;    // services/tambola/records.h
class RecentTickets;  // services/tambola/recent.h

// What a ticket request came to, written out as text only when asked: the thread that learns
// of it first, the database's writer, has the next tickets to take meanwhile.
class TicketReply {
public:
    explicit TicketReply(Failure failure) : failure_(std::move(failure)) {}
    explicit TicketReply(std::shared_ptr<const TicketRows> rows) : rows_(std::move(rows)) {}
    Result<std::string> text() const;

private:
    std::shared_ptr<const TicketRows> rows_;  // null when refused or failed
    Failure failure_;
};

struct Presenter {
    int id = 0;
    std::string name;
    std::string voice;        // speech synthesiser voice used for the pack
    std::string packVersion;  // empty until the pack's files are registered
};

class TambolaService {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kCompletedOnFirstPage = 3;
    static constexpr int kMaxUserCodeLength = 64;  // characters, not bytes

    static Result<std::unique_ptr<TambolaService>> open(TambolaOptions options);
    ~TambolaService();

    // The endpoints. `mediaBase` is the public address of the media folder, ending in
    // '/', for the picture and recording addresses in the records.
    Result<nlohmann::json> downloadBallMedia(const std::string& mediaBase);
    Result<nlohmann::json> getListing(int page, const std::string& mediaBase);
    Result<nlohmann::json> getCompletedGames(int page, const std::string& mediaBase);
    // A user's tickets come as the reply's data already written out as JSON text: five
    // tickets are hundreds of values, which cost more as a tree than the database does.
    Result<std::string> getUserTicket(int64_t gameId, const std::string& userCode);
    Result<std::string> generateTicket(int64_t gameId, const std::string& userCode);
    // As generateTicket, for a caller that must not wait: `done` runs once the ticket is
    // committed or refused, on the database's writer thread, and should only pass it on.
    void generateTicketThen(int64_t gameId, const std::string& userCode,
                            std::function<void(TicketReply)> done);
    // An empty category means the game's default one.
    Result<nlohmann::json> leaderBoard(int64_t gameId, const std::string& category);

    // Brings every game to the clock's present: starts the games whose time has come and
    // makes the calls that fell due (one at the start, then one every call interval), deciding
    // winners and completing games; then moves committed pages into the database file.
    // Meant to be called about every second from a thread of its own.
    Result<Done> tick();

    // Set-up for operators, the demo and tests.
    // The game's whole call order is drawn here, and only its commitment is shown until
    // the game is over.
    Result<int64_t> createGame(const GamePlan& plan);
    // A ticket outside the per-user limit (demo players, crafted test tickets).
    Result<int64_t> addTicket(int64_t gameId, const std::string& userCode, const std::string& name,
                              const TicketGrid& grid);
    Result<std::vector<Presenter>> presenters();
    std::filesystem::path voiceDir(int presenterId) const;
    // Records a presenter's recordings once all 90 files lie in voiceDir; a new version
    // makes clients fetch the pack again.
    Result<Done> registerVoicePack(int presenterId, const std::string& version);

    // Demo data: games upcoming in minutes and in days, one live, twelve completed with
    // winners, over more than one page; the user "guest" holds tickets in the live game,
    // and one presenter has neither a name nor a voice pack. topUpDemo keeps that picture
    // going (a live game in play or starting within a minute), called after every tick.
    Result<Done> seedDemo();
    Result<Done> topUpDemo();

    int64_t now() const { return options_.clock(); }

    // Grows after every committed change that the game listings show (a game created or
    // moved on, a ticket taken), so a reply built before may be kept until it moves.
    uint64_t listingGeneration() const { return listingGeneration_.load(); }

private:
    TambolaService(TambolaOptions options, std::unique_ptr<Database> db);
    // tick(); the games it completes are announced live only when `announceCompleted`.
    Result<Done> advanceGames(bool announceCompleted);
    // True when the game completed.
    Result<bool> advanceGame(int64_t gameId, int64_t now,
                             std::vector<std::pair<std::string, std::string>>& events);
    int drawNumber(int64_t gameId, const std::vector<int>& remaining);
    std::vector<int> drawOrder(int64_t gameId);
    void listingChanged() { ++listingGeneration_; }
    TicketGrid randomTicket();
    // Demo game number k with its players' tickets and the guest's.
    Result<int64_t> createDemoGame(int k, int64_t startTime, int players, int guestTickets);

    TambolaOptions options_;
    std::unique_ptr<Database> db_;
    std::mutex randomMutex_;
    DrawRandom random_;
    std::mutex tickMutex_;
    std::atomic<uint64_t> listingGeneration_{0};
    std::unique_ptr<RecentTickets> recentTickets_;
};

// The live-data topic of a game; every message on it is one JSON object with `type`.
std::string liveTopic(int64_t gameId);

}  // namespace arcade::services
