/*
 * Checks the UTF-8 helpers for decoding, validation and cutting by character. Decoding walks a
 * string through a byte position that the decoder advances itself; malformed input must still move
 * it forward, or such a loop would never end.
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
    // The loop has no increment of its own: `next` moves `at` past what it decoded, here by 1, 2,
    // 3, 3 and 4 bytes.
    for (std::size_t at = 0; at < text.size();) codes.push_back(utf8::next(text, at));
    EXPECT_EQ(codes, (std::vector<char32_t>{U'a', 0xE9, 0x915, 0x93E, 0x1F3CF}));
}

TEST(Utf8, MalformedBytesBecomeOneReplacementEachAndNeverStall) {
    for (const std::string bad : {"\x80", "\xC3", "\xE0\xA4", "\xFF", "\xC3x", "\xC0\xAF",
                                  "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        std::size_t at = 0;
        EXPECT_EQ(utf8::next(bad, at), utf8::kReplacement) << bad;
        // One byte is consumed even when more belong to the bad sequence. After "\xC3x" the next
        // call therefore starts at the x, and valid text behind an error is not swallowed.
        EXPECT_EQ(at, 1u) << bad;
    }
}

TEST(Utf8, OnlyTheShortestFormOfAScalarValueIsWellFormed) {
    struct Case {
        const char* bytes;
        bool wellFormed;
        const char* what;
    };
    // The valid rows sit on the limits of each length, and the invalid ones include values just
    // past them: \xE0\xA0\x80 is the smallest three-byte form, while \xE0\x9F\xBF would fit in
    // two.
    const Case cases[] = {
        {"plain \xE0\xA4\x95\xE0\xA4\xBE", true, "ASCII and Devanagari"},
        {"", true, "empty"},
        {"\x7F\xC2\x80\xDF\xBF", true, "the ends of one and two bytes"},
        {"\xE0\xA0\x80\xEF\xBF\xBF", true, "the ends of three bytes"},
        {"\xED\x9F\xBF\xEE\x80\x80", true, "either side of the surrogates"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true, "U+10000 and U+10FFFF"},
        {"\x80", false, "a lone continuation byte"},
        {"\xC3", false, "a truncated sequence"},
        {"\xC3x", false, "a lead byte without its continuation"},
        {"\xFF", false, "no lead byte"},
        {"\xC0\xAF", false, "overlong '/' in two bytes"},
        {"\xC1\xBF", false, "overlong in two bytes"},
        {"\xE0\x80\xAF", false, "overlong '/' in three bytes"},
        {"\xE0\x9F\xBF", false, "overlong in three bytes"},
        {"\xF0\x8F\xBF\xBF", false, "overlong in four bytes"},
        {"\xED\xA0\x80", false, "the first surrogate"},
        {"\xED\xBF\xBF", false, "the last surrogate"},
        {"\xF4\x90\x80\x80", false, "U+110000"},
        {"\xF7\xBF\xBF\xBF", false, "far above U+10FFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::isWellFormed(c.bytes), c.wellFormed) << c.what;
}

TEST(Utf8, CountsAndCutsByCharacter) {
    const std::string text = "ab" + kKa;
    EXPECT_EQ(utf8::length(text), 4u);
    // The string is 8 bytes long: two letters and two characters of three bytes. Three characters
    // take 1 + 1 + 3 = 5 bytes, which is also where the last one starts. Asking for nine yields
    // the whole length.
    EXPECT_EQ(utf8::prefixBytes(text, 3), 5u);
    EXPECT_EQ(utf8::prefixBytes(text, 9), text.size());
    EXPECT_EQ(utf8::lastStart(text), 5u);
    EXPECT_EQ(utf8::lastStart(""), 0u);
}

}  // namespace
