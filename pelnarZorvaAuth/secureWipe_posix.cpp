#include "secureWipe.h"

#include <string.h>

namespace pelnarZorvaAuth {

// memset, then an empty assembly statement that takes the address and may
// read any memory: the compiler must assume the zeros are looked at, so it
// cannot drop the stores, inlined or not. Needs nothing newer from the C
// library than memset (explicit_bzero would need glibc 2.25).
void secureWipe(void* memory, std::size_t size) noexcept {
    memset(memory, 0, size);
    __asm__ __volatile__("" : : "r"(memory) : "memory");
}

}  // namespace pelnarZorvaAuth
