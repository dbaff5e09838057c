// Salted password hashes: PBKDF2-HMAC-SHA256, kept as the text
//   pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>
// The iteration count travels with each entry so that it can be raised for
// new entries without invalidating old ones.
#ifndef STAND_IN_DEMO_PASSWORD_HASH_H
#define STAND_IN_DEMO_PASSWORD_HASH_H

#include <cstdint>
#include <string>
#include <vector>

namespace standIn::demo {

struct PasswordHash {
    std::uint32_t iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> derivedKey;
};

// For new entries: OWASP's 2023 figure for PBKDF2-HMAC-SHA256.
constexpr std::uint32_t defaultIterations = 600000;
constexpr std::uint32_t maximumIterations = 10000000;
constexpr std::size_t saltBytes = 16;
constexpr std::size_t derivedKeyBytes = 32;

// False for text that is not a well-formed entry (unknown scheme, iteration
// count out of 1..maximumIterations, salt under 8 or over 64 bytes, key not
// 32 bytes).
bool parsePasswordHash(const std::string& text, PasswordHash& hash);
std::string formatPasswordHash(const PasswordHash& hash);

// A hash of the password under a fresh random salt; false when no salt or
// key could be made.
bool makePasswordHash(const char* password, std::uint32_t iterations, PasswordHash& hash);

// Derives the key for the password under the hash's salt and count and
// compares it in constant time.
bool passwordMatches(const char* password, const PasswordHash& hash);

}  // namespace standIn::demo

#endif
