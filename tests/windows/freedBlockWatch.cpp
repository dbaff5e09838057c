#include "freedBlockWatch.h"

#include <cstring>

namespace freedBlockWatch {
namespace {

// The tests call the DLL from one thread; the hook needs no lock.
std::vector<FreedBlock> freed;
Observer observer;

bool allZero(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

HGLOBAL WINAPI observedGlobalAlloc(UINT flags, SIZE_T size) {
    if (observer.allocating && !observer.allocating(size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(flags, size);
    if (block != nullptr && observer.allocated) observer.allocated(block);
    return block;
}

HGLOBAL WINAPI checkedGlobalFree(HGLOBAL block) {
    if (block != nullptr) {
        if (observer.freeing) observer.freeing(block);
        const std::size_t size = GlobalSize(block);
        freed.push_back({size, allZero(static_cast<const unsigned char*>(block), size)});
    }
    return GlobalFree(block);
}

template <typename T>
T* at(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

// The import address table slot through which the module calls
// dll!function, or null.
ULONG_PTR* importSlot(HMODULE module, const char* dll, const char* function) {
    const auto* dos = at<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = at<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* entry = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); entry->Name != 0; ++entry) {
        if (lstrcmpiA(at<char>(module, entry->Name), dll) != 0) continue;
        auto* name = at<IMAGE_THUNK_DATA>(module, entry->OriginalFirstThunk);
        auto* slot = at<IMAGE_THUNK_DATA>(module, entry->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName = at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(name->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) return &slot->u1.Function;
        }
    }
    return nullptr;
}

// Points the module's import of KERNEL32!function at hook.
bool hook(HMODULE module, const char* function, ULONG_PTR hook) {
    ULONG_PTR* slot = importSlot(module, "KERNEL32.dll", function);
    if (slot == nullptr) return false;
    // The loader may have made the table read-only.
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
    *slot = hook;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

}  // namespace

bool watch(HMODULE module) {
    return hook(module, "GlobalAlloc", reinterpret_cast<ULONG_PTR>(&observedGlobalAlloc)) &&
           hook(module, "GlobalFree", reinterpret_cast<ULONG_PTR>(&checkedGlobalFree));
}

void observe(Observer newObserver) { observer = std::move(newObserver); }

std::vector<FreedBlock> takeFreed() {
    std::vector<FreedBlock> taken;
    taken.swap(freed);
    return taken;
}

std::string describeUnwiped(const FreedBlock& block) {
    return "argument copy of " + std::to_string(block.size) + " bytes freed without wipe";
}

}  // namespace freedBlockWatch
