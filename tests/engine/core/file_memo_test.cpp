#include "engine/core/file_memo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Made {
    std::string text;
    bool ok() const { return text != "bad"; }
};

std::size_t costOf(const Made& made) {
    return made.text.size();
}

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Counts the makes; what a make gives is the bytes as text.
struct Counted {
    engine::FileMemo<Made, &costOf> memo{20};  // a file of n bytes costs 2n
    int makes = 0;

    std::string get(const char* file, const std::string& content) {
        return memo
            .get(file, bytesOf(content),
                 [&](const Bytes& bytes) {
                     ++makes;
                     return Made{{bytes.begin(), bytes.end()}};
                 })
            .text;
    }
};

TEST(FileMemo, MakesOncePerContentKeepsOnlyGoodValuesAndDropsTheLeastRecentlyUsed) {
    Counted c;
    EXPECT_EQ(c.get("a", "one"), "one");
    EXPECT_EQ(c.get("a", "one"), "one");
    EXPECT_EQ(c.makes, 1);
    EXPECT_EQ(c.get("a", "two"), "two");  // the file changed, whatever its stamp says
    EXPECT_EQ(c.makes, 2);
    c.get("x", "bad");
    c.get("x", "bad");
    EXPECT_EQ(c.makes, 4) << "a failure is tried again";

    c.get("b", "bbb");  // a: 6 bytes, b: 6 bytes
    c.get("a", "two");  // a used last
    EXPECT_EQ(c.makes, 5);
    c.get("c", "ccccc");  // 10 more: over 20, so b goes
    c.get("a", "two");
    EXPECT_EQ(c.makes, 6);
    c.get("b", "bbb");
    EXPECT_EQ(c.makes, 7);
    c.get("big", "more than the budget");
    c.get("big", "more than the budget");
    EXPECT_EQ(c.makes, 9) << "too large to keep";
    c.get("a", "two");
    c.get("b", "bbb");
    EXPECT_EQ(c.makes, 9) << "and it pushed nothing out";
}

TEST(FileMemo, ReadsWholeFilesAndNothingForAMissingOne) {
    EXPECT_FALSE(engine::readFileBytes("/nonexistent/file").has_value());
    const std::string text(200000, 'z');  // more than one chunk
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "arcade-memo-test";
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(engine::readFileBytes(file), bytesOf(text));
    std::filesystem::remove(file);
}

}  // namespace
