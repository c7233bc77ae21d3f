/*
 * Supplies the secret and the proof of a draw. A salt and a call order are joined into one text
 * and hashed, and commitTo keeps the three together; joinOrder and parseOrder carry the order to
 * and from its stored text. Salts and unseeded DrawRandom values both come from the kernel through
 * secureRandomBytes, while a nonzero test seed makes DrawRandom repeatable.
 */
#include "services/tambola/draw.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <bitset>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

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

std::vector<int> parseOrder(const std::string& text) {
    std::vector<int> order;
    std::bitset<kHighestNumber + 1> seen;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        int number = 0;
        auto [stop, error] = std::from_chars(at, end, number);
        // The range is tested before seen[number], because the bitset's operator[] does no bounds
        // check. A repeated number voids the whole text.
        if (error != std::errc() || number < 1 || number > kHighestNumber || seen[number])
            return {};
        seen[number] = true;
        order.push_back(number);
        if (stop < end && *stop != ',') return {};
        // After the last number this steps past the end, which stops the loop.
        at = stop + 1;
    }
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

void secureRandomBytes(void* bytes, size_t count) {
    auto* at = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the count is used up.
        const ssize_t got = getrandom(at, count, 0);
        if (got < 0 && errno == EINTR) continue;
        // Without the kernel's generator there is nothing to draw a fair game from.
        if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        at += got;
        count -= static_cast<size_t>(got);
    }
}

std::string freshSalt() {
    unsigned char bytes[16];
    secureRandomBytes(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

DrawRandom::DrawRandom(uint64_t testSeed) {
    if (testSeed) seeded_.emplace(testSeed);
}

DrawRandom::result_type DrawRandom::operator()() {
    if (seeded_) return (*seeded_)();
    // The kernel is asked for a whole buffer at a time, so most values cost no system call.
    if (used_ == fresh_.size()) {
        secureRandomBytes(fresh_.data(), sizeof fresh_);
        used_ = 0;
    }
    // Each value is handed out once and forgotten.
    return std::exchange(fresh_[used_++], 0);
}

DrawRecord commitTo(std::vector<int> order, std::string salt) {
    // Hashed before the moves below, which leave order and salt empty.
    std::string commitment = sha256Hex(commitmentText(order, salt));
    return {std::move(order), std::move(salt), std::move(commitment)};
}

}  // namespace arcade::services
