#pragma once
// Crafted tickets shared by the judge and the end-to-end winner tests.
#include "services/tambola/tambola.h"

namespace arcade::services::test {

// Places each row's five numbers in their own columns (1-9 -> 0, ..., 80-90 -> 8).
inline TicketGrid gridOf(const std::array<std::array<int, 5>, 3>& rows) {
    TicketGrid grid{};
    for (int r = 0; r < kRows; ++r)
        for (int n : rows[r]) grid[r][n == 90 ? 8 : n / 10] = n;
    return grid;
}

// A and B share 45 at the end of their top rows and 90 in their bottom rows.
inline const TicketGrid kTicketA =
    gridOf({{{1, 12, 23, 34, 45}, {5, 16, 57, 68, 79}, {9, 20, 61, 72, 90}}});
inline const TicketGrid kTicketB =
    gridOf({{{2, 13, 24, 35, 45}, {6, 17, 58, 69, 80}, {7, 21, 62, 73, 90}}});

}  // namespace arcade::services::test
