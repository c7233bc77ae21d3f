/*
 * Decodes, validates and cuts UTF-8 text, where sizes and positions are byte offsets while lengths
 * and cut limits are given in characters.
 */
#include "engine/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// "का" is two Devanagari characters of three bytes each.
const std::string kKa = "\xE0\xA4\x95\xE0\xA4\xBE";

TEST(Utf8, DecodesEverySequenceLength) {
    const std::string text = "a\xC3\xA9" + kKa + "\xF0\x9F\x8F\x8F";
    std::vector<char32_t> codes;
    for (std::size_t at = 0; at < text.size();) codes.push_back(utf8::next(text, at));
    EXPECT_EQ(codes, (std::vector<char32_t>{U'a', 0xE9, 0x915, 0x93E, 0x1F3CF}));
}

TEST(Utf8, MalformedBytesBecomeOneReplacementEachAndNeverStall) {
    for (const std::string bad : {"\x80", "\xC3", "\xE0\xA4", "\xFF", "\xC3x"}) {
        std::size_t at = 0;
        EXPECT_EQ(utf8::next(bad, at), utf8::kReplacement) << bad;
        // A broken sequence gives up just one byte: after C3 followed by x, the next call starts
        // at the intact x.
        EXPECT_EQ(at, 1u) << bad;
        EXPECT_FALSE(utf8::isWellFormed(bad)) << bad;
    }
    EXPECT_TRUE(utf8::isWellFormed("plain " + kKa));
}

TEST(Utf8, CountsAndCutsByCharacter) {
    const std::string text = "ab" + kKa;
    EXPECT_EQ(utf8::length(text), 4u);
    // The letters take one byte each and a Devanagari character three, so three characters end at
    // 1 + 1 + 3 = 5.
    EXPECT_EQ(utf8::prefixBytes(text, 3), 5u);
    EXPECT_EQ(utf8::prefixBytes(text, 9), text.size());
    EXPECT_EQ(utf8::lastStart(text), 5u);
    EXPECT_EQ(utf8::lastStart(""), 0u);
}

}  // namespace
