// JNIZorvaInit and JNIGetVersion, seen from the JNI table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"
#include "fakeJvm.h"

using fake::FakeJvm;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

jint zorvaInit(FakeJvm& jvm, jstring initParam) {
    return Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIZorvaInit(jvm.env(), jvm.receiver(),
                                                                                   initParam);
}

jint getVersion(FakeJvm& jvm) {
    return Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetVersion(jvm.env(), jvm.receiver());
}

}  // namespace

TEST(JNIZorvaInit, ClearsThenInitialisesBothLibrariesWithTheSameCopy) {
    FakeJvm jvm;
    jvm.pendingException = "IllegalStateException";
    char* sessionCopy = nullptr;
    char* aclCopy = nullptr;
    jvm.library.sessInit = [&](char* copy, int32_t* status) {
        EXPECT_EQ(*status, 0);
        sessionCopy = copy;
    };
    jvm.library.aclInit = [&](char* copy) {
        aclCopy = copy;
        return 0;
    };
    EXPECT_EQ(zorvaInit(jvm, jvm.string("init", "server=a")), 0);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetStringUTFChars init", "allocate init 9",
                                        "kemloSessInit server=a", "kemloAclInit server=a", "free init",
                                        "ReleaseStringUTFChars init"));
    EXPECT_EQ(sessionCopy, aclCopy);
    EXPECT_THAT(jvm.violations, IsEmpty());
    EXPECT_EQ(jvm.pendingException, "");
}

TEST(JNIZorvaInit, FailedSessionInitSkipsTheAclLibraryAndReturnsItsStatus) {
    FakeJvm jvm;
    jvm.library.sessInit = [](char*, int32_t* status) { *status = 7; };
    EXPECT_EQ(zorvaInit(jvm, jvm.string("init", "x")), 7);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetStringUTFChars init", "allocate init 2",
                                        "kemloSessInit x", "free init", "ReleaseStringUTFChars init"));
}

TEST(JNIZorvaInit, ConversionFailuresReturn255AndCallNoLibrary) {
    struct Case {
        const char* name;
        void (*stage)(FakeJvm&);
        const char* bytes;
    };
    const Case cases[] = {
        {"empty", [](FakeJvm&) {}, ""},
        {"no characters", [](FakeJvm& jvm) { jvm.charsUnavailable = {"init"}; }, "x"},
        {"no memory", [](FakeJvm& jvm) { jvm.allocationFails = {"init"}; }, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        c.stage(jvm);
        EXPECT_EQ(zorvaInit(jvm, jvm.string("init", c.bytes)), 255);
        for (const std::string& event : jvm.events) EXPECT_EQ(event.rfind("kemlo", 0), std::string::npos);
        EXPECT_EQ(jvm.charsOutstanding(), 0);
        EXPECT_EQ(jvm.copiesOutstanding(), 0);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
    FakeJvm jvm;
    EXPECT_EQ(zorvaInit(jvm, nullptr), 255);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear"));
}

TEST(JNIGetVersion, DeliversTheVersionOnceWithoutTouchingStrings) {
    FakeJvm jvm;
    jvm.library.sessGetSrvVersion = [](int32_t* status) {
        EXPECT_EQ(*status, 0);
        return 900;
    };
    EXPECT_EQ(getVersion(jvm), 0);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion",
                                        "GetMethodID setVersion (I)V", "CallVoidMethod setVersion 900"));
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(JNIGetVersion, FailedStatusIsReturnedWithoutDelivery) {
    FakeJvm jvm;
    jvm.library.sessGetSrvVersion = [](int32_t* status) {
        *status = -4;
        return 900;
    };
    EXPECT_EQ(getVersion(jvm), -4);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion"));
}

TEST(JNIGetVersion, MissingSetterLeavesNoSuchMethodErrorPending) {
    FakeJvm jvm;
    jvm.missingMethods = {"setVersion"};
    EXPECT_EQ(getVersion(jvm), 0);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion",
                                        "GetMethodID setVersion (I)V"));
    EXPECT_EQ(jvm.pendingException, "NoSuchMethodError");
}
