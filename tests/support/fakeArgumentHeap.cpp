// The argument heap, faked: names each copy after the string whose
// characters were fetched just before, can fail on request, and checks at
// each free that the copy was wiped. Blocks over 256 MiB are refused
// untouched, as a heap without the memory would: a test of a long
// argument sees the size asked for and costs no memory.
#include <cstdlib>

#include "argumentHeap.h"
#include "fakeJvm.h"

namespace {

constexpr std::size_t LARGEST_BLOCK = std::size_t{256} << 20;

}  // namespace

namespace pelnarZorvaAuth {

char* allocateArgumentCopy(std::size_t size) noexcept {
    fake::FakeJvm& jvm = fake::FakeJvm::current();
    const std::string& label = jvm.lastCharsLabel;
    jvm.record("allocate " + label + " " + std::to_string(size));
    if (jvm.allocationFails.count(label) != 0 || size > LARGEST_BLOCK) return nullptr;
    // Filled with a pattern so that a missing clear shows.
    char* block = static_cast<char*>(std::malloc(size));
    for (std::size_t i = 0; i < size; ++i) block[i] = '\x5A';
    jvm.copies[block] = fake::FakeJvm::Copy{label, size};
    return block;
}

void freeArgumentCopy(char* block) noexcept {
    fake::FakeJvm& jvm = fake::FakeJvm::current();
    auto held = jvm.copies.find(block);
    if (held == jvm.copies.end()) {
        jvm.violations.push_back("free of a block not allocated");
        return;
    }
    jvm.record("free " + held->second.label);
    for (std::size_t i = 0; i < held->second.size; ++i) {
        if (block[i] != '\0') {
            jvm.violations.push_back("copy of " + held->second.label + " freed without wipe");
            break;
        }
    }
    jvm.copies.erase(held);
    std::free(block);
}

}  // namespace pelnarZorvaAuth
