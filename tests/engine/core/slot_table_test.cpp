/*
 * Checks that slot ids go stale on removal while stored values stay at a fixed address.
 */
#include "engine/core/slot_table.h"

#include <gtest/gtest.h>

namespace {

struct Owner;
using Table = engine::SlotTable<int, Owner>;

TEST(SlotTable, AFreedSlotIsTakenAgainUnderANewIdAndTheOldIdIsRefused) {
    Table table;
    const Table::Id first = table.add();
    *table.find(first) = 7;
    const int* address = table.find(table.add());
    table.remove(first);
    EXPECT_EQ(table.find(first), nullptr);
    const Table::Id again = table.add();
    EXPECT_EQ(again.index, first.index);
    EXPECT_NE(again, first);
    EXPECT_EQ(*table.find(again), 0);  // value-initialised, not the old 7
    for (int i = 0; i < 100; ++i) table.add();
    EXPECT_EQ(table.find({1, 1}), address);  // values keep their address as the table grows
    // Two adds, one removal and one reuse leave 2; the loop's 100 make 102. Removing by the stale
    // id must not free the slot's new occupant.
    EXPECT_EQ(table.size(), 102u);
    table.remove(first);  // stale: ignored
    EXPECT_EQ(table.size(), 102u);
}

}  // namespace
