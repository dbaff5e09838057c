#include "handedOutTexts.h"

#include <cstdlib>
#include <cstring>

namespace standIn::demo {

char* HandedOutTexts::handOut(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    try {
        std::lock_guard<std::mutex> guard(lock_);
        out_.insert(reinterpret_cast<std::uintptr_t>(copy));
    } catch (...) {
        std::free(copy);
        return nullptr;
    }
    return copy;
}

bool HandedOutTexts::takeBack(char* text) {
    std::lock_guard<std::mutex> guard(lock_);
    if (out_.erase(reinterpret_cast<std::uintptr_t>(text)) == 0) return false;
    std::free(text);
    return true;
}

// Never destroyed: calls may outlive static destruction.
HandedOutTexts& handedOutTokens() {
    static HandedOutTexts* instance = new HandedOutTexts;
    return *instance;
}

HandedOutTexts& handedOutLists() {
    static HandedOutTexts* instance = new HandedOutTexts;
    return *instance;
}

}  // namespace standIn::demo
