/*
 * Exercises the SQLite store through its three entry points: opening a file with a list of
 * migration steps, reading, and writing inside a transaction. The tests look at what stays in the
 * file after a success, a refusal or an error, and counting the rows of one table is their
 * measure. The last test has many threads write at once and works out the expected number of rows
 * from the same rule that the writers follow.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "services/store/store.h"
#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

int64_t count(Database& db) {
    auto rows = db.read<int64_t>([](Connection& c) {
        auto row = c.prepare("SELECT COUNT(*) FROM notes");
        row.step();
        return row.integer(0);
    });
    EXPECT_TRUE(rows) << rows.failure().message;
    // A failed read gives -1, which no real row count can equal, so it is not mistaken for an
    // empty table.
    return rows ? *rows : -1;
}

TEST(Store, MigrationsRunOnceInOrderAndANewerFileIsRefused) {
    TempDir dir;
    const auto file = dir.path() / "db.sqlite";
    std::vector<std::string> steps = {"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)",
                                      "INSERT INTO notes (text) VALUES ('seeded')"};
    {
        // The handle lives in its own block, so the file is closed before it is opened again with
        // a longer list.
        auto db = Database::open(file, steps);
        ASSERT_TRUE(db) << db.failure().message;
        EXPECT_EQ((*db)->schemaVersion(), 2);
        EXPECT_EQ(count(**db), 1);
    }
    // SQLite adds a NOT NULL column to an existing table only with a default other than NULL,
    // hence the 7.
    steps.push_back("ALTER TABLE notes ADD COLUMN extra INTEGER NOT NULL DEFAULT 7");
    {
        auto db = Database::open(file, steps);
        ASSERT_TRUE(db) << db.failure().message;
        EXPECT_EQ((*db)->schemaVersion(), 3);
        EXPECT_EQ(count(**db), 1) << "the seeding step ran again";
    }
    // The file is at version 3 but this list knows two steps, so opening it must fail instead of
    // running on an unknown schema.
    steps.pop_back();
    auto older = Database::open(file, steps);
    ASSERT_FALSE(older);
    EXPECT_NE(older.failure().message.find("newer"), std::string::npos) << older.failure().message;
}

TEST(Store, ARefusedOrFailingWriteLeavesNothingBehind) {
    TempDir dir;
    auto db = Database::open(dir.path() / "db.sqlite",
                             {"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"});
    ASSERT_TRUE(db);
    // The return type is spelled out because the body ends in a throw and would otherwise be
    // deduced as void.
    auto refused = (*db)->write<Done>([](Connection& c) -> Done {
        c.prepare("INSERT INTO notes (text) VALUES (?)").bindAll("first").run();
        throw Refusal{{409, "no"}};
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().code, 409);
    // The first insert is valid and the second breaks NOT NULL; both must vanish, and an error
    // that is no Refusal comes back as code 500.
    auto failed = (*db)->write<Done>([](Connection& c) {
        c.prepare("INSERT INTO notes (text) VALUES (?)").bindAll("second").run();
        c.prepare("INSERT INTO notes (text) VALUES (NULL)").run();
        return Done{};
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().code, 500);
    EXPECT_EQ(count(**db), 0);
}

TEST(Store, ConcurrentWritesCommitTogetherYetFailAlone) {
    TempDir dir;
    auto db = Database::open(dir.path() / "db.sqlite",
                             {"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"});
    ASSERT_TRUE(db);
    constexpr int kWriters = 16, kWritesEach = 50;
    std::latch ready(kWriters);
    std::atomic<int> refused{0}, failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            ready.arrive_and_wait();
            for (int i = 0; i < kWritesEach; ++i) {
                // Every third write is refused after inserting, every fifth breaks a constraint.
                const int k = w * kWritesEach + i;
                auto outcome = (*db)->write<Done>([k](Connection& c) {
                    c.prepare("INSERT INTO notes (text) VALUES (?)")
                        .bindAll(std::to_string(k))
                        .run();
                    // The refusal is tested first, so a multiple of both, such as 15, counts as
                    // refused and not as failed; the expected counts below use the same order.
                    if (k % 3 == 0) throw Refusal{{409, "refused"}};
                    if (k % 5 == 0) c.prepare("INSERT INTO notes (text) VALUES (NULL)").run();
                    return Done{};
                });
                if (!outcome) ++(outcome.failure().code == 409 ? refused : failed);
            }
        });
    for (auto& writer : writers) writer.join();
    int expectedRefused = 0, expectedFailed = 0;
    for (int k = 0; k < kWriters * kWritesEach; ++k) {
        if (k % 3 == 0)
            ++expectedRefused;
        else if (k % 5 == 0)
            ++expectedFailed;
    }
    EXPECT_EQ(refused, expectedRefused);
    EXPECT_EQ(failed, expectedFailed);
    // Of the 800 writes 267 are refused and 106 fail, which leaves 427 rows.
    EXPECT_EQ(count(**db), kWriters * kWritesEach - expectedRefused - expectedFailed);
}

}  // namespace
}  // namespace arcade::services::test
