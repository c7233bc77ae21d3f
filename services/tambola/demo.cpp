// Demo data that shows every state of the listing and keeps it going.
#include <array>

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

struct DemoCounts {
    int64_t games = 0;
    int64_t live = 0;
    int64_t upcoming = 0;
    int64_t soon = 0;  // upcoming within ten minutes
    int64_t latestUpcoming = 0;
};

}  // namespace

Result<Done> TambolaService::seedDemo() {
    auto existing = db_->read<int64_t>([](Connection& c) {
        auto row = c.prepare("SELECT COUNT(*) FROM games");
        row.step();
        return row.integer(0);
    });
    if (!existing) return existing.failure();
    if (*existing > 0) return topUpDemo();

    const int64_t start = now();
    // Completed games are created in the past; the first tick plays them through.
    const std::array<int64_t, 5> pastStarts = {-2 * kDay, -kDay, -6 * kHour, -3 * kHour, -kHour};
    const std::array<int64_t, 1> liveStarts = {-90};
    const std::array<int64_t, 12> upcomingStarts = {
        3 * kMinute,      12 * kMinute, 40 * kMinute, 2 * kHour, 5 * kHour, 20 * kHour,
        kDay + 2 * kHour, 2 * kDay,     3 * kDay,     4 * kDay,  6 * kDay,  9 * kDay};
    std::vector<int64_t> offsets(pastStarts.begin(), pastStarts.end());
    offsets.insert(offsets.end(), liveStarts.begin(), liveStarts.end());
    offsets.insert(offsets.end(), upcomingStarts.begin(), upcomingStarts.end());

    for (size_t i = 0; i < offsets.size(); ++i) {
        const int k = static_cast<int>(i);
        GameSpec spec{kTitles[k % kTitles.size()],
                      start + offsets[i],
                      kPrizes[k % kPrizes.size()],
                      3 + k % 3,
                      1 + k % 2,
                      "thumb_" + std::to_string(1 + k % kPictures) + ".png"};
        // Tickets are only sold before the start, so past games get theirs first.
        spec.publishedTime = start + kMinute;
        auto game = createGame(spec);
        if (!game) return game.failure();
        for (int p = 0; p < 8 + k % 10; ++p) {
            const int player = (k * 5 + p) % static_cast<int>(kPlayers.size());
            for (int t = 0; t < 1 + (k + p) % 3; ++t) {
                auto added = addTicket(*game, "demo-" + std::to_string(player), kPlayers[player],
                                       randomTicket());
                if (!added) return added.failure();
            }
        }
        auto moved = db_->write<Done>([&](Connection& c) {
            c.prepare("UPDATE games SET published_time = ? WHERE id = ?")
                .bindAll(start + offsets[i], *game)
                .run();
            return Done{};
        });
        if (!moved) return moved.failure();
    }
    return tick();
}

Result<Done> TambolaService::topUpDemo() {
    const int64_t start = now();
    auto counts = db_->read<DemoCounts>([&](Connection& c) {
        auto row = c.prepare(
            "SELECT COUNT(*), "
            "COALESCE(SUM(status = 'live'), 0), "
            "COALESCE(SUM(status = 'upcoming'), 0), "
            "COALESCE(SUM(status = 'upcoming' AND published_time <= ?), 0), "
            "COALESCE(MAX(CASE WHEN status = 'upcoming' THEN published_time END), 0) FROM games");
        row.bindAll(start + 10 * kMinute);
        row.step();
        return DemoCounts{row.integer(0), row.integer(1), row.integer(2), row.integer(3),
                          row.integer(4)};
    });
    if (!counts) return counts.failure();

    std::vector<int64_t> starts;
    // A game starting in a few seconds becomes the next live one.
    if (counts->live == 0 && counts->soon == 0) starts.push_back(start + 10);
    if (counts->soon == 0) starts.push_back(start + 5 * kMinute);
    int64_t last = std::max(counts->latestUpcoming, start);
    for (int64_t n = counts->upcoming + static_cast<int64_t>(starts.size()); n < kUpcomingWanted;
         ++n)
        starts.push_back(last += 6 * kHour);

    for (int64_t startTime : starts) {
        const int k = static_cast<int>(counts->games++);
        GameSpec spec{kTitles[k % kTitles.size()],
                      startTime,
                      kPrizes[k % kPrizes.size()],
                      3 + k % 3,
                      1 + k % 2,
                      "thumb_" + std::to_string(1 + k % kPictures) + ".png"};
        auto game = createGame(spec);
        if (!game) return game.failure();
        for (int p = 0; p < 6 + k % 8; ++p) {
            const int player = (k * 7 + p) % static_cast<int>(kPlayers.size());
            auto added = addTicket(*game, "demo-" + std::to_string(player), kPlayers[player],
                                   randomTicket());
            if (!added) return added.failure();
        }
    }
    return Done{};
}

}  // namespace arcade::services
