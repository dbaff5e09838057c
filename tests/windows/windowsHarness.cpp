#include "windowsHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "productLoadOrder.h"

using freedBlockWatch::FreedBlock;
using standIn::Function;

namespace {

// The DLL under test: by name from beside the test program, as a JVM
// finds it on java.library.path, unless PELNAR_BRIDGE_DLL names another
// build of it.
const char* bridgeDll() {
    const char* path = std::getenv("PELNAR_BRIDGE_DLL");
    return path != nullptr ? path : "pelnarZorvaAuth.dll";
}

// With PELNAR_PRODUCT_DIR, the product's DLLs from that folder first, by
// their full paths, in the order the Java side loads them when pinned.
void loadPinnedProduct() {
    const char* folder = std::getenv("PELNAR_PRODUCT_DIR");
    if (folder == nullptr) return;
    for (const std::string& name : productLoadOrder()) {
        const std::string path = std::string(folder) + "\\" + name;
        if (LoadLibraryA(path.c_str()) != nullptr) continue;
        std::fprintf(stderr, "%s not loaded: error %lu\n", path.c_str(), GetLastError());
        std::abort();
    }
}

// The seven exports, looked up by their JNI names as the JVM binds a
// native method.
const bridge::EntryPoints& loadedBridge() {
    static const bridge::EntryPoints loaded = [] {
        loadPinnedProduct();
        HMODULE dll = LoadLibraryA(bridgeDll());
        if (dll == nullptr) {
            std::fprintf(stderr, "%s not loaded: error %lu\n", bridgeDll(), GetLastError());
            std::abort();
        }
        if (!freedBlockWatch::watch(dll)) {
            std::fprintf(stderr, "%s: its imports of GlobalAlloc and GlobalFree cannot be watched\n", bridgeDll());
            std::abort();
        }
        return bridge::resolved([dll](const char* name) {
            void* entry = reinterpret_cast<void*>(GetProcAddress(dll, name));
            if (entry != nullptr) return entry;
            std::fprintf(stderr, "no export %s\n", name);
            std::abort();
        });
    }();
    return loaded;
}

}  // namespace

WindowsHarness::WindowsHarness() {
    loadedBridge();
    standIn::reset();
    freedBlockWatch::takeFreed();
    jvm_.beforeEvent = [this](const std::string& event) {
        takeLibraryCalls();
        record(event);
    };
    freedBlockWatch::observe({
        [this](std::size_t size) {
            takeLibraryCalls();
            const std::string label = jvm_.lastCharsLabel;
            record("allocate " + label + " " + std::to_string(size));
            return jvm_.allocationFails.count(label) == 0;
        },
        [this](const void* block) { liveCopies_[reinterpret_cast<std::uintptr_t>(block)] = jvm_.lastCharsLabel; },
        [this](const void* block) {
            takeLibraryCalls();
            auto copy = liveCopies_.find(reinterpret_cast<std::uintptr_t>(block));
            if (copy == liveCopies_.end()) {
                jvm_.violations.push_back("free of a block not allocated");
                return;
            }
            record("free " + copy->second);
            liveCopies_.erase(copy);
        },
    });
}

WindowsHarness::~WindowsHarness() { freedBlockWatch::observe({}); }

const bridge::EntryPoints& WindowsHarness::entryPoints() { return loadedBridge(); }

void WindowsHarness::script(const scenarios::LibraryScript& library) {
    standIn::reset();
    standIn::setStatus(Function::SessInit, library.sessInit);
    standIn::setStatus(Function::SessGetSrvVersion, library.sessGetSrvVersion);
    standIn::setStatus(Function::SessLogin, library.sessLogin);
    standIn::setStatus(Function::SessFreeToken, library.sessFreeToken);
    standIn::setStatus(Function::SessCheck, library.sessCheck);
    standIn::setStatus(Function::SessLogout, library.sessLogout);
    standIn::setStatus(Function::AclInit, library.aclInit);
    standIn::setStatus(Function::AclGetAclList, library.aclGetAclList);
    standIn::setStatus(Function::AclGetAcl, library.aclGetAcl);
    standIn::setVersion(library.version);
    standIn::setToken(library.token.has_value(), library.token.value_or(""));
    standIn::setAclList(library.aclList.has_value(), library.aclList.value_or(""));
    standIn::setPermission(library.permission);
    standIn::setStrayOnRefusal(library.strayOnRefusal);
}

std::vector<std::string> WindowsHarness::trace() {
    takeLibraryCalls();
    return merged_;
}

// Nothing outlives the call: no characters held, no copy unfreed or freed
// unwiped, no token or list kept from the libraries, nothing handed back
// that they did not hand out.
void WindowsHarness::expectEverythingGivenBack() {
    EXPECT_EQ(jvm_.charsOutstanding(), 0);
    EXPECT_THAT(liveCopies_, testing::IsEmpty());
    EXPECT_EQ(standIn::outstandingTokens(), 0);
    EXPECT_EQ(standIn::outstandingLists(), 0);
    EXPECT_EQ(standIn::foreignReleases(), 0);
    EXPECT_THAT(jvm_.violations, testing::IsEmpty());
    for (const FreedBlock& block : freed()) {
        if (!block.wiped) ADD_FAILURE() << freedBlockWatch::describeUnwiped(block);
    }
}

const std::vector<FreedBlock>& WindowsHarness::freed() {
    for (const FreedBlock& block : freedBlockWatch::takeFreed()) freedSoFar_.push_back(block);
    return freedSoFar_;
}

// Each new entry of the stand-ins' log as an event: the function, its
// string arguments, kemloAclGetAcl's capacity. Every string argument must
// be one of the DLL's live copies.
void WindowsHarness::takeLibraryCalls() {
    const std::vector<standIn::Call> log = standIn::calls();
    for (; seen_ < log.size(); ++seen_) {
        const standIn::Call& call = log[seen_];
        std::string event = standIn::functionName(call.function);
        for (std::size_t i = 0; i < call.strings.size(); ++i) {
            event += " " + call.strings[i];
            if (liveCopies_.count(call.pointers.at(i)) == 0) {
                jvm_.violations.push_back("library got a string that is not a copy");
            }
        }
        if (call.function == Function::AclGetAcl) event += " " + std::to_string(call.capacity);
        record(event);
    }
}

std::unique_ptr<scenarios::Harness> scenarios::makeHarness() { return std::make_unique<WindowsHarness>(); }

standIn::Call loggedCall(std::size_t index) { return standIn::calls().at(index); }
