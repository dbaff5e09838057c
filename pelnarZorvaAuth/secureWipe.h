// Overwrites memory with zeros in a way the compiler may not drop as a dead
// store: argument copies hold passwords and tokens, and freed heap must not
// keep them.
#ifndef PELNARZORVAAUTH_SECURE_WIPE_H
#define PELNARZORVAAUTH_SECURE_WIPE_H

#include <cstddef>

namespace pelnarZorvaAuth {

void secureWipe(void* memory, std::size_t size) noexcept;

}  // namespace pelnarZorvaAuth

#endif
