// The last events of a fake JNIEnv's log, for tests that look only at how
// a call ends.
#ifndef TEST_SUPPORT_EVENT_TAIL_H
#define TEST_SUPPORT_EVENT_TAIL_H

#include <cstddef>
#include <string>
#include <vector>

namespace fake {

inline std::vector<std::string> tail(const std::vector<std::string>& events, std::size_t count) {
    return std::vector<std::string>(events.end() - static_cast<long>(count), events.end());
}

}  // namespace fake

#endif
