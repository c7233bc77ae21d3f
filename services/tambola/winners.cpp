/*
 * Tests tickets against the prize patterns and turns each called number into claims. The judge's
 * constructor indexes the tickets by number; call() then marks a number, checks just the tickets
 * that hold it against the rules with places left, and records the winners in won_ and in the
 * rule's own count. When a game resumes, restore() must run before the next call(), and it refills
 * called_ and won_ but not the rules' counts. Those must already stand in the rules given to the
 * constructor.
 */
#include <algorithm>

#include "services/tambola/tambola.h"

namespace arcade::services {
namespace {

// Blanks count as called, so the five numbers of a row decide it; a row of nothing but blanks
// would pass.
bool rowCalled(const TicketGrid& ticket, int row, const CalledSet& called) {
    return std::all_of(ticket[row].begin(), ticket[row].end(),
                       [&](int n) { return n == 0 || called[n]; });
}

// The first and last number of a row.
std::pair<int, int> rowEnds(const TicketGrid& ticket, int row) {
    // Both searches stop at the first nonzero value, from the left and from the right. The row
    // must hold at least one number, since the results are dereferenced unchecked.
    auto first = std::find_if(ticket[row].begin(), ticket[row].end(), [](int n) { return n; });
    auto last = std::find_if(ticket[row].rbegin(), ticket[row].rend(), [](int n) { return n; });
    return {*first, *last};
}

}  // namespace

bool completes(Pattern pattern, const TicketGrid& ticket, const CalledSet& called) {
    switch (pattern) {
        case Pattern::EarlyFive: {
            int marked = 0;
            for (const auto& row : ticket)
                for (int n : row) marked += n != 0 && called[n];
            return marked >= 5;
        }
        case Pattern::TopLine:
            return rowCalled(ticket, 0, called);
        case Pattern::MiddleLine:
            return rowCalled(ticket, 1, called);
        case Pattern::BottomLine:
            return rowCalled(ticket, kRows - 1, called);
        case Pattern::FourCorners: {
            auto [topFirst, topLast] = rowEnds(ticket, 0);
            auto [bottomFirst, bottomLast] = rowEnds(ticket, kRows - 1);
            return called[topFirst] && called[topLast] && called[bottomFirst] && called[bottomLast];
        }
        case Pattern::FullHouse:
            return rowCalled(ticket, 0, called) && rowCalled(ticket, 1, called) &&
                   rowCalled(ticket, 2, called);
    }
    return false;
}

// won_ is sized from the members rules_ and tickets_, not from the parameters, which are already
// moved from. This relies on both being declared before it.
WinnerJudge::WinnerJudge(std::vector<PrizeRule> rules, std::vector<TicketEntry> tickets)
    : rules_(std::move(rules)),
      tickets_(std::move(tickets)),
      ticketsByNumber_(kHighestNumber + 1),
      won_(rules_.size(), std::vector<bool>(tickets_.size())) {
    for (size_t t = 0; t < tickets_.size(); ++t)
        for (const auto& row : tickets_[t].grid)
            for (int n : row)
                if (n > 0 && n <= kHighestNumber)
                    ticketsByNumber_[n].push_back(static_cast<int>(t));
}

void WinnerJudge::restore(std::span<const int> called,
                          std::span<const std::pair<int, int64_t>> wins) {
    for (int n : called) called_.set(n);
    // Wins of tickets the judge does not hold are skipped, and a repeated win changes nothing. The
    // rule index is used unchecked, so it must be one of rules_.
    for (const auto& [rule, ticketId] : wins) {
        auto it = std::find_if(tickets_.begin(), tickets_.end(),
                               [id = ticketId](const TicketEntry& t) { return t.id == id; });
        if (it != tickets_.end()) won_[rule][it - tickets_.begin()] = true;
    }
}

std::vector<Claim> WinnerJudge::call(int number) {
    called_.set(number);
    std::vector<Claim> claims;
    // Only tickets holding the number can complete something on this call.
    const std::vector<int>& holders = ticketsByNumber_[number];
    for (size_t r = 0; r < rules_.size(); ++r) {
        PrizeRule& rule = rules_[r];
        const int placesLeft = rule.allowed - rule.won;
        if (placesLeft <= 0) continue;
        // All claimants are gathered before any is recorded, because the share depends on how many
        // there are.
        std::vector<int> claimants;
        for (int t : holders)
            if (!won_[r][t] && completes(rule.pattern, tickets_[t].grid, called_))
                claimants.push_back(t);
        if (claimants.empty()) continue;
        const int64_t count = static_cast<int64_t>(claimants.size());
        // With one place left, a prize of 1000 paise and three claimants, each gets 1000 * 1 / 3 =
        // 333.
        const int64_t prize =
            count <= placesLeft ? rule.prizePaise : rule.prizePaise * placesLeft / count;
        for (int t : claimants) {
            won_[r][t] = true;
            claims.push_back({static_cast<int>(r), tickets_[t].id, prize});
        }
        // Counts every claimant, so a shared prize can take won past allowed. Tests for a closed
        // rule therefore compare with <= 0 or >=, not equality.
        rule.won += static_cast<int>(count);
    }
    return claims;
}

bool WinnerJudge::fullHouseClosed() const {
    return std::any_of(rules_.begin(), rules_.end(), [](const PrizeRule& rule) {
        return rule.pattern == Pattern::FullHouse && rule.won >= rule.allowed;
    });
}

}  // namespace arcade::services
