// Argument copies on Windows: fixed blocks of the global-memory heap.
#include "argumentHeap.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pelnarZorvaAuth {

char* allocateArgumentCopy(std::size_t size) noexcept {
    // GMEM_FIXED: the handle is the block's address.
    return static_cast<char*>(GlobalAlloc(GMEM_FIXED, size));
}

void freeArgumentCopy(char* block) noexcept { GlobalFree(block); }

}  // namespace pelnarZorvaAuth
