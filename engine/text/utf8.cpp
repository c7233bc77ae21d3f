#include "engine/text/utf8.h"

namespace engine::utf8 {
namespace {

int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // A continuation byte, or 0xF8 and above, cannot start a sequence.
    return 0;
}

// The smallest code point each sequence length may carry: anything below it has a
// shorter form, and an overlong form lets one character pass a check as another.
constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr char32_t kHighest = 0x10FFFF;

bool isSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

struct Decoded {
    char32_t code = kReplacement;
    int size = 0;  // 0: no well-formed sequence starts here
};

// The sequence at `at` when it is the shortest form of a Unicode scalar value.
Decoded decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int size = sequenceLength(lead);
    if (size == 0 || at + size > text.size()) return {};
    char32_t code = size == 1 ? lead : lead & (0x7F >> size);
    for (int i = 1; i < size; ++i) {
        if (!isContinuation(text[at + i])) return {};
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    if (code < kLowest[size] || code > kHighest || isSurrogate(code)) return {};
    return {code, size};
}

}  // namespace

char32_t next(std::string_view text, std::size_t& at) {
    const Decoded decoded = decode(text, at);
    at += decoded.size ? decoded.size : 1;
    return decoded.code;
}

bool isWellFormed(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const int size = decode(text, at).size;
        if (size == 0) return false;
        at += size;
    }
    return true;
}

std::size_t length(std::string_view text) {
    std::size_t characters = 0;
    for (const char byte : text) characters += isContinuation(byte) ? 0 : 1;
    return characters;
}

std::size_t prefixBytes(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) continue;
        // Stops at the start of the character after the prefix: for sizes 1, 2, 3 and a count of
        // 2, that is byte 3.
        if (seen++ == characters) return i;
    }
    return text.size();
}

std::size_t lastStart(std::string_view text) {
    std::size_t at = text.size();
    while (at > 0 && isContinuation(text[--at])) {
    }
    return at;
}

}  // namespace engine::utf8
