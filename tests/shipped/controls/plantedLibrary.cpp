// Planted where a launcher must not look, under the names of the bridge and
// of the stand-ins: loaded, it leaves the file named by PELNAR_PLANTED_MARKER.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leaveMarker() {
    const char* marker = std::getenv("PELNAR_PLANTED_MARKER");
    if (marker == nullptr) return;
    if (std::FILE* file = std::fopen(marker, "w")) std::fclose(file);
}

}  // namespace
