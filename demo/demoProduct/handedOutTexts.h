// Texts the libraries hand their caller (session tokens, resource lists):
// fresh heap copies, each freed when it is given back. A pointer never
// handed out (or given back twice) is left alone: freeing it could corrupt
// the caller's heap.
#ifndef STAND_IN_DEMO_HANDED_OUT_TEXTS_H
#define STAND_IN_DEMO_HANDED_OUT_TEXTS_H

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

#include "demoProduct.h"

namespace standIn::demo {

class DEMO_PRODUCT_API HandedOutTexts {
public:
    // Null when out of memory.
    char* handOut(const std::string& text);
    bool takeBack(char* text);

private:
    std::mutex lock_;
    std::unordered_set<std::uintptr_t> out_;
};

DEMO_PRODUCT_API HandedOutTexts& handedOutTokens();
DEMO_PRODUCT_API HandedOutTexts& handedOutLists();

}  // namespace standIn::demo

#endif
