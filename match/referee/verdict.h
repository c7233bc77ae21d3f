// A referee's verdicts, signed with Ed25519 (libsodium): the referee holds the secret key (a
// setting, never built in), clients and hosts check with the public key they ship with, so a
// verdict cannot be forged on the way or by the opponent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace match {

struct RefereeVerdict {
    std::string match, login, game, build;
    std::optional<bool> confirmed;  // none: cannot confirm (another build, a game it lacks)
    std::string reason;             // the first ball that differs, or why it cannot confirm
    std::vector<int> results;       // what the replay sent

    std::string toJson() const;
    static engine::Result<RefereeVerdict> fromJson(const std::string& text);
};

struct KeyPair {
    std::string publicKey, secretKey;  // hexadecimal
};
KeyPair newKeyPair();

// The verdict's text and its signature, as the referee answers.
struct SignedVerdict {
    std::string verdict;    // RefereeVerdict::toJson()
    std::string signature;  // hexadecimal

    std::string toJson() const;
    static engine::Result<SignedVerdict> fromJson(const std::string& text);
};

engine::Result<SignedVerdict> sign(const RefereeVerdict& verdict, const std::string& secretKeyHex);
// The verdict, when the signature is the referee's; refused otherwise.
engine::Result<RefereeVerdict> verify(const SignedVerdict& signedVerdict, const std::string& publicKeyHex);

}  // namespace match
