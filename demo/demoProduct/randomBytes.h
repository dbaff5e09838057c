// Bytes from the operating system's CSPRNG.
#ifndef STAND_IN_DEMO_RANDOM_BYTES_H
#define STAND_IN_DEMO_RANDOM_BYTES_H

#include <cstddef>

namespace standIn::demo {

// False when the system gives no randomness.
bool fillRandom(unsigned char* bytes, std::size_t count);

}  // namespace standIn::demo

#endif
