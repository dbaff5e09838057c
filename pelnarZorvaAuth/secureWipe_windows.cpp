#include "secureWipe.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pelnarZorvaAuth {

void secureWipe(void* memory, std::size_t size) noexcept { SecureZeroMemory(memory, size); }

}  // namespace pelnarZorvaAuth
