// Loads one DLL by its full path, as a JVM loads a native library, and
// reports the outcome: exit 0 when it loaded, 1 with the Windows error code
// when it did not.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadLibrary <dll>\n");
        return 2;
    }
    // No dialog box for a missing import: the error code is the answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::printf("not loaded: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("loaded\n");
    FreeLibrary(library);
    return 0;
}
