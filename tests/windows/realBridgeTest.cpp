// What only the DLL under wine shows, beside the shared scenario tables
// that windowsHarness.cpp runs: argument copies as blocks of the
// global-memory heap, each wiped before GlobalFree, and the demo product
// through the stand-in DLLs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windowsHarness.h"

using freedBlockWatch::FreedBlock;
using standIn::Function;
using testing::ElementsAreArray;

TEST(ArgumentCopies, AreGlobalBlocksOfTheLengthPlusOneHeldAcrossTheDelivery) {
    WindowsHarness call;
    fake::FakeJvm& jvm = call.jvm();
    SIZE_T userBlock = 0;
    SIZE_T passwordBlock = 0;
    const auto traced = jvm.beforeEvent;
    jvm.beforeEvent = [&](const std::string& event) {
        traced(event);
        if (event.rfind("NewStringUTF", 0) != 0) return;
        const standIn::Call& login = loggedCall(0);
        userBlock = GlobalSize(reinterpret_cast<HGLOBAL>(login.pointers.at(0)));
        passwordBlock = GlobalSize(reinterpret_cast<HGLOBAL>(login.pointers.at(1)));
    };
    EXPECT_EQ(call.entryPoints().authenticate(jvm.env(), jvm.receiver(), jvm.string("user", "alice"),
                                              jvm.string("password", "correct horse")),
              0);
    EXPECT_EQ(userBlock, 6u);
    EXPECT_EQ(passwordBlock, 14u);
    call.expectEverythingGivenBack();
}

// Each entry point, on a path that delivers and on one that fails, gives
// back every copy it made, last argument first, wiped to zero bytes.
TEST(ArgumentCopies, EveryCopyIsWipedBeforeItIsFreed) {
    struct Case {
        const char* name;
        jint (*invoke)(WindowsHarness&);
        std::vector<std::size_t> freedSizes;
    };
    const Case cases[] = {
        {"JNIZorvaInit",
         [](WindowsHarness& h) {
             return h.entryPoints().zorvaInit(h.jvm().env(), h.jvm().receiver(), h.jvm().string("init", "cfg=1"));
         },
         {6}},
        {"JNIAuthenticate",
         [](WindowsHarness& h) {
             return h.entryPoints().authenticate(h.jvm().env(), h.jvm().receiver(), h.jvm().string("user", "alice"),
                                                 h.jvm().string("password", "correct horse"));
         },
         {14, 6}},
        {"JNIAuthenticate, refused",
         [](WindowsHarness& h) {
             standIn::setStatus(Function::SessLogin, 9);
             return h.entryPoints().authenticate(h.jvm().env(), h.jvm().receiver(), h.jvm().string("user", "alice"),
                                                 h.jvm().string("password", "wrong"));
         },
         {6, 6}},
        {"JNIAuthenticate, empty password",
         [](WindowsHarness& h) {
             return h.entryPoints().authenticate(h.jvm().env(), h.jvm().receiver(), h.jvm().string("user", "alice"),
                                                 h.jvm().string("password", ""));
         },
         {6}},
        {"JNIChkToken",
         [](WindowsHarness& h) {
             return h.entryPoints().chkToken(h.jvm().env(), h.jvm().receiver(), h.jvm().string("token", "tok-1"));
         },
         {6}},
        {"JNILogout",
         [](WindowsHarness& h) {
             return h.entryPoints().logout(h.jvm().env(), h.jvm().receiver(), h.jvm().string("token", "tok-12"));
         },
         {7}},
        {"JNIGetAclList",
         [](WindowsHarness& h) {
             return h.entryPoints().getAclList(h.jvm().env(), h.jvm().receiver(), h.jvm().string("name", "staff"));
         },
         {6}},
        {"JNIGetPermissionList",
         [](WindowsHarness& h) {
             return h.entryPoints().getPermissionList(h.jvm().env(), h.jvm().receiver(), h.jvm().string("first", "a"),
                                                      h.jvm().string("second", "bb"), h.jvm().string("third", "ccc"));
         },
         {4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowsHarness call;
        c.invoke(call);
        std::vector<std::size_t> sizes;
        for (const FreedBlock& block : call.freed()) sizes.push_back(block.size);
        EXPECT_THAT(sizes, ElementsAreArray(c.freedSizes));
        call.expectEverythingGivenBack();
    }
}

// Anything but a regular file as the product file is refused (11), a device
// or a folder as on Linux.
TEST(DemoProductOnWindows, OnlyARegularFileIsRead) {
    for (const char* path : {"NUL", "C:\\windows"}) {
        WindowsHarness call;
        fake::FakeJvm& jvm = call.jvm();
        EXPECT_EQ(call.entryPoints().zorvaInit(jvm.env(), jvm.receiver(),
                                               jvm.string("init", std::string("product=") + path)),
                  11)
            << path;
        call.expectEverythingGivenBack();
    }
}

// The stand-in DLLs run the demo product on Windows too: password hashes
// through CNG's PBKDF2, tokens from its system RNG.
TEST(DemoProductOnWindows, WholeSessionThroughTheDll) {
    WindowsHarness call;  // one for the whole session: a new one resets the stand-ins
    fake::FakeJvm& jvm = call.jvm();
    const bridge::EntryPoints& dll = call.entryPoints();
    const std::string init = std::string("product=") + DEMO_PRODUCT_FILE;
    ASSERT_EQ(dll.zorvaInit(jvm.env(), jvm.receiver(), jvm.string("init", init)), 0);

    EXPECT_EQ(dll.authenticate(jvm.env(), jvm.receiver(), jvm.string("user", "demo"),
                               jvm.string("password", "demo-password")),
              0);
    std::string token;
    const std::string delivered = "CallVoidMethod setZorvaToken ";
    for (const std::string& event : jvm.events) {
        if (event.rfind(delivered, 0) == 0) token = event.substr(delivered.size());
    }
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(dll.authenticate(jvm.env(), jvm.receiver(), jvm.string("user", "demo"), jvm.string("password", "wrong")),
              21);

    EXPECT_EQ(dll.chkToken(jvm.env(), jvm.receiver(), jvm.string("token", token)), 0);
    EXPECT_EQ(dll.logout(jvm.env(), jvm.receiver(), jvm.string("token", token)), 0);
    EXPECT_EQ(dll.chkToken(jvm.env(), jvm.receiver(), jvm.string("token", token)), 22);
    EXPECT_EQ(dll.getAclList(jvm.env(), jvm.receiver(), jvm.string("name", "demo")), 0);
    EXPECT_THAT(jvm.events, testing::Contains("CallVoidMethod setResource reports,wiki"));
    call.expectEverythingGivenBack();
}
