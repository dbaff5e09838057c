// The release version of the ELF bridge, as a note in a section of its own,
// .note.pelnarZorvaAuth.version: readelf -n and the diagnosis read it from
// the file without loading it, and it adds no symbol and leaves the file
// name as the JVM loads it. A standard note: name size, description size,
// type, then the owner's name and the description, each padded to 4 bytes.
#include <cstddef>
#include <cstdint>

#ifndef PELNAR_RELEASE_VERSION
#error "PELNAR_RELEASE_VERSION: the release version, from the build"
#endif

namespace {

#define PELNAR_NOTE_OWNER "pelnarZorvaAuth"

constexpr std::uint32_t padded(std::size_t size) { return static_cast<std::uint32_t>((size + 3) & ~std::size_t{3}); }

// Type 1 of this owner: the release version, MAJOR.MINOR.PATCH, NUL-terminated.
constexpr std::uint32_t RELEASE_VERSION_TYPE = 1;

struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descriptionSize;
    std::uint32_t type;
    char name[padded(sizeof PELNAR_NOTE_OWNER)];
    char description[padded(sizeof PELNAR_RELEASE_VERSION)];
};

[[gnu::used, gnu::section(".note.pelnarZorvaAuth.version"), gnu::aligned(4)]] const VersionNote versionNote = {
    sizeof PELNAR_NOTE_OWNER, sizeof PELNAR_RELEASE_VERSION, RELEASE_VERSION_TYPE, PELNAR_NOTE_OWNER,
    PELNAR_RELEASE_VERSION};

}  // namespace
