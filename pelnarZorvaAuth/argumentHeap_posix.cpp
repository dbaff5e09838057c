#include "argumentHeap.h"

#include <cstdlib>

namespace pelnarZorvaAuth {

char* allocateArgumentCopy(std::size_t size) noexcept {
    return static_cast<char*>(std::malloc(size));
}

void freeArgumentCopy(char* block) noexcept { std::free(block); }

}  // namespace pelnarZorvaAuth
