// Every argument copy is all zero when the heap gets it back: every entry
// point, every path out of it, including each failure. The fake heap checks
// each block at its free; this table makes sure each path is walked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "entryPoints.h"
#include "fakeJvm.h"

using fake::FakeJvm;
using reliability::EntryPoint;
using reliability::entryPoints;
using testing::IsEmpty;

namespace {

constexpr int32_t LIBRARY_FAILURE = 7;
char token[] = "token-text";
char list[] = "list-text";

// Every library function succeeds and hands out texts.
void librarySucceeds(FakeJvm& jvm) {
    jvm.library.sessLogin = [](char*, char*, int32_t*) { return token; };
    jvm.library.aclGetAclList = [](char*, char** out) {
        *out = list;
        return 0;
    };
    jvm.library.aclGetAcl = [](char*, char*, char*, char* buffer, int32_t) {
        std::strcpy(buffer, "permission-text");
        return 0;
    };
}

void libraryFails(FakeJvm& jvm) {
    auto fail = [](char*, int32_t* status) { *status = LIBRARY_FAILURE; };
    jvm.library.sessInit = fail;
    jvm.library.sessCheck = fail;
    jvm.library.sessLogout = fail;
    jvm.library.sessGetSrvVersion = [](int32_t* status) {
        *status = LIBRARY_FAILURE;
        return 900;
    };
    jvm.library.sessLogin = [](char*, char*, int32_t* status) {
        *status = LIBRARY_FAILURE;
        return token;
    };
    jvm.library.aclInit = [](char*) { return LIBRARY_FAILURE; };
    jvm.library.aclGetAclList = [](char*, char**) { return LIBRARY_FAILURE; };
    jvm.library.aclGetAcl = [](char*, char*, char*, char*, int32_t) { return LIBRARY_FAILURE; };
}

struct WipeCase {
    const EntryPoint* entryPoint;
    std::string path;
    int convertedArguments;  // copies that exist on this path, all to be freed wiped
    std::function<void(FakeJvm&)> stage;
    int nullArgument = -1;   // argument passed as a null reference
    int emptyArgument = -1;  // argument passed as ""
};

void PrintTo(const WipeCase& c, std::ostream* out) { *out << c.entryPoint->name << " " << c.path; }

std::string label(int argument) { return "arg" + std::to_string(argument); }

bool deliversText(const EntryPoint& e) { return e.setter != nullptr && std::strcmp(e.setter, "setVersion") != 0; }
bool deliversPermission(const EntryPoint& e) { return e.setter != nullptr && std::strcmp(e.setter, "setPermission") == 0; }

std::vector<WipeCase> everyPathOfEveryEntryPoint() {
    std::vector<WipeCase> cases;
    for (const EntryPoint& e : entryPoints) {
        const int n = e.stringCount;
        cases.push_back({&e, "success", n, librarySucceeds});
        cases.push_back({&e, "libraryFails", n, libraryFails});
        if (e.handsTextBack) {
            cases.push_back({&e, "libraryHandsOutNoText", n, [](FakeJvm& jvm) {
                                 jvm.library.sessLogin = [](char*, char*, int32_t*) -> char* { return nullptr; };
                                 jvm.library.aclGetAclList = [](char*, char**) { return 0; };
                             }});
        }
        if (deliversPermission(e)) {
            cases.push_back({&e, "permissionWithoutNul", n, [](FakeJvm& jvm) {
                                 jvm.library.aclGetAcl = [](char*, char*, char*, char* buffer, int32_t capacity) {
                                     std::memset(buffer, 'p', static_cast<std::size_t>(capacity));
                                     return 0;
                                 };
                             }});
        }
        if (e.setter != nullptr) {
            const std::string setter = e.setter;
            if (deliversText(e)) {
                cases.push_back({&e, "newStringFails", n, [](FakeJvm& jvm) {
                                     librarySucceeds(jvm);
                                     jvm.newStringFails = true;
                                 }});
            }
            cases.push_back({&e, "setterMissing", n, [setter](FakeJvm& jvm) {
                                 librarySucceeds(jvm);
                                 jvm.missingMethods = {setter};
                             }});
            cases.push_back({&e, "setterThrows", n, [setter](FakeJvm& jvm) {
                                 librarySucceeds(jvm);
                                 jvm.throwingMethods = {setter};
                             }});
        }
        for (int k = 0; k < n; ++k) {
            const std::string suffix = "Argument" + std::to_string(k);
            WipeCase isNull{&e, "null" + suffix, k, librarySucceeds};
            isNull.nullArgument = k;
            cases.push_back(isNull);
            WipeCase isEmpty{&e, "empty" + suffix, k, librarySucceeds};
            isEmpty.emptyArgument = k;
            cases.push_back(isEmpty);
            cases.push_back({&e, "charsUnavailable" + suffix, k, [k](FakeJvm& jvm) {
                                 librarySucceeds(jvm);
                                 jvm.charsUnavailable = {label(k)};
                             }});
            cases.push_back({&e, "allocationFails" + suffix, k, [k](FakeJvm& jvm) {
                                 librarySucceeds(jvm);
                                 jvm.allocationFails = {label(k)};
                             }});
        }
    }
    return cases;
}

class EveryPath : public testing::TestWithParam<WipeCase> {};

TEST_P(EveryPath, FreesEveryCopyWipedAndHoldsNothing) {
    const WipeCase& c = GetParam();
    FakeJvm jvm;
    c.stage(jvm);
    jstring strings[3] = {};
    for (int k = 0; k < c.entryPoint->stringCount; ++k) {
        if (k == c.nullArgument) continue;
        strings[k] = jvm.string(label(k), k == c.emptyArgument ? "" : "secret-" + label(k));
    }

    c.entryPoint->call(bridge::linked(), jvm.env(), jvm.receiver(), strings);

    EXPECT_THAT(jvm.violations, IsEmpty());
    const auto frees = std::count_if(jvm.events.begin(), jvm.events.end(),
                                     [](const std::string& event) { return event.rfind("free ", 0) == 0; });
    EXPECT_EQ(frees, c.convertedArguments);
    EXPECT_EQ(jvm.copiesOutstanding(), 0);
    EXPECT_EQ(jvm.charsOutstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(SevenEntryPoints, EveryPath, testing::ValuesIn(everyPathOfEveryEntryPoint()),
                         [](const testing::TestParamInfo<WipeCase>& info) {
                             return std::string(info.param.entryPoint->name) + "_" + info.param.path;
                         });

}  // namespace
