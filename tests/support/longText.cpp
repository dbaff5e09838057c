#include "longText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace fake {
namespace {

// Large enough to keep the number of mappings well under the kernel's
// limit (vm.max_map_count, 65530 by default) for texts of several GiB.
constexpr std::size_t CHUNK = std::size_t{1} << 20;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("LongText: ") + what); }

}  // namespace

LongText::LongText(std::size_t length) {
    const std::size_t chunks = (length + CHUNK - 1) / CHUNK;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    rangeSize_ = chunks * CHUNK + page;
    void* range = mmap(nullptr, rangeSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) fail("cannot reserve the range");
    range_ = static_cast<char*>(range);

    const int chunk = memfd_create("longText", MFD_CLOEXEC);
    if (chunk < 0 || ftruncate(chunk, static_cast<off_t>(CHUNK)) != 0) fail("no memory file");
    void* bytes = mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, chunk, 0);
    if (bytes == MAP_FAILED) fail("cannot fill the chunk");
    std::memset(bytes, 'k', CHUNK);
    munmap(bytes, CHUNK);
    for (std::size_t i = 0; i < chunks; ++i) {
        if (mmap(range_ + i * CHUNK, CHUNK, PROT_READ, MAP_SHARED | MAP_FIXED, chunk, 0) == MAP_FAILED) {
            close(chunk);
            fail("cannot map the chunk");
        }
    }
    close(chunk);
    // The page after the last chunk stays anonymous, readable and zero: the NUL.
    if (mprotect(range_ + chunks * CHUNK, page, PROT_READ) != 0) fail("cannot map the NUL page");
    chars_ = range_ + chunks * CHUNK - length;
}

LongText::~LongText() { munmap(range_, rangeSize_); }

}  // namespace fake
