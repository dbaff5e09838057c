// JNIAuthenticate, JNIChkToken and JNILogout, seen from the JNI table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"
#include "eventTail.h"
#include "fakeJvm.h"

using fake::FakeJvm;
using fake::tail;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

jint authenticate(FakeJvm& jvm, jstring user, jstring password) {
    return Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIAuthenticate(jvm.env(), jvm.receiver(),
                                                                                      user, password);
}

char token[] = "tok-123";

// A library that logs in with status 0 and hands out `token`, and records
// what kemloSessFreeToken gets.
void loginSucceeds(FakeJvm& jvm, char** freed) {
    jvm.library.sessLogin = [](char*, char*, int32_t* status) {
        EXPECT_EQ(*status, 0);
        return token;
    };
    jvm.library.sessFreeToken = [freed](char* given, int32_t* status) {
        EXPECT_EQ(*status, 0);
        *freed = given;
        *status = 12;  // a failing release must not matter
    };
}

const std::vector<std::string> releaseBoth = {"free password", "ReleaseStringUTFChars password", "free user",
                                              "ReleaseStringUTFChars user"};

}  // namespace

TEST(JNIAuthenticate, DeliversTheTokenThenHandsTheSamePointerBack) {
    FakeJvm jvm;
    char* freed = nullptr;
    loginSucceeds(jvm, &freed);
    EXPECT_EQ(authenticate(jvm, jvm.string("user", "alice"), jvm.string("password", "secret")), 0);
    EXPECT_THAT(jvm.events,
                ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars user", "allocate user 6",
                            "GetStringUTFChars password", "allocate password 7", "kemloSessLogin alice secret",
                            "NewStringUTF tok-123", "GetMethodID setZorvaToken (Ljava/lang/String;)V",
                            "CallVoidMethod setZorvaToken tok-123", "kemloSessFreeToken", "free password",
                            "ReleaseStringUTFChars password", "free user", "ReleaseStringUTFChars user"));
    EXPECT_EQ(freed, token);
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(JNIAuthenticate, FailedDeliveryStillHandsTheTokenBackAndReleasesEverything) {
    for (const fake::DeliveryFailure& c : fake::deliveryFailures) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        char* freed = nullptr;
        loginSucceeds(jvm, &freed);
        c.stage(jvm, "setZorvaToken");
        EXPECT_EQ(authenticate(jvm, jvm.string("user", "alice"), jvm.string("password", "secret")), 0);
        EXPECT_EQ(freed, token);
        EXPECT_THAT(tail(jvm.events, 5), ElementsAre("kemloSessFreeToken", "free password",
                                                     "ReleaseStringUTFChars password", "free user",
                                                     "ReleaseStringUTFChars user"));
        EXPECT_EQ(jvm.pendingException, c.exception);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(JNIAuthenticate, RefusedOrTokenlessLoginDeliversAndHandsBackNothing) {
    for (const fake::NothingToDeliver& c : fake::nothingToDeliver) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        jvm.library.sessLogin = [c](char*, char*, int32_t* status) {
            *status = c.status;
            return c.strayPointer ? token : nullptr;
        };
        EXPECT_EQ(authenticate(jvm, jvm.string("user", "alice"), jvm.string("password", "secret")), c.status);
        EXPECT_THAT(tail(jvm.events, 5), ElementsAre("kemloSessLogin alice secret", "free password",
                                                     "ReleaseStringUTFChars password", "free user",
                                                     "ReleaseStringUTFChars user"));
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(JNIAuthenticate, PasswordThatCannotBeConvertedReleasesTheUserNameAfterIt) {
    FakeJvm jvm;
    EXPECT_EQ(authenticate(jvm, jvm.string("user", "alice"), jvm.string("password", "")), 255);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars user",
                                        "allocate user 6", "GetStringUTFChars password",
                                        "ReleaseStringUTFChars password", "free user", "ReleaseStringUTFChars user"));
}

TEST(JNIAuthenticate, ConversionFailuresCallNoLibraryAndGiveEverythingBack) {
    struct Case {
        const char* name;
        bool nullUser;
        bool nullPassword;
        void (*stage)(FakeJvm&);
    };
    const Case cases[] = {
        {"null user", true, false, [](FakeJvm&) {}},
        {"null password", false, true, [](FakeJvm&) {}},
        {"user without characters", false, false, [](FakeJvm& jvm) { jvm.charsUnavailable = {"user"}; }},
        {"password without characters", false, false, [](FakeJvm& jvm) { jvm.charsUnavailable = {"password"}; }},
        {"no memory for the password", false, false, [](FakeJvm& jvm) { jvm.allocationFails = {"password"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        c.stage(jvm);
        jstring user = c.nullUser ? nullptr : jvm.string("user", "alice");
        jstring password = c.nullPassword ? nullptr : jvm.string("password", "secret");
        EXPECT_EQ(authenticate(jvm, user, password), 255);
        for (const std::string& event : jvm.events) EXPECT_EQ(event.rfind("kemlo", 0), std::string::npos);
        EXPECT_EQ(jvm.charsOutstanding(), 0);
        EXPECT_EQ(jvm.copiesOutstanding(), 0);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(TokenMethods, CheckAndLogoutPassTheLibraryStatusThrough) {
    using EntryPoint = jint(JNICALL*)(JNIEnv*, jobject, jstring);
    struct Method {
        const char* library;
        EntryPoint entry;
    };
    const Method methods[] = {
        {"kemloSessCheck", Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIChkToken},
        {"kemloSessLogout", Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNILogout},
    };
    for (const Method& method : methods) {
        for (int32_t reported : {0, 17, 255, -5}) {
            SCOPED_TRACE(std::string(method.library) + " " + std::to_string(reported));
            FakeJvm jvm;
            auto behave = [reported](char*, int32_t* status) {
                EXPECT_EQ(*status, 0);
                *status = reported;
            };
            jvm.library.sessCheck = behave;
            jvm.library.sessLogout = behave;
            EXPECT_EQ(method.entry(jvm.env(), jvm.receiver(), jvm.string("token", "tok-123")), reported);
            EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetStringUTFChars token", "allocate token 8",
                                                std::string(method.library) + " tok-123", "free token",
                                                "ReleaseStringUTFChars token"));
            EXPECT_THAT(jvm.violations, IsEmpty());
        }
        FakeJvm jvm;
        EXPECT_EQ(method.entry(jvm.env(), jvm.receiver(), jvm.string("token", "")), 255);
        EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetStringUTFChars token", "ReleaseStringUTFChars token"));
    }
}
