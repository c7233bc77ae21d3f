#pragma once
// Internal to services/tambola: the verifiable draw. A game's whole call order is fixed
// when the game is created; its commitment is published at once, the salt and the order
// only once the game is over, so anyone can check that the calls were not changed along
// the way.
#include <cstddef>
#include <string>
#include <vector>

namespace arcade::services {

struct DrawRecord {
    std::vector<int> order;  // all 90 numbers in call order
    std::string salt;        // 32 hex digits, secret until the game is over
    std::string commitment;  // hex SHA-256 of commitmentText(order, salt)
};

// What the commitment hashes: the salt, a colon, the order as comma-separated decimals.
std::string commitmentText(const std::vector<int>& order, const std::string& salt);
std::string sha256Hex(const std::string& text);
// Fills `bytes` from the operating system's cryptographically secure generator.
void secureRandomBytes(void* bytes, size_t count);
// A fresh salt from the operating system's generator, whatever the test seed.
std::string freshSalt();
DrawRecord commitTo(std::vector<int> order, std::string salt);

std::string joinOrder(const std::vector<int>& order);
// The stored order; empty unless it is a permutation of 1-90 (games made before the
// draw was fixed in advance have none).
std::vector<int> parseOrder(const std::string& text);

}  // namespace arcade::services
