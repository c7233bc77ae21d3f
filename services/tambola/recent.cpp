/*
 * Keeps ticket cells by game and user under one mutex. A lookup succeeds only when the caller's
 * ticket count matches the count taken when the cells were stored.
 */
#include "services/tambola/recent.h"

namespace arcade::services {

std::optional<std::vector<TicketRows::Cell>> RecentTickets::find(int64_t gameId, int64_t userId,
                                                                 int64_t tickets) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = held_.find({gameId, userId});
    if (found == held_.end() || found->second.tickets != tickets) return std::nullopt;
    return found->second.cells;
}

void RecentTickets::remember(int64_t gameId, int64_t userId, std::vector<TicketRows::Cell> cells) {
    int64_t tickets = 0;
    // Counts changes of ticket id, so each ticket's cells must be adjacent: ids 7, 7, 9 give 2.
    for (size_t i = 0; i < cells.size(); ++i)
        tickets += i == 0 || cells[i].ticketId != cells[i - 1].ticketId;
    std::lock_guard<std::mutex> lock(mutex_);
    Held& held = held_[{gameId, userId}];
    // The replaced cells leave the total before the limit is tested, so they are not counted
    // twice.
    cells_ -= held.cells.size();
    if (cells_ + cells.size() > kMaxCells) {
        held_.clear();
        cells_ = 0;
    }
    cells_ += cells.size();
    // Looked up afresh, because clear() may have destroyed the entry that held refers to.
    held_[{gameId, userId}] = {tickets, std::move(cells)};
}

}  // namespace arcade::services
