// Demo data that shows every state of the listing and keeps it going.
#include <array>

#include "services/tambola/schema.h"
#include "services/tambola/tambola.h"

namespace arcade::services {
namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
constexpr int kUpcomingWanted = 12;  // more than one listing page

const std::array<const char*, 8> kTitles = {
    "Evening Housie",  "Lucky Numbers",  "Sunday Special", "Cricket Fever Tambola",
    "Festive Dhamaka", "Midnight Mania", "Super Sixes",    "Full House Fiesta",
};
const std::array<int64_t, 5> kPrizes = {5000, 10000, 25000, 50000, 100000};
const std::array<const char*, 24> kPlayers = {
    "Aarav",  "Diya", "Kabir", "Meera", "Rohan", "Ananya", "Ishaan",  "Priya",
    "Vivaan", "Sara", "Arjun", "Nisha", "Dev",   "Kavya",  "Reyansh", "Tara",
    "Aditya", "Zoya", "Krish", "Pooja", "Yash",  "Riya",   "Neel",    "Sneha",
};
constexpr int kPictures = 6;
constexpr int kPresenters = 3;  // the third has no name and no voice pack
// The user of the built-in default launch record holds tickets in every demo game (one in
// an upcoming game, so more can be taken; two in one about to start or past), so the live
// screen always marks something.
constexpr const char* kGuestCode = "guest";
constexpr const char* kGuestName = "Guest";

struct DemoCounts {
    int64_t games = 0;
    int64_t live = 0;
    int64_t upcoming = 0;
    int64_t withinAMinute = 0;
    int64_t soon = 0;  // upcoming within ten minutes
    int64_t latestUpcoming = 0;
};

GamePlan demoPlan(int k, int64_t startTime) {
    return {kTitles[k % kTitles.size()], startTime,
            kPrizes[k % kPrizes.size()], 3 + k % 3,
            1 + k % kPresenters,         "thumb_" + std::to_string(1 + k % kPictures) + ".png"};
}

}  // namespace

Result<int64_t> TambolaService::createDemoGame(int k, int64_t startTime, int players,
                                               int guestTickets) {
    auto game = createGame(demoPlan(k, startTime));
    if (!game) return game;
    for (int p = 0; p < players; ++p) {
        const int player = (k * 5 + p) % static_cast<int>(kPlayers.size());
        for (int t = 0; t < 1 + (k + p) % 3; ++t) {
            auto added = addTicket(*game, "demo-" + std::to_string(player), kPlayers[player],
                                   randomTicket());
            if (!added) return added.failure();
        }
    }
    for (int t = 0; t < guestTickets; ++t) {
        auto added = addTicket(*game, kGuestCode, kGuestName, randomTicket());
        if (!added) return added.failure();
    }
    return game;
}

// With several processes on one database, the one holding the demo's lease seeds it and
// keeps it going; the others would only add the same games again.
Result<Done> TambolaService::seedDemo() {
    auto keeper = db_->lease(kDemoLease);
    if (!keeper || !*keeper) return keeper ? Result<Done>(Done{}) : keeper.failure();
    auto existing = db_->write<int64_t>([](Connection& c) {
        c.prepare(
             "INSERT INTO presenters (id, name, voice) VALUES (?, '', '') ON CONFLICT DO NOTHING")
            .bindAll(kPresenters)
            .run();
        auto row = c.prepare("SELECT COUNT(*) FROM games");
        row.step();
        return row.integer(0);
    });
    if (!existing) return existing.failure();
    if (*existing > 0) return topUpDemo();

    const int64_t start = now();
    // Twelve completed games, more than one page of them; the first tick plays them through.
    std::vector<int64_t> offsets;
    for (int i = 12; i >= 1; --i) offsets.push_back(-i * 4 * kHour);
    const size_t liveIndex = offsets.size();
    offsets.push_back(-90);  // live
    const std::array<int64_t, 12> upcomingStarts = {
        3 * kMinute,      12 * kMinute, 40 * kMinute, 2 * kHour, 5 * kHour, 20 * kHour,
        kDay + 2 * kHour, 2 * kDay,     3 * kDay,     4 * kDay,  6 * kDay,  9 * kDay};
    offsets.insert(offsets.end(), upcomingStarts.begin(), upcomingStarts.end());

    for (size_t i = 0; i < offsets.size(); ++i) {
        // Tickets are only sold before the start, so past games get theirs first.
        auto game = createDemoGame(static_cast<int>(i), start + kMinute,
                                   8 + static_cast<int>(i) % 10, i <= liveIndex ? 2 : 1);
        if (!game) return game.failure();
        auto moved = db_->write<Done>([&](Connection& c) {
            c.prepare("UPDATE games SET published_time = ? WHERE id = ?")
                .bindAll(start + offsets[i], *game)
                .run();
            return Done{};
        });
        if (!moved) return moved.failure();
    }
    // The past games are played through here; a live subscriber would take their calls,
    // winners and ends for news, so only the live game is announced.
    return advanceGames(false);
}

Result<Done> TambolaService::topUpDemo() {
    auto keeper = db_->lease(kDemoLease);
    if (!keeper || !*keeper) return keeper ? Result<Done>(Done{}) : keeper.failure();
    const int64_t start = now();
    auto counts = db_->read<DemoCounts>([&](Connection& c) {
        auto row = c.prepare(
            "SELECT COUNT(*), "
            "COALESCE(SUM(CASE WHEN status = 'live' THEN 1 ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN status = 'upcoming' THEN 1 ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN status = 'upcoming' AND published_time <= ? THEN 1 ELSE 0 "
            "END), 0), "
            "COALESCE(SUM(CASE WHEN status = 'upcoming' AND published_time <= ? THEN 1 ELSE 0 "
            "END), 0), "
            "COALESCE(MAX(CASE WHEN status = 'upcoming' THEN published_time END), 0) FROM games");
        row.bindAll(start + kMinute, start + 10 * kMinute);
        row.step();
        return DemoCounts{row.integer(0), row.integer(1), row.integer(2),
                          row.integer(3), row.integer(4), row.integer(5)};
    });
    if (!counts) return counts.failure();

    // A game about to start becomes the next live one; a few minutes' one can be ticketed.
    const bool nextLive = counts->live == 0 && counts->withinAMinute == 0;
    std::vector<int64_t> starts;
    if (counts->soon == 0) starts.push_back(start + 5 * kMinute);
    int64_t last = std::max(counts->latestUpcoming, start);
    for (int64_t n = counts->upcoming + static_cast<int64_t>(starts.size()) + nextLive;
         n < kUpcomingWanted; ++n)
        starts.push_back(last += 6 * kHour);

    if (nextLive) {
        auto game = createDemoGame(static_cast<int>(counts->games++), start + 30, 8, 2);
        if (!game) return game.failure();
    }
    for (int64_t startTime : starts) {
        auto game = createDemoGame(static_cast<int>(counts->games++), startTime, 6, 1);
        if (!game) return game.failure();
    }
    return Done{};
}

}  // namespace arcade::services
