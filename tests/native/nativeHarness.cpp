// The shared scenario tables (support/scenarios/) run against the bridge's
// objects linked with the fake client libraries and the fake heap: the
// trace is the fake JNIEnv's log, into which both write. The fakes also
// check what only they can see: each status the bridge passes is 0 on
// entry, the permission buffer is cleared, the list pointer is null, and
// each token or list handed back is the one handed out.
#include <cstring>
#include <memory>
#include <string>

#include "scenario.h"

using fake::FakeJvm;
using scenarios::LibraryScript;

namespace {

class NativeHarness : public scenarios::Harness {
public:
    FakeJvm& jvm() override { return jvm_; }
    const bridge::EntryPoints& entryPoints() override { return bridge::linked(); }
    std::vector<std::string> trace() override { return jvm_.events; }

    void script(const LibraryScript& library) override {
        library_ = library;
        if (library_.token) token_ = *library_.token;
        if (library_.aclList) list_ = *library_.aclList;
        fake::ClientLibraries& l = jvm_.library;
        l.sessInit = [this](char*, int32_t* status) { *status = reported(status, library_.sessInit); };
        l.sessGetSrvVersion = [this](int32_t* status) {
            *status = reported(status, library_.sessGetSrvVersion);
            return library_.version;
        };
        l.sessLogin = [this](char*, char*, int32_t* status) -> char* {
            *status = reported(status, library_.sessLogin);
            if (*status != 0) return library_.strayOnRefusal ? stray_ : nullptr;
            if (!library_.token) return nullptr;
            ++tokensOut_;
            return &token_[0];
        };
        l.sessFreeToken = [this](char* token, int32_t* status) {
            *status = reported(status, library_.sessFreeToken);
            takeBack(token, &token_[0], tokensOut_);
        };
        l.sessCheck = [this](char*, int32_t* status) { *status = reported(status, library_.sessCheck); };
        l.sessLogout = [this](char*, int32_t* status) { *status = reported(status, library_.sessLogout); };
        l.aclInit = [this](char*) { return library_.aclInit; };
        l.aclGetAclList = [this](char*, char** out) {
            if (*out != nullptr) jvm_.violations.push_back("list pointer not null on entry");
            if (library_.aclGetAclList != 0) {
                if (library_.strayOnRefusal) *out = stray_;
            } else if (library_.aclList) {
                ++listsOut_;
                *out = &list_[0];
            }
            return library_.aclGetAclList;
        };
        l.aclFree = [this](char* list) { takeBack(list, &list_[0], listsOut_); };
        l.aclGetAcl = [this](char*, char*, char*, char* buffer, int32_t capacity) {
            for (int32_t i = 0; i < capacity; ++i) {
                if (buffer[i] == '\0') continue;
                jvm_.violations.push_back("permission buffer not cleared at " + std::to_string(i));
                break;
            }
            const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
            const std::size_t written = std::min(library_.permission.size(), room);
            std::memcpy(buffer, library_.permission.data(), written);
            if (written < room) buffer[written] = '\0';
            return library_.aclGetAcl;
        };
    }

    void expectEverythingGivenBack() override {
        EXPECT_EQ(jvm_.copiesOutstanding(), 0);
        EXPECT_EQ(tokensOut_, 0);
        EXPECT_EQ(listsOut_, 0);
    }

private:
    int32_t reported(const int32_t* status, int32_t scripted) {
        if (*status != 0) jvm_.violations.push_back("status not 0 on entry");
        return scripted;
    }

    void takeBack(char* given, char* handedOut, int& outstanding) {
        if (given == handedOut && outstanding > 0) {
            --outstanding;
        } else {
            jvm_.violations.push_back("library got back a pointer it did not hand out");
        }
    }

    FakeJvm jvm_;
    LibraryScript library_;
    std::string token_;
    std::string list_;
    char stray_[8] = "stray";
    int tokensOut_ = 0;
    int listsOut_ = 0;
};

}  // namespace

std::unique_ptr<scenarios::Harness> scenarios::makeHarness() { return std::make_unique<NativeHarness>(); }
