// Watches the blocks a loaded DLL takes from and gives back to the
// global-memory heap: its imports of KERNEL32!GlobalAlloc and GlobalFree
// are pointed at hooks that tell an observer of each block, can fail an
// allocation on request, and note whether a freed block is all zero bytes
// before the real GlobalFree takes it. This shows that the DLL wipes an
// argument copy before freeing it, whatever the wipe's code looks like.
#ifndef PELNARZORVAAUTH_FREED_BLOCK_WATCH_H
#define PELNARZORVAAUTH_FREED_BLOCK_WATCH_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace freedBlockWatch {

struct FreedBlock {
    std::size_t size;  // GlobalSize of the block as it was freed
    bool wiped;        // every byte zero
};

// Patches the module's import address table entries for KERNEL32!GlobalAlloc
// and GlobalFree. False when the module imports either not.
bool watch(HMODULE module);

// Told of each block the watched module allocates or frees, as it happens.
// allocating returns false to fail the allocation, as a heap without the
// memory would; allocated follows a successful one.
struct Observer {
    std::function<bool(std::size_t size)> allocating;
    std::function<void(const void* block)> allocated;
    std::function<void(const void* block)> freeing;
};
void observe(Observer observer);

// The blocks freed since the last call, oldest first, and forgets them.
std::vector<FreedBlock> takeFreed();

// One line for a block freed with its contents still there.
std::string describeUnwiped(const FreedBlock& block);

}  // namespace freedBlockWatch

#endif
