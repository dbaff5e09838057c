// The cryptographic primitives under the password hashes, from the
// platform's own library: OpenSSL's libcrypto on Linux, CNG (bcrypt.dll)
// on Windows.
#ifndef STAND_IN_DEMO_KEY_DERIVATION_H
#define STAND_IN_DEMO_KEY_DERIVATION_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standIn::demo {

// PBKDF2-HMAC-SHA256 of the password under salt and iteration count into
// keyBytes bytes of key; false when the library refuses.
bool deriveKey(const char* password, std::uint32_t iterations, const std::vector<unsigned char>& salt,
               unsigned char* key, std::size_t keyBytes);

// Compares in time that depends only on count, not on where bytes differ.
bool sameBytesConstantTime(const unsigned char* a, const unsigned char* b, std::size_t count);

// Overwrites with zeros in a way the compiler may not drop.
void cleanse(void* memory, std::size_t size);

}  // namespace standIn::demo

#endif
