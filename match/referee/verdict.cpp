/*
 * Writes a referee's verdict as JSON, signs that text and checks it on the receiving side. sign()
 * signs the exact bytes of the text, SignedVerdict carries text and signature side by side, and
 * verify() checks the signature over the received text before it parses any of it. Keys and
 * signatures are passed as hexadecimal and must decode to their exact length, or the call ends in
 * an error.
 */
#include "match/referee/verdict.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace match {
namespace {

using nlohmann::json;

// libsodium also writes a closing zero, so the buffer has one character more, dropped afterwards:
// 32 bytes take 65 characters and return 64.
std::string toHex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Exactly `size` bytes, or none.
std::optional<std::vector<unsigned char>> fromHex(const std::string& hex, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::size_t length = 0;
    // Without characters to ignore and without an end pointer, the decoder fails on anything that
    // is not a hexadecimal digit, so a half-read key cannot pass.
    if (hex.size() != size * 2 ||
        sodium_hex2bin(bytes.data(), size, hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != size)
        return std::nullopt;
    return bytes;
}

bool sodiumReady() {
    // sodium_init() returns 1 when the library is already running, so only a negative value is a
    // failure. The static keeps the first answer.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string RefereeVerdict::toJson() const {
    json out = {{"match", match},   {"login", login},   {"game", game},
                {"build", build},   {"reason", reason}, {"results", results}};
    // A missing answer is written as null, which keeps it apart from false; fromJson() wants the
    // key present in either case.
    out["confirmed"] = confirmed ? json(*confirmed) : json(nullptr);
    return out.dump();
}

engine::Result<RefereeVerdict> RefereeVerdict::fromJson(const std::string& text) {
    const json in = json::parse(text, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return engine::Error{"a verdict is a JSON object"};
    try {
        // Filled by position, so the order must follow the struct's fields; two strings swapped
        // would still compile.
        RefereeVerdict verdict{in.at("match").get<std::string>(), in.at("login").get<std::string>(),
                        in.at("game").get<std::string>(),  in.at("build").get<std::string>(),
                        std::nullopt,                      in.at("reason").get<std::string>(),
                        in.at("results").get<std::vector<int>>()};
        if (!in.at("confirmed").is_null()) verdict.confirmed = in.at("confirmed").get<bool>();
        return verdict;
    } catch (const json::exception& error) {
        return engine::Error{std::string("a verdict lacks a field: ") + error.what()};
    }
}

KeyPair newKeyPair() {
    sodiumReady();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    KeyPair pair{toHex(publicKey, sizeof publicKey), toHex(secretKey, sizeof secretKey)};
    // Wipes the raw key from the stack; the hexadecimal copy in the pair is the caller's to
    // protect.
    sodium_memzero(secretKey, sizeof secretKey);
    return pair;
}

std::string SignedVerdict::toJson() const {
    // The verdict goes in as a string, not as a nested object, because writing the object anew
    // could change the signed bytes.
    return json{{"verdict", verdict}, {"signature", signature}}.dump();
}

engine::Result<SignedVerdict> SignedVerdict::fromJson(const std::string& text) {
    const json in = json::parse(text, nullptr, false);
    // The keys are tested first because operator[] on a const object must not be given a missing
    // key.
    if (in.is_discarded() || !in.is_object() || !in.contains("verdict") ||
        !in.contains("signature") || !in["verdict"].is_string() || !in["signature"].is_string())
        return engine::Error{"a signed verdict is {\"verdict\": text, \"signature\": hex}"};
    return SignedVerdict{in["verdict"].get<std::string>(), in["signature"].get<std::string>()};
}

engine::Result<SignedVerdict> sign(const RefereeVerdict& verdict, const std::string& secretKeyHex) {
    if (!sodiumReady()) return engine::Error{"libsodium did not start"};
    std::optional<std::vector<unsigned char>> key = fromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (!key) return engine::Error{"the referee's secret key is not 64 bytes of hexadecimal"};
    SignedVerdict out{verdict.toJson(), {}};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(out.verdict.data()),
                         out.verdict.size(), key->data());
    sodium_memzero(key->data(), key->size());
    out.signature = toHex(signature, sizeof signature);
    return out;
}

engine::Result<RefereeVerdict> verify(const SignedVerdict& signedVerdict, const std::string& publicKeyHex) {
    if (!sodiumReady()) return engine::Error{"libsodium did not start"};
    std::optional<std::vector<unsigned char>> key = fromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (!key) return engine::Error{"the referee's public key is not 32 bytes of hexadecimal"};
    std::optional<std::vector<unsigned char>> signature = fromHex(signedVerdict.signature, crypto_sign_BYTES);
    if (!signature) return engine::Error{"the signature is not 64 bytes of hexadecimal"};
    const auto* text = reinterpret_cast<const unsigned char*>(signedVerdict.verdict.data());
    if (crypto_sign_verify_detached(signature->data(), text, signedVerdict.verdict.size(), key->data()) != 0)
        return engine::Error{"the verdict is not signed by the referee"};
    // The signature vouches for the bytes only, so parsing can still fail.
    return RefereeVerdict::fromJson(signedVerdict.verdict);
}

}  // namespace match
