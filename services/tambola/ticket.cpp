#include <algorithm>
#include <cassert>
#include <numeric>

#include "services/tambola/tambola.h"

namespace arcade::services {
namespace {

constexpr int kMaxPerColumn = 3;

int lowestOf(int column) {
    return column == 0 ? 1 : column * 10;
}
int highestOf(int column) {
    return column == kColumns - 1 ? kHighestNumber : column * 10 + 9;
}

// How many numbers each column holds: one each, the other six spread at random.
std::array<int, kColumns> columnCounts(DrawRandom& random) {
    std::array<int, kColumns> counts;
    counts.fill(1);
    std::uniform_int_distribution<int> pick(0, kColumns - 1);
    for (int extra = kRows * kNumbersPerRow - kColumns; extra > 0;) {
        int column = pick(random);
        if (counts[column] < kMaxPerColumn) {
            ++counts[column];
            --extra;
        }
    }
    return counts;
}

}  // namespace

TicketGrid makeTicket(DrawRandom& random) {
    const std::array<int, kColumns> counts = columnCounts(random);
    std::array<int, kColumns> order;
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts[a] > counts[b]; });

    // Fullest columns first, each into the rows with the most room left (ties at random):
    // with at most three per column this always ends with five numbers in every row.
    std::array<int, kRows> room;
    room.fill(kNumbersPerRow);
    TicketGrid grid{};
    for (int column : order) {
        std::vector<int> rows = {0, 1, 2};
        std::shuffle(rows.begin(), rows.end(), random);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return room[a] > room[b]; });
        std::vector<int> chosen(rows.begin(), rows.begin() + counts[column]);
        std::sort(chosen.begin(), chosen.end());

        std::vector<int> range(highestOf(column) - lowestOf(column) + 1);
        std::iota(range.begin(), range.end(), lowestOf(column));
        std::shuffle(range.begin(), range.end(), random);
        std::sort(range.begin(), range.begin() + counts[column]);
        for (int i = 0; i < counts[column]; ++i) {
            assert(room[chosen[i]] > 0);
            --room[chosen[i]];
            grid[chosen[i]][column] = range[i];
        }
    }
    return grid;
}

}  // namespace arcade::services
