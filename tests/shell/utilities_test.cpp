#include "shell/utilities/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

namespace shell {
namespace {

TEST(FormatNumber, Table) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},         {999, "999"},     {12.5, "12.5"},         {-40, "-40"},
        {1000, "1k"},     {1500, "1.5k"},   {2000, "2k"},           {2050, "2k"},
        {99000, "99k"},   {100000, "1l"},   {150000, "1.5l"},       {200000, "2l"},
        {1000000, "10l"}, {9900000, "99l"}, {10000000, "10000000"}, {25000000, "25000000"},
    };
    for (const auto& [num, text] : cases) EXPECT_EQ(FormatNumber(num), text) << num;
}

TEST(TrimmedName, KeepsEightLettersAndCutsNine) {
    EXPECT_EQ(trimmedName(""), "");
    EXPECT_EQ(trimmedName("Abhishek"), "Abhishek");
    EXPECT_EQ(trimmedName("Abhisheka"), "Abhishek.");
    EXPECT_EQ(trimmedName("xxxxxx4821"), "xxxxxx48.");
}

TEST(TrimmedName, CountsLettersNotBytes) {
    // Nine Devanagari code points of three bytes each.
    const std::string nine = "\u0905\u092d\u093f\u0937\u0947\u0915\u0915\u0915\u0915";
    const std::string eight = nine.substr(0, 8 * 3);
    EXPECT_EQ(trimmedName(eight), eight);
    EXPECT_EQ(trimmedName(nine), eight + ".");
}

TEST(PictureAddress, CleansEscapedAndSpacedAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(http:\/\/cdn.example\/a b\/c.png)", "cdn.example/a%20b/c.png"},
        {"http://cdn.example/a.png", "http://cdn.example/a.png"},
        {R"(https:\/\/cdn.example\/a.png)", "https://cdn.example/a.png"},
        {"two  spaces", "two%20%20spaces"},
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(cleanPictureAddress(raw), clean) << raw;
}

TEST(PictureAddress, StringifyPutsOneSchemeInFront) {
    EXPECT_EQ(getStringifyURl(R"(http:\/\/cdn.example\/a b.png)"), "http://cdn.example/a%20b.png");
    EXPECT_EQ(getStringifyURl("http://cdn.example/a.png"), "http://cdn.example/a.png");
    EXPECT_EQ(getStringifyURl(R"(https:\/\/cdn.example\/a.png)"), "https://cdn.example/a.png");
    EXPECT_EQ(getStringifyURl("cdn.example/a.png"), "http://cdn.example/a.png");
}

template <class Shuffle>
std::set<std::vector<int>> orderingsSeen(Shuffle shuffle, int size) {
    std::mt19937 rng(7);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng); };
    std::set<std::vector<int>> seen;
    for (int round = 0; round < 600; ++round) {
        std::vector<int> items(size);
        for (int i = 0; i < size; ++i) items[i] = i;
        shuffle(items, draw);
        std::vector<int> sorted = items;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
        seen.insert(items);
    }
    return seen;
}

TEST(Shuffle, ArrayReachesEveryOrdering) {
    auto seen = orderingsSeen(
        [](std::vector<int>& v, auto& draw) { ShuffleArray(std::span<int>(v), draw); }, 4);
    EXPECT_EQ(seen.size(), 24u);
}

TEST(Shuffle, ListKeepsTheFirstElementAndMixesTheRest) {
    auto seen = orderingsSeen([](std::vector<int>& v, auto& draw) { ShuffleList(v, draw); }, 4);
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& order : seen) EXPECT_EQ(order[0], 0);
}

TEST(Shuffle, EmptyAndSingleListsAreLeftAlone) {
    auto never = [](int, int) -> int {
        ADD_FAILURE() << "no draw expected";
        return 0;
    };
    std::vector<int> none;
    std::vector<int> one{5};
    ShuffleList(none, never);
    ShuffleList(one, never);
    ShuffleArray(std::span<int>(none), never);
    EXPECT_EQ(one, std::vector<int>{5});
}

}  // namespace
}  // namespace shell
