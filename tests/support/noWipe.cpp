// For the negative controls only: a wipe that does nothing, so that the
// checks of the wipe are seen to fail.
#include "secureWipe.h"

namespace pelnarZorvaAuth {

void secureWipe(void*, std::size_t) noexcept {}

}  // namespace pelnarZorvaAuth
