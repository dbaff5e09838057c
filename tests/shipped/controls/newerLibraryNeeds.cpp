// For the negative controls of the symbol version check only: a library
// that needs glibc 2.25 (getrandom) and the C++ runtime (a thrown
// exception), as the bridge must not.
#include <sys/random.h>

#include <cstddef>
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) long newerLibraryNeeds(void* buffer, std::size_t size) {
    const long got = getrandom(buffer, size, 0);
    if (got < 0) throw std::runtime_error("getrandom failed");
    return got;
}
