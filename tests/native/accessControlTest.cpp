// What only the fake client libraries can script; the rest of the access
// control methods is in the shared tables (support/scenarios/).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entryPoints.h"
#include "fakeJvm.h"

using fake::FakeJvm;
using testing::IsEmpty;

// A library that writes nothing into the buffer (the stand-ins always end
// what they write with a NUL): the bridge cleared it, so an empty text is
// delivered.
TEST(JNIGetPermissionList, NothingWrittenDeliversTheEmptyTextOfTheClearedBuffer) {
    FakeJvm jvm;
    jvm.library.aclGetAcl = [](char*, char*, char*, char* buffer, int32_t capacity) {
        for (int32_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << "buffer not cleared at " << i;
        return 0;
    };
    EXPECT_EQ(bridge::linked().getPermissionList(jvm.env(), jvm.receiver(), jvm.string("first", "alice"),
                                                 jvm.string("second", "orders"), jvm.string("third", "write")),
              0);
    const std::vector<std::string> afterCall(jvm.events.begin() + 9, jvm.events.end());
    EXPECT_EQ(afterCall, (std::vector<std::string>{"NewStringUTF ", "GetMethodID setPermission (Ljava/lang/String;)V",
                                                   "CallVoidMethod setPermission ", "free third",
                                                   "ReleaseStringUTFChars third", "free second",
                                                   "ReleaseStringUTFChars second", "free first",
                                                   "ReleaseStringUTFChars first"}));
    EXPECT_THAT(jvm.violations, IsEmpty());
}
