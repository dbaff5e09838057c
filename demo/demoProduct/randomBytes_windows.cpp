#include "randomBytes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <bcrypt.h>

namespace standIn::demo {

bool fillRandom(unsigned char* bytes, std::size_t count) {
    return BCRYPT_SUCCESS(
        BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace standIn::demo
