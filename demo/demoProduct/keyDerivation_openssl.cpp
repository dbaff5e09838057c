#include "keyDerivation.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace standIn::demo {

bool deriveKey(const char* password, std::uint32_t iterations, const std::vector<unsigned char>& salt,
               unsigned char* key, std::size_t keyBytes) {
    return PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(keyBytes), key) == 1;
}

bool sameBytesConstantTime(const unsigned char* a, const unsigned char* b, std::size_t count) {
    return CRYPTO_memcmp(a, b, count) == 0;
}

void cleanse(void* memory, std::size_t size) { OPENSSL_cleanse(memory, size); }

}  // namespace standIn::demo
