// JNIGetAclList and JNIGetPermissionList, seen from the JNI table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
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

jint getAclList(FakeJvm& jvm, jstring name) {
    return Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetAclList(jvm.env(), jvm.receiver(), name);
}

jint getPermission(FakeJvm& jvm, jstring first, jstring second, jstring third) {
    return Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetPermissionList(
        jvm.env(), jvm.receiver(), first, second, third);
}

jint getPermission(FakeJvm& jvm) {
    return getPermission(jvm, jvm.string("first", "alice"), jvm.string("second", "orders"),
                         jvm.string("third", "write"));
}

char list[] = "orders,invoices";

void listHandedOut(FakeJvm& jvm, char** freed) {
    jvm.library.aclGetAclList = [](char*, char** out) {
        EXPECT_EQ(*out, nullptr);
        *out = list;
        return 0;
    };
    jvm.library.aclFree = [freed](char* given) { *freed = given; };
}

// The library writes these bytes into the buffer, exactly, and reports status.
void permissionWritten(FakeJvm& jvm, std::string bytes, int32_t status = 0) {
    jvm.library.aclGetAcl = [bytes, status](char*, char*, char*, char* buffer, int32_t capacity) {
        for (int32_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << "buffer not cleared at " << i;
        std::memcpy(buffer, bytes.data(), bytes.size());
        return status;
    };
}

const char* const releaseAll[] = {"free third", "ReleaseStringUTFChars third", "free second",
                                  "ReleaseStringUTFChars second", "free first", "ReleaseStringUTFChars first"};

}  // namespace

TEST(JNIGetAclList, DeliversTheListThenFreesTheSamePointer) {
    FakeJvm jvm;
    char* freed = nullptr;
    listHandedOut(jvm, &freed);
    EXPECT_EQ(getAclList(jvm, jvm.string("name", "alice")), 0);
    EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars name",
                                        "allocate name 6", "kemloAclGetAclList alice", "NewStringUTF orders,invoices",
                                        "GetMethodID setResource (Ljava/lang/String;)V",
                                        "CallVoidMethod setResource orders,invoices", "kemloAclFree", "free name",
                                        "ReleaseStringUTFChars name"));
    EXPECT_EQ(freed, list);
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(JNIGetAclList, FailedDeliveryStillFreesTheList) {
    for (const fake::DeliveryFailure& c : fake::deliveryFailures) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        char* freed = nullptr;
        listHandedOut(jvm, &freed);
        c.stage(jvm, "setResource");
        EXPECT_EQ(getAclList(jvm, jvm.string("name", "alice")), 0);
        EXPECT_EQ(freed, list);
        EXPECT_THAT(tail(jvm.events, 3), ElementsAre("kemloAclFree", "free name", "ReleaseStringUTFChars name"));
        EXPECT_EQ(jvm.pendingException, c.exception);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(JNIGetAclList, RefusedOrListlessCallDeliversAndFreesNothing) {
    for (const fake::NothingToDeliver& c : fake::nothingToDeliver) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        jvm.library.aclGetAclList = [c](char*, char** out) {
            *out = c.strayPointer ? list : nullptr;
            return c.status;
        };
        EXPECT_EQ(getAclList(jvm, jvm.string("name", "alice")), c.status);
        EXPECT_THAT(tail(jvm.events, 3),
                    ElementsAre("kemloAclGetAclList alice", "free name", "ReleaseStringUTFChars name"));
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(JNIGetPermissionList, PassesTheKeysInOrderWithCapacity50AndDeliversTheText) {
    FakeJvm jvm;
    permissionWritten(jvm, std::string("rw") + '\0');
    EXPECT_EQ(getPermission(jvm), 0);
    std::vector<std::string> expected = {"ExceptionClear", "GetObjectClass", "GetStringUTFChars first",
                                         "allocate first 6", "GetStringUTFChars second", "allocate second 7",
                                         "GetStringUTFChars third", "allocate third 6",
                                         "kemloAclGetAcl alice orders write 50", "NewStringUTF rw",
                                         "GetMethodID setPermission (Ljava/lang/String;)V",
                                         "CallVoidMethod setPermission rw"};
    expected.insert(expected.end(), std::begin(releaseAll), std::end(releaseAll));
    EXPECT_EQ(jvm.events, expected);
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(JNIGetPermissionList, DeliversWhatFitsBeforeANulAndNothingWithoutOne) {
    struct Case {
        const char* name;
        std::string written;
        int32_t status;
        bool delivered;
        std::string text;
    };
    const std::string fortyNine(49, 'p');
    const Case cases[] = {
        {"49 bytes and a NUL", fortyNine + '\0', 0, true, fortyNine},
        {"empty text", std::string(1, '\0'), 0, true, ""},
        {"nothing written", "", 0, true, ""},
        {"50 bytes, no NUL", std::string(50, 'q'), 0, false, ""},
        {"refused", "rw" + std::string(1, '\0'), 8, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        permissionWritten(jvm, c.written, c.status);
        EXPECT_EQ(getPermission(jvm), c.status);
        const std::vector<std::string> deliveries = {
            "NewStringUTF " + c.text, "GetMethodID setPermission (Ljava/lang/String;)V",
            "CallVoidMethod setPermission " + c.text};
        std::vector<std::string> afterCall(jvm.events.begin() + 9, jvm.events.end());
        std::vector<std::string> expected;
        if (c.delivered) expected = deliveries;
        expected.insert(expected.end(), std::begin(releaseAll), std::end(releaseAll));
        EXPECT_EQ(afterCall, expected);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(JNIGetPermissionList, ConversionFailureGivesBackEarlierArgumentsLastFirst) {
    const char* const labels[] = {"first", "second", "third"};
    for (int failing = 0; failing < 3; ++failing) {
        for (bool asNull : {false, true}) {
            SCOPED_TRACE(std::string(labels[failing]) + (asNull ? " null" : " empty"));
            FakeJvm jvm;
            jstring args[3];
            for (int i = 0; i < 3; ++i) {
                args[i] = i == failing ? (asNull ? nullptr : jvm.string(labels[i], "")) : jvm.string(labels[i], "k");
            }
            EXPECT_EQ(getPermission(jvm, args[0], args[1], args[2]), 255);
            std::vector<std::string> expected = {"ExceptionClear", "GetObjectClass"};
            for (int i = 0; i < failing; ++i) {
                expected.push_back(std::string("GetStringUTFChars ") + labels[i]);
                expected.push_back(std::string("allocate ") + labels[i] + " 2");
            }
            if (!asNull) {
                expected.push_back(std::string("GetStringUTFChars ") + labels[failing]);
                expected.push_back(std::string("ReleaseStringUTFChars ") + labels[failing]);
            }
            for (int i = failing - 1; i >= 0; --i) {
                expected.push_back(std::string("free ") + labels[i]);
                expected.push_back(std::string("ReleaseStringUTFChars ") + labels[i]);
            }
            EXPECT_EQ(jvm.events, expected);
            EXPECT_THAT(jvm.violations, IsEmpty());
        }
    }
}
