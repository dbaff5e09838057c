#include "secureWipe.h"

#include <string.h>

namespace pelnarZorvaAuth {

void secureWipe(void* memory, std::size_t size) noexcept { explicit_bzero(memory, size); }

}  // namespace pelnarZorvaAuth
