#include "keyDerivation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

namespace standIn::demo {

bool deriveKey(const char* password, std::uint32_t iterations, const std::vector<unsigned char>& salt,
               unsigned char* key, std::size_t keyBytes) {
    BCRYPT_ALG_HANDLE hmac = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        return false;
    }
    const NTSTATUS derived = BCryptDeriveKeyPBKDF2(
        hmac, reinterpret_cast<PUCHAR>(const_cast<char*>(password)), static_cast<ULONG>(std::strlen(password)),
        const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, key,
        static_cast<ULONG>(keyBytes), 0);
    BCryptCloseAlgorithmProvider(hmac, 0);
    return BCRYPT_SUCCESS(derived);
}

bool sameBytesConstantTime(const unsigned char* a, const unsigned char* b, std::size_t count) {
    // Every byte is read whatever came before, and the compiler may not cut
    // the loop short through the volatile accumulator.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < count; ++i) difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void cleanse(void* memory, std::size_t size) { SecureZeroMemory(memory, size); }

}  // namespace standIn::demo
