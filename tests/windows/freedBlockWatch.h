// Watches the blocks a loaded DLL gives back to the global-memory heap: its
// import of KERNEL32!GlobalFree is pointed at a hook that notes whether the
// block is all zero bytes before the real GlobalFree takes it. This shows
// that the DLL wipes an argument copy before freeing it, whatever the
// wipe's code looks like.
#ifndef PELNARZORVAAUTH_FREED_BLOCK_WATCH_H
#define PELNARZORVAAUTH_FREED_BLOCK_WATCH_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace freedBlockWatch {

struct FreedBlock {
    std::size_t size;  // GlobalSize of the block as it was freed
    bool wiped;        // every byte zero
};

// Patches the module's import address table entry for KERNEL32!GlobalFree.
// False when the module imports no GlobalFree.
bool watch(HMODULE module);

// The blocks freed since the last call, oldest first, and forgets them.
std::vector<FreedBlock> takeFreed();

// One line for a block freed with its contents still there.
std::string describeUnwiped(const FreedBlock& block);

}  // namespace freedBlockWatch

#endif
