/*
 * Pins the free helper functions by input and expected output: short number forms, trimmed names,
 * picture addresses, JSON readers, hex colours, curves, texture scaling and shuffles. Most need
 * only plain values. The shuffles take their random draw as an argument, so the tests pass in a
 * seeded generator, or one that fails when it is called at all.
 */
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
    // From 1000 the number is divided by 1000 and marked k, from 100000 it is divided by 100000
    // and marked l: 150000 / 100000 gives 1.5l. At most one decimal is shown and a zero decimal is
    // dropped, so 2050 reads 2k. From 10000000 on the number is written out in full again.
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
    // The dot takes the place of the ninth letter, so a cut name is nine characters long, whatever
    // its full length.
    EXPECT_EQ(trimmedName("Abhisheka"), "Abhishek.");
    EXPECT_EQ(trimmedName("xxxxxx4821"), "xxxxxx48.");
}

TEST(TrimmedName, CountsLettersNotBytes) {
    // Nine Devanagari code points of three bytes each.
    const std::string nine = "\u0905\u092d\u093f\u0937\u0947\u0915\u0915\u0915\u0915";
    // 24 of the 27 bytes, ending on a code point border. Cutting after eight bytes instead would
    // split the third letter, which fills bytes seven to nine.
    const std::string eight = nine.substr(0, 8 * 3);
    EXPECT_EQ(trimmedName(eight), eight);
    EXPECT_EQ(trimmedName(nine), eight + ".");
}

TEST(PictureAddress, CleansEscapedAndSpacedAddresses) {
    // Escaped slashes become plain ones and each space becomes its own %20. The escaped http
    // scheme is removed altogether, while a plain http scheme and an escaped https one stay.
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

TEST(JsonValueReaders, AbsentKeysGiveTheDefaultAndBadTextGivesZero) {
    const auto obj =
        engine::json::parse(R"({"n": "12", "raw": 42, "letters": "abc", "big": "9000000000",
        "f": "2.5", "neg": " -7 ", "b": true, "bs": "true", "name": "Ra\"j \u0935", "coin": 100,
        "nul": null})")
            .value;
    // The default stands only for an absent key. A key that is present but cannot be read as the
    // wanted type gives zero or false, whatever the default is.
    EXPECT_EQ(INT_ParseAndGetValue(obj, "n", 5), 12);
    EXPECT_EQ(INT_ParseAndGetValue(obj, "raw", 5), 42);
    EXPECT_EQ(INT_ParseAndGetValue(obj, "letters", 5), 0);
    // 9000000000 is above the 32-bit limit of 2147483647 and gives 0, not a wrapped value. The
    // long reader below takes the same text whole.
    EXPECT_EQ(INT_ParseAndGetValue(obj, "big", 5), 0);
    EXPECT_EQ(INT_ParseAndGetValue(obj, "neg", 5), -7);
    EXPECT_EQ(INT_ParseAndGetValue(obj, "nul", 5), 0);
    EXPECT_EQ(INT_ParseAndGetValue(obj, "absent", 5), 5);
    EXPECT_EQ(LONG_ParseAndGetValue(obj, "big", 1), 9000000000);
    // A fraction is not cut to 2: the whole text has to be an integer.
    EXPECT_EQ(LONG_ParseAndGetValue(obj, "f", 1), 0);
    EXPECT_FLOAT_EQ(FLOAT_ParseAndGetValue(obj, "f", 1), 2.5f);
    EXPECT_FLOAT_EQ(FLOAT_ParseAndGetValue(obj, "letters", 1), 0);
    EXPECT_TRUE(BOOL_ParseAndGetValue(obj, "b", false));
    // The text "true" is not a JSON boolean, so the result is false even with true as the default.
    EXPECT_FALSE(BOOL_ParseAndGetValue(obj, "bs", true));
    EXPECT_TRUE(BOOL_ParseAndGetValue(obj, "absent", true));
    EXPECT_EQ(STRING_ParseAndGetValue(obj, "name", "x"), "Ra\"j \u0935");
    EXPECT_EQ(STRING_ParseAndGetValue(obj, "coin", "x"), "100");
    EXPECT_EQ(STRING_ParseAndGetValue(obj, "absent", "Guest"), "Guest");
}

TEST(JsonValueReaders, NonObjectsGiveTheDefault) {
    const auto list = engine::json::parse("[1, 2]").value;
    // "0" is a key, not an index: the list's first element, 1, is not returned.
    EXPECT_EQ(INT_ParseAndGetValue(list, "0", 3), 3);
    EXPECT_EQ(STRING_ParseAndGetValue(engine::json::Node{}, "user_id", "dev"), "dev");
}

TEST(HexColor, ReadsEightDigitsAndRefusesTheRest) {
    // Two digits each for red, green, blue and alpha: ff, 80, 00, 40 are 255, 128, 0, 64.
    EXPECT_EQ(parseHexColor("ff800040"), engine::Color::fromBytes(255, 128, 0, 64));
    EXPECT_EQ(parseHexColor("00000000"), engine::Color::clear());
    // Some of these have the right length of eight and fail on a character. The signs matter
    // because common number parsers accept a leading + or -.
    for (const char* bad :
         {"", "ff8000", "#ff80004", "ff80004g", "+f800040", "-1800040", "ff80004011"})
        EXPECT_FALSE(parseHexColor(bad)) << bad;
}

