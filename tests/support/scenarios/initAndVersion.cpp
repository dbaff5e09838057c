// JNIZorvaInit and JNIGetVersion.
#include <gtest/gtest.h>

#include "scenario.h"

namespace scenarios {
namespace {

Scenario init(std::string name, const char* bytes) {
    Scenario s = row(std::move(name), Method::ZorvaInit, {{"init", bytes ? std::optional<std::string>(bytes) : std::nullopt}});
    return s;
}

std::vector<Scenario> initScenarios() {
    std::vector<Scenario> rows;
    {
        Scenario s = init("ClearsThenInitialisesBothLibrariesWithTheSameCopy", "server=a");
        s.jvm.pendingBefore = "IllegalStateException";
        s.status = 0;
        s.events = {"ExceptionClear", "GetStringUTFChars init", "allocate init 9", "kemloSessInit server=a",
                    "kemloAclInit server=a", "free init", "ReleaseStringUTFChars init"};
        rows.push_back(s);
    }
    {
        Scenario s = init("FailedSessionInitSkipsTheAclLibraryAndReturnsItsStatus", "x");
        s.library.sessInit = 7;
        s.status = 7;
        s.events = {"ExceptionClear", "GetStringUTFChars init", "allocate init 2", "kemloSessInit x", "free init",
                    "ReleaseStringUTFChars init"};
        rows.push_back(s);
    }
    {
        Scenario s = init("FailedAclInitReturnsItsStatus", "cfg=1");
        s.library.aclInit = 3;
        s.status = 3;
        s.events = {"ExceptionClear", "GetStringUTFChars init", "allocate init 6", "kemloSessInit cfg=1",
                    "kemloAclInit cfg=1", "free init", "ReleaseStringUTFChars init"};
        rows.push_back(s);
    }
    {
        Scenario s = init("EmptyStringReturns255AndCallsNoLibrary", "");
        s.status = 255;
        s.events = {"ExceptionClear", "GetStringUTFChars init", "ReleaseStringUTFChars init"};
        rows.push_back(s);
    }
    {
        Scenario s = init("NoCharactersReturns255AndCallsNoLibrary", "x");
        s.jvm.charsUnavailable = {"init"};
        s.status = 255;
        s.events = {"ExceptionClear", "GetStringUTFChars init"};
        s.pendingAfter = "OutOfMemoryError";
        rows.push_back(s);
    }
    {
        Scenario s = init("NoMemoryReturns255AndCallsNoLibrary", "x");
        s.jvm.allocationFails = {"init"};
        s.status = 255;
        s.events = {"ExceptionClear", "GetStringUTFChars init", "allocate init 2", "ReleaseStringUTFChars init"};
        rows.push_back(s);
    }
    {
        Scenario s = init("NullReferenceReturns255AndCallsNoLibrary", nullptr);
        s.status = 255;
        s.events = {"ExceptionClear"};
        rows.push_back(s);
    }
    return rows;
}

std::vector<Scenario> versionScenarios() {
    const std::vector<std::string> asked = {"ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion"};
    std::vector<Scenario> rows;
    {
        Scenario s = row("DeliversTheVersionOnceWithoutTouchingStrings", Method::GetVersion);
        s.status = 0;
        s.events = asked;
        s.events.insert(s.events.end(), {"GetMethodID setVersion (I)V", "CallVoidMethod setVersion 902"});
        rows.push_back(s);
    }
    for (std::int32_t failed : {-4, 4}) {
        Scenario s = row(std::string("FailedStatus") + (failed < 0 ? "Negative" : "Positive") + "IsReturnedWithoutDelivery",
                   Method::GetVersion);
        s.library.sessGetSrvVersion = failed;
        s.status = failed;
        s.events = asked;
        rows.push_back(s);
    }
    {
        Scenario s = row("MissingSetterLeavesNoSuchMethodErrorPending", Method::GetVersion);
        s.jvm.missingMethods = {"setVersion"};
        s.status = 0;
        s.events = asked;
        s.events.push_back("GetMethodID setVersion (I)V");
        s.pendingAfter = "NoSuchMethodError";
        rows.push_back(s);
    }
    return rows;
}

}  // namespace

class JNIZorvaInit : public Table {};
TEST_P(JNIZorvaInit, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JNIZorvaInit, testing::ValuesIn(initScenarios()),
                         named);

class JNIGetVersion : public Table {};
TEST_P(JNIGetVersion, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JNIGetVersion, testing::ValuesIn(versionScenarios()),
                         named);

}  // namespace scenarios
