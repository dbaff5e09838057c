// The heap that argument copies come from. A seam of its own so that each
// platform uses its native allocator and tests can make allocation fail.
#ifndef PELNARZORVAAUTH_ARGUMENT_HEAP_H
#define PELNARZORVAAUTH_ARGUMENT_HEAP_H

#include <cstddef>

namespace pelnarZorvaAuth {

// A fixed, writable block of exactly `size` bytes, not yet cleared; null
// when the heap cannot supply it. alloc_size tells the compiler the block's
// size, so that the fortified copy into it is checked against it.
__attribute__((alloc_size(1))) char* allocateArgumentCopy(std::size_t size) noexcept;

// Gives back a block from allocateArgumentCopy.
void freeArgumentCopy(char* block) noexcept;

}  // namespace pelnarZorvaAuth

#endif
