// A NUL-terminated text of any length that costs next to no memory: one
// chunk of non-NUL bytes mapped again and again over a reserved range, then
// a page of zeros. For arguments too long to build as a string.
#ifndef NATIVE_TESTS_LONG_TEXT_H
#define NATIVE_TESTS_LONG_TEXT_H

#include <cstddef>

namespace fake {

class LongText {
public:
    // `length` bytes of 'k', then NUL.
    explicit LongText(std::size_t length);
    ~LongText();
    LongText(const LongText&) = delete;
    LongText& operator=(const LongText&) = delete;

    const char* chars() const { return chars_; }

private:
    char* range_ = nullptr;
    std::size_t rangeSize_ = 0;
    const char* chars_ = nullptr;
};

}  // namespace fake

#endif
