// Loads the bridge as a JVM does, by its full path, after (with --product
// <folder>) the product's DLLs by their full paths from that folder, in the
// pinned Java side's order (productLoadOrder.h); then prints, for each of the bridge's imports
// of the product, the file of the module its import table was bound to.
// Exit 0 when everything loaded, 1 when something did not.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "productLoadOrder.h"

namespace {

const char* const productDlls[] = {"kemloSess90x64.dll", "kemloAcl90x64.dll"};

std::wstring wide(const std::string& text) {
    std::wstring result(text.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), static_cast<int>(result.size()));
    result.resize(length > 0 ? length - 1 : 0);
    return result;
}

std::string narrow(const wchar_t* text) {
    char buffer[4 * MAX_PATH];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return length > 0 ? std::string(buffer) : std::string("?");
}

HMODULE load(const std::string& path) {
    HMODULE module = LoadLibraryW(wide(path).c_str());
    if (module == nullptr) std::printf("not loaded: %s: error %lu\n", path.c_str(), GetLastError());
    return module;
}

// The file of the module that holds the first function the bridge imports from this DLL.
std::string boundFile(HMODULE bridge, const char* dll) {
    auto base = reinterpret_cast<const BYTE*>(bridge);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name != 0;
         ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        auto function = reinterpret_cast<LPCWSTR>(*reinterpret_cast<const ULONG_PTR*>(base + entry->FirstThunk));
        HMODULE module = nullptr;
        wchar_t file[MAX_PATH];
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                function, &module) ||
            GetModuleFileNameW(module, file, MAX_PATH) == 0) {
            return "no module";
        }
        return narrow(file);
    }
    return "not imported";
}

}  // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::string product;
    int at = 1;
    if (argc == 4 && std::strcmp(argv[1], "--product") == 0) {
        product = argv[2];
        at = 3;
    }
    if (at != argc - 1) {
        std::fprintf(stderr, "usage: boundModules [--product <folder>] <bridge dll>\n");
        return 2;
    }
    for (const std::string& dll : productLoadOrder()) {
        if (!product.empty() && load(product + "\\" + dll) == nullptr) return 1;
    }
    HMODULE bridge = load(argv[at]);
    if (bridge == nullptr) return 1;
    for (const char* dll : productDlls) std::printf("%s: %s\n", dll, boundFile(bridge, dll).c_str());
    return 0;
}