TEST(Bezier, CurvePassesThroughBothEndsAndTheMidpoint) {
    // Three samples lie at t = 0, 0.5 and 1. At the middle the weights are 1, 3, 3, 1 over 8, so x
    // = (3 + 1) / 8 = 0.5 and y = (3 + 3) / 8 = 0.75.
    const engine::Vec3 p[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const auto curve = AddCurve(p, 3);
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[0], p[0]);
    EXPECT_EQ(curve[2], p[3]);
    EXPECT_FLOAT_EQ(curve[1].x, 0.5f);
    EXPECT_FLOAT_EQ(curve[1].y, 0.75f);
    // A cubic needs four control points, and a single sample cannot hold both ends; either
    // shortage gives an empty curve.
    EXPECT_TRUE(AddCurve(std::span(p, 3), 5).empty());
    EXPECT_TRUE(AddCurve(p, 1).empty());
}

// Does not check the size: the caller passes width * height * 4 bytes.
engine::Texture texture(int width, int height, std::vector<std::uint8_t> rgba) {
    engine::Texture t;
    t.width = width;
    t.height = height;
    t.rgba = std::move(rgba);
    return t;
}

TEST(ScaleTexture, SamplesBilinearlyAtTheTargetFraction) {
    // Black to white, two texels wide; samples at u = 0, 0.25, 0.5 and 0.75.
    const auto source = texture(2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
    const auto scaled = ScaleTexture(source, 4, 2);
    ASSERT_EQ(scaled.width, 4);
    ASSERT_EQ(scaled.height, 2);
    // The texel centres lie at u = 0.25 and 0.75, so those samples are pure black and white. u =
    // 0.5 is halfway, 127.5 rounded to 128. u = 0 lies before the first centre and stays black, so
    // the edge is clamped and not blended with the far side.
    const std::uint8_t expected[] = {0, 0, 128, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(scaled.rgba[(y * 4 + x) * 4], expected[x]) << x << "," << y;
            EXPECT_EQ(scaled.rgba[(y * 4 + x) * 4 + 3], 255);
        }
}

TEST(ScaleTexture, RefusesEmptyInputAndSizes) {
    const auto source = texture(1, 1, {9, 9, 9, 9});
    EXPECT_TRUE(ScaleTexture(source, 0, 4).empty());
    EXPECT_TRUE(ScaleTexture(engine::Texture{}, 4, 4).empty());
    // 3 * 3 texels of four bytes make 36, all equal to the single source texel.
    EXPECT_EQ(ScaleTexture(source, 3, 3).rgba, std::vector<std::uint8_t>(36, 9));
}

TEST(CreateSpriteFromTexture, CoversTheTextureWithACentredPivot) {
    auto shared =
        std::make_shared<const engine::Texture>(texture(3, 2, std::vector<std::uint8_t>(24)));
    const auto sprite = CreateSpriteFromTexture(shared);
    // Compares pointers: the sprite shares the texture and does not copy its pixels.
    EXPECT_EQ(sprite.texture, shared);
    EXPECT_EQ(sprite.rect.width, 3);
    EXPECT_EQ(sprite.rect.height, 2);
    EXPECT_FLOAT_EQ(sprite.pivotX, 0.5f);
    EXPECT_FLOAT_EQ(sprite.pivotY, 0.5f);
}

// Shuffles 0 to size - 1 for 600 rounds and returns the distinct orderings. The check inside
// compares with 0, 1, 2, 3, so size has to be 4.
template <class Shuffle>
std::set<std::vector<int>> orderingsSeen(Shuffle shuffle, int size) {
    // One fixed seed outside the loop: the rounds continue a single sequence, and the run can be
    // repeated.
    std::mt19937 rng(7);
    // hi is exclusive for the shuffles but inclusive for the distribution, hence hi - 1. hi has to
    // be greater than lo.
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng); };
    std::set<std::vector<int>> seen;
    for (int round = 0; round < 600; ++round) {
        std::vector<int> items(size);
        for (int i = 0; i < size; ++i) items[i] = i;
        shuffle(items, draw);
        // Sorts a copy, because the shuffled order itself is recorded below.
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
    // 4! = 24, every possible ordering.
    EXPECT_EQ(seen.size(), 24u);
}

TEST(Shuffle, ListKeepsTheFirstElementAndMixesTheRest) {
    auto seen = orderingsSeen([](std::vector<int>& v, auto& draw) { ShuffleList(v, draw); }, 4);
    // With the first element fixed, three remain to be mixed: 3! = 6.
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& order : seen) EXPECT_EQ(order[0], 0);
}

TEST(Shuffle, EmptyAndSingleListsAreLeftAlone) {
    auto never = [](int, int) -> int {
        // Does not end the function, so a value still has to be returned.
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
