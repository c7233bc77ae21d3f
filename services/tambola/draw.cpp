/*
 * Writes a call order as comma-separated text, reads it back, and binds it to a salt through
 * SHA-256. commitTo hashes the salt and joined order, then returns them with the digest as one
 * record. The digest covers exact characters, so any change to the joined format changes the
 * commitment of the same draw.
 */
#include "services/tambola/draw.h"

#include <openssl/evp.h>

#include <bitset>
#include <charconv>
#include <random>

#include "services/tambola/tambola.h"

namespace arcade::services {

namespace {

std::string hex(const unsigned char* bytes, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace

std::string joinOrder(const std::vector<int>& order) {
    std::string text;
    for (int number : order) {
        if (!text.empty()) text += ',';
        text += std::to_string(number);
    }
    return text;
}

// Builds the order number by number and gives up with an empty vector at the first bad piece.
// "5,5" fails on the repeat, "0" and "91" on the range, and "1, 2" on the space, which from_chars
// does not skip.
std::vector<int> parseOrder(const std::string& text) {
    std::vector<int> order;
    std::bitset<kHighestNumber + 1> seen;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        int number = 0;
        auto [stop, error] = std::from_chars(at, end, number);
        // The range tests come before seen[number], so the bitset is never indexed outside its
        // bounds.
        if (error != std::errc() || number < 1 || number > kHighestNumber || seen[number])
            return {};
        seen[number] = true;
        order.push_back(number);
        if (stop < end && *stop != ',') return {};
        at = stop + 1;
    }
    // Ninety distinct numbers from 1 to 90 must be a permutation, so the count is the last thing
    // to check.
    return order.size() == kHighestNumber ? order : std::vector<int>{};
}

std::string commitmentText(const std::vector<int>& order, const std::string& salt) {
    return salt + ":" + joinOrder(order);
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(digest, length);
}

std::string freshSalt() {
    std::random_device source;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(source());
    return hex(bytes, sizeof bytes);
}

DrawRecord commitTo(std::vector<int> order, std::string salt) {
    // Hashed before the moves below, which leave order and salt unusable.
    std::string commitment = sha256Hex(commitmentText(order, salt));
    return {std::move(order), std::move(salt), std::move(commitment)};
}

}  // namespace arcade::services
