// The shared frame, seen from the JNI table: how a String argument becomes
// a copy and is given back, and how a text reaches a setter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callFrame.h"
#include "fakeJvm.h"
#include "longText.h"

using fake::FakeJvm;
using pelnarZorvaAuth::callStringSetter;
using pelnarZorvaAuth::StringArg;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(StringArg, CopiesExactlyTheBytesAndGivesBackCopyBeforeCharacters) {
    FakeJvm jvm;
    {
        StringArg arg(jvm.env(), jvm.string("arg", "alice"));
        ASSERT_TRUE(arg.held());
        EXPECT_STREQ(arg.copy(), "alice");
        EXPECT_EQ(jvm.copies.at(arg.copy()).size, 6u);
    }
    EXPECT_THAT(jvm.events, ElementsAre("GetStringUTFChars arg", "allocate arg 6", "free arg",
                                        "ReleaseStringUTFChars arg"));
    EXPECT_THAT(jvm.violations, IsEmpty());
    EXPECT_EQ(jvm.charsOutstanding(), 0);
    EXPECT_EQ(jvm.copiesOutstanding(), 0);
}

// The copy is the characters up to their first NUL, whatever bytes they
// are: the JVM's modified UTF-8 (U+0000 as C0 80, a supplementary character
// as two three-byte surrogates) passes unchanged.
TEST(StringArg, CopiesTheCharactersUpToTheirFirstNul) {
    struct Case {
        const char* name;
        std::string chars;
        std::string copied;
    };
    const Case cases[] = {
        {"two-byte character", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"U+0000 as the JVM encodes it", "a\xc0\x80" "b", "a\xc0\x80" "b"},
        {"surrogate pair", "\xed\xa0\xbd\xed\xb8\x80", "\xed\xa0\xbd\xed\xb8\x80"},
        // Never from the JVM, whose characters hold no NUL but their end:
        // guards the measure of the copy, so that a library never gets
        // bytes that a NUL-terminated reading of the characters would not.
        {"a NUL inside", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        StringArg arg(jvm.env(), jvm.string("arg", c.chars));
        ASSERT_TRUE(arg.held());
        ASSERT_EQ(jvm.copies.at(arg.copy()).size, c.copied.size() + 1);
        EXPECT_EQ(std::string(arg.copy(), c.copied.size() + 1), c.copied + '\0');
    }
}

// JDK 17 cuts characters longer than 2^31 - 1 bytes to 2^31 - 2 without a
// word, so from that length on an argument is refused as unconvertible; a
// shorter one has its copy asked for (the fake heap refuses a block this
// large).
TEST(StringArg, CharactersOf2To31Minus2BytesOrMoreAreReleasedAndNotCopied) {
    struct Case {
        const char* name;
        std::size_t length;
        bool copyAskedFor;
    };
    const Case cases[] = {
        {"2^31 - 3 bytes, the longest passed on", (std::size_t{1} << 31) - 3, true},
        {"2^31 - 2 bytes, where JDK 17 cuts", (std::size_t{1} << 31) - 2, false},
        {"2^31 - 1 bytes", (std::size_t{1} << 31) - 1, false},
        {"2^32 + 1 bytes, 1 if cut to 32 bits", (std::size_t{1} << 32) + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fake::LongText text(c.length);
        FakeJvm jvm;
        {
            StringArg arg(jvm.env(), jvm.stringOver("arg", text.chars()));
            EXPECT_FALSE(arg.held());
        }
        std::vector<std::string> expected = {"GetStringUTFChars arg"};
        if (c.copyAskedFor) expected.push_back("allocate arg " + std::to_string(c.length + 1));
        expected.push_back("ReleaseStringUTFChars arg");
        EXPECT_EQ(jvm.events, expected);
        EXPECT_EQ(jvm.charsOutstanding(), 0);
        EXPECT_THAT(jvm.violations, IsEmpty());
    }
}

TEST(StringArg, NullReferenceFailsBeforeAskingForCharacters) {
    FakeJvm jvm;
    {
        StringArg arg(jvm.env(), nullptr);
        EXPECT_FALSE(arg.held());
    }
    EXPECT_THAT(jvm.events, IsEmpty());
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(StringArg, EmptyStringReleasesItsCharactersAndHoldsNothing) {
    FakeJvm jvm;
    {
        StringArg arg(jvm.env(), jvm.string("arg", ""));
        EXPECT_FALSE(arg.held());
    }
    EXPECT_THAT(jvm.events, ElementsAre("GetStringUTFChars arg", "ReleaseStringUTFChars arg"));
    EXPECT_EQ(jvm.charsOutstanding(), 0);
}

TEST(StringArg, UnavailableCharactersHoldNothingAndLeaveTheJvmExceptionPending) {
    FakeJvm jvm;
    jvm.charsUnavailable = {"arg"};
    {
        StringArg arg(jvm.env(), jvm.string("arg", "alice"));
        EXPECT_FALSE(arg.held());
    }
    EXPECT_THAT(jvm.events, ElementsAre("GetStringUTFChars arg"));
    EXPECT_EQ(jvm.pendingException, "OutOfMemoryError");
}

TEST(StringArg, FailedAllocationReleasesTheCharacters) {
    FakeJvm jvm;
    jvm.allocationFails = {"arg"};
    {
        StringArg arg(jvm.env(), jvm.string("arg", "alice"));
        EXPECT_FALSE(arg.held());
    }
    EXPECT_THAT(jvm.events, ElementsAre("GetStringUTFChars arg", "allocate arg 6", "ReleaseStringUTFChars arg"));
    EXPECT_EQ(jvm.charsOutstanding(), 0);
}

TEST(StringArg, HoldersGiveBackInReverseOrder) {
    FakeJvm jvm;
    {
        StringArg first(jvm.env(), jvm.string("first", "a"));
        StringArg second(jvm.env(), jvm.string("second", "b"));
    }
    EXPECT_THAT(jvm.events,
                ElementsAre("GetStringUTFChars first", "allocate first 2", "GetStringUTFChars second",
                            "allocate second 2", "free second", "ReleaseStringUTFChars second", "free first",
                            "ReleaseStringUTFChars first"));
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(CallStringSetter, CreatesTheStringBeforeLookingUpTheSetter) {
    FakeJvm jvm;
    callStringSetter(jvm.env(), jvm.receiver(), jvm.receiverClass(), "setResource", "a,b");
    EXPECT_THAT(jvm.events, ElementsAre("NewStringUTF a,b", "GetMethodID setResource (Ljava/lang/String;)V",
                                        "CallVoidMethod setResource a,b"));
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(CallStringSetter, FailedStringCreationStopsTheDelivery) {
    FakeJvm jvm;
    jvm.newStringFails = true;
    callStringSetter(jvm.env(), jvm.receiver(), jvm.receiverClass(), "setResource", "a,b");
    EXPECT_THAT(jvm.events, ElementsAre("NewStringUTF a,b"));
    EXPECT_EQ(jvm.pendingException, "OutOfMemoryError");
    EXPECT_THAT(jvm.violations, IsEmpty());
}

TEST(CallStringSetter, MissingSetterStopsTheDeliveryWithNoSuchMethodErrorPending) {
    FakeJvm jvm;
    jvm.missingMethods = {"setResource"};
    callStringSetter(jvm.env(), jvm.receiver(), jvm.receiverClass(), "setResource", "a,b");
    EXPECT_THAT(jvm.events, ElementsAre("NewStringUTF a,b", "GetMethodID setResource (Ljava/lang/String;)V"));
    EXPECT_EQ(jvm.pendingException, "NoSuchMethodError");
    EXPECT_THAT(jvm.violations, IsEmpty());
}
