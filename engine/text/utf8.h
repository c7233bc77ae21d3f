// UTF-8 walking shared by every layer that counts, cuts or draws text by character.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// A byte that continues a sequence (10xxxxxx) rather than starting one.
constexpr bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Decodes the sequence starting at `at` and advances past it. A malformed, truncated,
// overlong or surrogate sequence, or one above U+10FFFF, comes out as U+FFFD and advances
// one byte, so bad text never stalls a loop.
char32_t next(std::string_view text, std::size_t& at);

// Well-formed UTF-8 (RFC 3629): every sequence is the shortest form of a code point up to
// U+10FFFF that is not a surrogate.
bool isWellFormed(std::string_view text);

// Characters, counting every byte that starts a sequence.
std::size_t length(std::string_view text);

// Bytes taken by the first `characters` characters (all of `text` when it has fewer).
std::size_t prefixBytes(std::string_view text, std::size_t characters);

// Where the last character starts (0 for empty text).
std::size_t lastStart(std::string_view text);

}  // namespace engine::utf8
