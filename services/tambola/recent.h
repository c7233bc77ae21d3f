#pragma once
// Internal to services/tambola: the tickets of recent buyers, kept for their next press.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "services/tambola/records.h"

namespace arcade::services {

// The cells of each recent buyer's tickets in a game as last committed, so that the writer
// need not read them again when the buyer takes another. Tickets are never deleted, so
// what is kept while the database counts as many tickets is still the whole of them.
class RecentTickets {
public:
    // The buyer's cells if they are those of exactly `tickets` tickets.
    std::optional<std::vector<TicketRows::Cell>> find(int64_t gameId, int64_t userId,
                                                      int64_t tickets) const;
    // Only what is committed: a write rolled back must leave nothing here.
    void remember(int64_t gameId, int64_t userId, std::vector<TicketRows::Cell> cells);

    // Past this many cells (40 bytes each) all are forgotten and the keeping starts over.
    static constexpr size_t kMaxCells = 500000;

private:
    struct Held {
        int64_t tickets = 0;
        std::vector<TicketRows::Cell> cells;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<int64_t, int64_t>, Held> held_;  // by game and user
    size_t cells_ = 0;
};

}  // namespace arcade::services
