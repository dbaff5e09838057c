// The argument heap for a test build of the bridge: malloc, with each
// block's size kept in front of it so that the free can check that every
// byte was wiped. A block that still holds anything ends the process with
// a message, whatever JVM or test harness is running.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argumentHeap.h"

namespace pelnarZorvaAuth {
namespace {

// Keeps the block itself aligned as malloc would.
constexpr std::size_t HEADER = alignof(std::max_align_t);

}  // namespace

char* allocateArgumentCopy(std::size_t size) noexcept {
    char* raw = static_cast<char*>(std::malloc(HEADER + size));
    if (raw == nullptr) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + HEADER;
}

void freeArgumentCopy(char* block) noexcept {
    char* raw = block - HEADER;
    std::size_t size;
    std::memcpy(&size, raw, sizeof size);
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] != '\0') {
            std::fprintf(stderr, "argument copy of %zu bytes freed without wipe: byte %zu is %02x\n", size, i,
                         static_cast<unsigned char>(block[i]));
            std::fflush(stderr);
            std::_Exit(70);
        }
    }
    std::free(raw);
}

}  // namespace pelnarZorvaAuth
