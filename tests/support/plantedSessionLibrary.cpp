// A library of the session library's name planted where a loader may search,
// as an attacker would: it exports the ten client functions, each of which
// fails, and as it loads it writes a marker file (its path in the
// environment variable PELNAR_PLANT_MARKER) that proves it ran. Tests only;
// never installed.
#include "kemloClientLibraries.h"

#include <cstdint>

namespace {
constexpr int32_t plantedStatus = 77;
}

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"PELNAR_PLANT_MARKER", path, MAX_PATH);
    if (reason != DLL_PROCESS_ATTACH || length == 0 || length >= MAX_PATH) return TRUE;
    HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(marker, "planted library ran\n", 20, &written, nullptr);
        CloseHandle(marker);
    }
    return TRUE;
}
#else
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void writeMarker() {
    const char* path = std::getenv("PELNAR_PLANT_MARKER");
    if (path == nullptr) return;
    if (std::FILE* marker = std::fopen(path, "w")) {
        std::fputs("planted library ran\n", marker);
        std::fclose(marker);
    }
}
#endif

extern "C" {
void kemloSessInit(char*, int32_t* status) { *status = plantedStatus; }
int32_t kemloSessGetSrvVersion(int32_t* status) {
    *status = plantedStatus;
    return 0;
}
char* kemloSessLogin(char*, char*, int32_t* status) {
    *status = plantedStatus;
    return nullptr;
}
void kemloSessFreeToken(char*, int32_t* status) { *status = plantedStatus; }
void kemloSessCheck(char*, int32_t* status) { *status = plantedStatus; }
void kemloSessLogout(char*, int32_t* status) { *status = plantedStatus; }
int32_t kemloAclInit(char*) { return plantedStatus; }
int32_t kemloAclGetAclList(char*, char** list) {
    *list = nullptr;
    return plantedStatus;
}
void kemloAclFree(char*) {}
int32_t kemloAclGetAcl(char*, char*, char*, char* buffer, int32_t capacity) {
    if (capacity > 0) buffer[0] = '\0';
    return plantedStatus;
}
}
