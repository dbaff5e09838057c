// pelnarZorvaAuth.dll itself, loaded by name as a JVM loads it, its
// load-time imports resolved to the stand-in DLLs beside it, and driven
// through the fake JNIEnv. The trace interleaves the JNI calls the bridge
// makes with the client-library calls the stand-ins log, in the order they
// happened. Every block the DLL frees with GlobalFree is checked to be all
// zero bytes: argument copies are wiped before they go back to the heap.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"
#include "fakeJvm.h"
#include "freedBlockWatch.h"
#include "standInScript.h"

using fake::FakeJvm;
using freedBlockWatch::FreedBlock;
using standIn::Function;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

#define ENTRY_POINT(method) Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_##method

namespace {

// The seven exports, looked up by their JNI names, typed as javac declares
// them.
struct Bridge {
    decltype(&ENTRY_POINT(JNIZorvaInit)) zorvaInit;
    decltype(&ENTRY_POINT(JNIGetVersion)) getVersion;
    decltype(&ENTRY_POINT(JNIAuthenticate)) authenticate;
    decltype(&ENTRY_POINT(JNIChkToken)) chkToken;
    decltype(&ENTRY_POINT(JNILogout)) logout;
    decltype(&ENTRY_POINT(JNIGetAclList)) getAclList;
    decltype(&ENTRY_POINT(JNIGetPermissionList)) getPermissionList;
};

// Looks an entry point up by its JNI name, as the JVM binds a native method.
template <typename EntryPoint>
void lookUp(HMODULE dll, const char* method, EntryPoint& entry) {
    const std::string name = std::string("Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_") + method;
    entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(dll, name.c_str())));
    if (entry != nullptr) return;
    std::fprintf(stderr, "no export %s\n", name.c_str());
    std::abort();
}

// The DLL under test: by name from beside the test program, as a JVM
// finds it on java.library.path, unless PELNAR_BRIDGE_DLL names another
// build of it.
const char* bridgeDll() {
    const char* path = std::getenv("PELNAR_BRIDGE_DLL");
    return path != nullptr ? path : "pelnarZorvaAuth.dll";
}

// With PELNAR_PRODUCT_DIR, the product's DLLs from that folder first, by
// their full paths, as the Java side loads them when pinned.
void loadPinnedProduct() {
    const char* folder = std::getenv("PELNAR_PRODUCT_DIR");
    if (folder == nullptr) return;
    for (const char* name : {"kemloSess90x64.dll", "kemloAcl90x64.dll"}) {
        const std::string path = std::string(folder) + "\\" + name;
        if (LoadLibraryA(path.c_str()) != nullptr) continue;
        std::fprintf(stderr, "%s not loaded: error %lu\n", path.c_str(), GetLastError());
        std::abort();
    }
}

const Bridge& bridge() {
    static const Bridge loaded = [] {
        loadPinnedProduct();
        HMODULE dll = LoadLibraryA(bridgeDll());
        if (dll == nullptr) {
            std::fprintf(stderr, "%s not loaded: error %lu\n", bridgeDll(), GetLastError());
            std::abort();
        }
        if (!freedBlockWatch::watch(dll)) {
            std::fprintf(stderr, "%s: its import of GlobalFree cannot be watched\n", bridgeDll());
            std::abort();
        }
        Bridge b{};
        lookUp(dll, "JNIZorvaInit", b.zorvaInit);
        lookUp(dll, "JNIGetVersion", b.getVersion);
        lookUp(dll, "JNIAuthenticate", b.authenticate);
        lookUp(dll, "JNIChkToken", b.chkToken);
        lookUp(dll, "JNILogout", b.logout);
        lookUp(dll, "JNIGetAclList", b.getAclList);
        lookUp(dll, "JNIGetPermissionList", b.getPermissionList);
        return b;
    }();
    return loaded;
}

std::string describe(const standIn::Call& call) {
    std::string text = standIn::functionName(call.function);
    for (const std::string& bytes : call.strings) text += " " + bytes;
    return text;
}

// One call into the DLL: a fresh fake JVM and stand-in script, and the
// trace of both.
struct BridgeCall {
    BridgeCall() {
        standIn::reset();
        freedBlockWatch::takeFreed();
        jvm.beforeEvent = [this](const std::string& event) {
            takeLibraryCalls();
            merged.push_back(event);
        };
    }

    std::vector<std::string> trace() {
        takeLibraryCalls();
        return merged;
    }

    // Nothing outlives the call: no characters held, no token or list kept
    // from the libraries, nothing handed back that they did not hand out.
    void expectEverythingGivenBack() {
        EXPECT_EQ(jvm.charsOutstanding(), 0);
        EXPECT_EQ(standIn::outstandingTokens(), 0);
        EXPECT_EQ(standIn::outstandingLists(), 0);
        EXPECT_EQ(standIn::foreignReleases(), 0);
        EXPECT_THAT(jvm.violations, IsEmpty());
        for (const FreedBlock& block : freed()) {
            if (!block.wiped) ADD_FAILURE() << freedBlockWatch::describeUnwiped(block);
        }
    }

    // The blocks the DLL has freed since the call began.
    const std::vector<FreedBlock>& freed() {
        for (const FreedBlock& block : freedBlockWatch::takeFreed()) freedSoFar.push_back(block);
        return freedSoFar;
    }

    void takeLibraryCalls() {
        const std::vector<standIn::Call> log = standIn::calls();
        for (; seen < log.size(); ++seen) merged.push_back(describe(log[seen]));
    }

    const Bridge& dll = bridge();
    FakeJvm jvm;
    std::vector<std::string> merged;
    std::size_t seen = 0;
    std::vector<FreedBlock> freedSoFar;
};

// The stand-ins' log entry at index; throws (failing the test) if absent.
standIn::Call loggedCall(std::size_t index) { return standIn::calls().at(index); }

}  // namespace

TEST(JNIZorvaInit, InitialisesTheAclLibraryOnlyAfterTheSessionLibraryReportedZero) {
    struct Case {
        std::int32_t sessStatus;
        std::int32_t aclStatus;
        jint result;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {0, 0, 0, {"ExceptionClear", "GetStringUTFChars init", "kemloSessInit cfg=1", "kemloAclInit cfg=1",
                   "ReleaseStringUTFChars init"}},
        {7, 0, 7, {"ExceptionClear", "GetStringUTFChars init", "kemloSessInit cfg=1", "ReleaseStringUTFChars init"}},
        {0, 3, 3, {"ExceptionClear", "GetStringUTFChars init", "kemloSessInit cfg=1", "kemloAclInit cfg=1",
                   "ReleaseStringUTFChars init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.sessStatus) + ", ACL " + std::to_string(c.aclStatus));
        BridgeCall call;
        standIn::setStatus(Function::SessInit, c.sessStatus);
        standIn::setStatus(Function::AclInit, c.aclStatus);
        EXPECT_EQ(call.dll.zorvaInit(call.jvm.env(), call.jvm.receiver(), call.jvm.string("init", "cfg=1")), c.result);
        EXPECT_THAT(call.trace(), ElementsAreArray(c.trace));
        if (c.sessStatus == 0) {
            EXPECT_EQ(loggedCall(0).pointers.at(0), loggedCall(1).pointers.at(0)) << "one copy for both libraries";
        }
        call.expectEverythingGivenBack();
    }
}

TEST(JNIGetVersion, DeliversTheVersionOnlyWithStatusZero) {
    {
        BridgeCall call;
        standIn::setVersion(900);
        EXPECT_EQ(call.dll.getVersion(call.jvm.env(), call.jvm.receiver()), 0);
        EXPECT_THAT(call.trace(), ElementsAre("ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion",
                                              "GetMethodID setVersion (I)V", "CallVoidMethod setVersion 900"));
        call.expectEverythingGivenBack();
    }
    {
        BridgeCall call;
        standIn::setStatus(Function::SessGetSrvVersion, 4);
        EXPECT_EQ(call.dll.getVersion(call.jvm.env(), call.jvm.receiver()), 4);
        EXPECT_THAT(call.trace(), ElementsAre("ExceptionClear", "GetObjectClass", "kemloSessGetSrvVersion"));
        call.expectEverythingGivenBack();
    }
}

TEST(JNIAuthenticate, DeliversTheTokenThenHandsTheSamePointerBack) {
    BridgeCall call;
    standIn::setStatus(Function::SessFreeToken, 12);  // a failing release must not matter
    EXPECT_EQ(call.dll.authenticate(call.jvm.env(), call.jvm.receiver(), call.jvm.string("user", "alice"),
                                    call.jvm.string("password", "secret")),
              0);
    EXPECT_THAT(call.trace(),
                ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars user", "GetStringUTFChars password",
                            "kemloSessLogin alice secret", "NewStringUTF stand-in-token",
                            "GetMethodID setZorvaToken (Ljava/lang/String;)V",
                            "CallVoidMethod setZorvaToken stand-in-token", "kemloSessFreeToken",
                            "ReleaseStringUTFChars password", "ReleaseStringUTFChars user"));
    EXPECT_EQ(loggedCall(1).pointers.at(0), loggedCall(0).pointers.at(2)) << "the token the login returned";
    call.expectEverythingGivenBack();
}

TEST(JNIAuthenticate, FailedDeliveryStillHandsTheTokenBack) {
    for (const fake::DeliveryFailure& c : fake::deliveryFailures) {
        SCOPED_TRACE(c.name);
        BridgeCall call;
        c.stage(call.jvm, "setZorvaToken");
        EXPECT_EQ(call.dll.authenticate(call.jvm.env(), call.jvm.receiver(), call.jvm.string("user", "alice"),
                                        call.jvm.string("password", "secret")),
                  0);
        const std::vector<std::string> trace = call.trace();
        EXPECT_THAT(std::vector<std::string>(trace.end() - 3, trace.end()),
                    ElementsAre("kemloSessFreeToken", "ReleaseStringUTFChars password", "ReleaseStringUTFChars user"));
        EXPECT_EQ(call.jvm.pendingException, c.exception);
        call.expectEverythingGivenBack();
    }
}

TEST(JNIAuthenticate, RefusedLoginDeliversAndHandsBackNothing) {
    BridgeCall call;
    standIn::setStatus(Function::SessLogin, 9);
    EXPECT_EQ(call.dll.authenticate(call.jvm.env(), call.jvm.receiver(), call.jvm.string("user", "alice"),
                                    call.jvm.string("password", "wrong")),
              9);
    EXPECT_THAT(call.trace(), ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars user",
                                          "GetStringUTFChars password", "kemloSessLogin alice wrong",
                                          "ReleaseStringUTFChars password", "ReleaseStringUTFChars user"));
    call.expectEverythingGivenBack();
}

TEST(JNIAuthenticate, UnconvertibleArgumentCallsNoLibraryAndGivesBackTheEarlierOne) {
    struct Case {
        const char* name;
        bool nullUser;
        const char* password;  // null: a null reference
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"empty password", false, "",
         {"ExceptionClear", "GetObjectClass", "GetStringUTFChars user", "GetStringUTFChars password",
          "ReleaseStringUTFChars password", "ReleaseStringUTFChars user"}},
        {"null password", false, nullptr,
         {"ExceptionClear", "GetObjectClass", "GetStringUTFChars user", "ReleaseStringUTFChars user"}},
        {"null user", true, "secret", {"ExceptionClear", "GetObjectClass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeCall call;
        jstring user = c.nullUser ? nullptr : call.jvm.string("user", "alice");
        jstring password = c.password == nullptr ? nullptr : call.jvm.string("password", c.password);
        EXPECT_EQ(call.dll.authenticate(call.jvm.env(), call.jvm.receiver(), user, password), 255);
        EXPECT_THAT(call.trace(), ElementsAreArray(c.trace));
        call.expectEverythingGivenBack();
    }
}

TEST(ArgumentCopies, AreGlobalBlocksOfTheLengthPlusOneHeldAcrossTheDelivery) {
    BridgeCall call;
    SIZE_T userBlock = 0;
    SIZE_T passwordBlock = 0;
    call.jvm.beforeEvent = [&](const std::string& event) {
        if (event.rfind("NewStringUTF", 0) != 0) return;
        const standIn::Call& login = loggedCall(0);
        userBlock = GlobalSize(reinterpret_cast<HGLOBAL>(login.pointers.at(0)));
        passwordBlock = GlobalSize(reinterpret_cast<HGLOBAL>(login.pointers.at(1)));
    };
    EXPECT_EQ(call.dll.authenticate(call.jvm.env(), call.jvm.receiver(), call.jvm.string("user", "alice"),
                                    call.jvm.string("password", "correct horse")),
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
        jint (*invoke)(BridgeCall&);
        std::vector<std::size_t> freedSizes;
    };
    const Case cases[] = {
        {"JNIZorvaInit",
         [](BridgeCall& c) { return c.dll.zorvaInit(c.jvm.env(), c.jvm.receiver(), c.jvm.string("init", "cfg=1")); },
         {6}},
        {"JNIAuthenticate",
         [](BridgeCall& c) {
             return c.dll.authenticate(c.jvm.env(), c.jvm.receiver(), c.jvm.string("user", "alice"),
                                       c.jvm.string("password", "correct horse"));
         },
         {14, 6}},
        {"JNIAuthenticate, refused",
         [](BridgeCall& c) {
             standIn::setStatus(Function::SessLogin, 9);
             return c.dll.authenticate(c.jvm.env(), c.jvm.receiver(), c.jvm.string("user", "alice"),
                                       c.jvm.string("password", "wrong"));
         },
         {6, 6}},
        {"JNIAuthenticate, empty password",
         [](BridgeCall& c) {
             return c.dll.authenticate(c.jvm.env(), c.jvm.receiver(), c.jvm.string("user", "alice"),
                                       c.jvm.string("password", ""));
         },
         {6}},
        {"JNIChkToken",
         [](BridgeCall& c) { return c.dll.chkToken(c.jvm.env(), c.jvm.receiver(), c.jvm.string("token", "tok-1")); },
         {6}},
        {"JNILogout",
         [](BridgeCall& c) { return c.dll.logout(c.jvm.env(), c.jvm.receiver(), c.jvm.string("token", "tok-12")); },
         {7}},
        {"JNIGetAclList",
         [](BridgeCall& c) { return c.dll.getAclList(c.jvm.env(), c.jvm.receiver(), c.jvm.string("name", "staff")); },
         {6}},
        {"JNIGetPermissionList",
         [](BridgeCall& c) {
             return c.dll.getPermissionList(c.jvm.env(), c.jvm.receiver(), c.jvm.string("first", "a"),
                                            c.jvm.string("second", "bb"), c.jvm.string("third", "ccc"));
         },
         {4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeCall call;
        c.invoke(call);
        std::vector<std::size_t> sizes;
        for (const FreedBlock& block : call.freed()) sizes.push_back(block.size);
        EXPECT_THAT(sizes, ElementsAreArray(c.freedSizes));
        call.expectEverythingGivenBack();
    }
}

TEST(TokenMethods, CheckAndLogoutPassTheLibraryStatusThrough) {
    struct Method {
        const char* library;
        Function function;
        decltype(&ENTRY_POINT(JNIChkToken)) Bridge::*entry;
    };
    const Method methods[] = {
        {"kemloSessCheck", Function::SessCheck, &Bridge::chkToken},
        {"kemloSessLogout", Function::SessLogout, &Bridge::logout},
    };
    for (const Method& method : methods) {
        for (std::int32_t reported : {0, 17, 255, -5}) {
            SCOPED_TRACE(std::string(method.library) + " " + std::to_string(reported));
            BridgeCall call;
            standIn::setStatus(method.function, reported);
            EXPECT_EQ((call.dll.*method.entry)(call.jvm.env(), call.jvm.receiver(), call.jvm.string("token", "tok-1")),
                      reported);
            EXPECT_THAT(call.trace(),
                        ElementsAre("ExceptionClear", "GetStringUTFChars token", std::string(method.library) + " tok-1",
                                    "ReleaseStringUTFChars token"));
            call.expectEverythingGivenBack();
        }
        BridgeCall empty;
        EXPECT_EQ((empty.dll.*method.entry)(empty.jvm.env(), empty.jvm.receiver(), empty.jvm.string("token", "")), 255);
        EXPECT_THAT(empty.trace(),
                    ElementsAre("ExceptionClear", "GetStringUTFChars token", "ReleaseStringUTFChars token"));
        empty.expectEverythingGivenBack();
    }
}

TEST(TokenMethods, ModifiedUtf8ReachesTheLibraryByteForByte) {
    const std::string bytes = "e\xC3\xA9-\xC0\x80-z";  // U+00E9 and U+0000 as the JVM encodes them
    BridgeCall call;
    EXPECT_EQ(call.dll.chkToken(call.jvm.env(), call.jvm.receiver(), call.jvm.string("token", bytes)), 0);
    EXPECT_THAT(loggedCall(0).strings, ElementsAre(bytes));
    call.expectEverythingGivenBack();
}

TEST(JNIGetAclList, DeliversTheListThenFreesTheSamePointer) {
    BridgeCall call;
    standIn::setAclList(true, "res-a,res-b");
    EXPECT_EQ(call.dll.getAclList(call.jvm.env(), call.jvm.receiver(), call.jvm.string("name", "staff")), 0);
    EXPECT_THAT(call.trace(),
                ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars name", "kemloAclGetAclList staff",
                            "NewStringUTF res-a,res-b", "GetMethodID setResource (Ljava/lang/String;)V",
                            "CallVoidMethod setResource res-a,res-b", "kemloAclFree", "ReleaseStringUTFChars name"));
    EXPECT_EQ(loggedCall(1).pointers.at(0), loggedCall(0).pointers.at(1)) << "the list the library handed out";
    call.expectEverythingGivenBack();
}

TEST(JNIGetAclList, NoListWithoutStatusZeroAndAList) {
    struct Case {
        const char* name;
        std::int32_t status;
        bool hasList;
    };
    for (const Case& c : {Case{"refused", 6, true}, Case{"status 0 without a list", 0, false}}) {
        SCOPED_TRACE(c.name);
        BridgeCall call;
        standIn::setStatus(Function::AclGetAclList, c.status);
        standIn::setAclList(c.hasList, "res-a");
        EXPECT_EQ(call.dll.getAclList(call.jvm.env(), call.jvm.receiver(), call.jvm.string("name", "staff")), c.status);
        EXPECT_THAT(call.trace(), ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars name",
                                              "kemloAclGetAclList staff", "ReleaseStringUTFChars name"));
        call.expectEverythingGivenBack();
    }
}

TEST(JNIGetPermissionList, DeliversUpToFortyNineBytesFromAFiftyByteBuffer) {
    const std::string longest(49, 'p');
    BridgeCall call;
    standIn::setPermission(longest);
    EXPECT_EQ(call.dll.getPermissionList(call.jvm.env(), call.jvm.receiver(), call.jvm.string("first", "a"),
                                         call.jvm.string("second", "b"), call.jvm.string("third", "c")),
              0);
    EXPECT_THAT(call.trace(),
                ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars first", "GetStringUTFChars second",
                            "GetStringUTFChars third", "kemloAclGetAcl a b c", "NewStringUTF " + longest,
                            "GetMethodID setPermission (Ljava/lang/String;)V",
                            "CallVoidMethod setPermission " + longest,
                            "ReleaseStringUTFChars third", "ReleaseStringUTFChars second",
                            "ReleaseStringUTFChars first"));
    EXPECT_EQ(loggedCall(0).capacity, 50);
    call.expectEverythingGivenBack();
}

TEST(JNIGetPermissionList, NothingDeliveredWithoutANulInTheBufferOrWithAFailure) {
    struct Case {
        const char* name;
        std::int32_t status;
        std::string permission;
    };
    for (const Case& c : {Case{"50 bytes, no NUL", 0, std::string(50, 'p')}, Case{"refused", 8, "perm"}}) {
        SCOPED_TRACE(c.name);
        BridgeCall call;
        standIn::setStatus(Function::AclGetAcl, c.status);
        standIn::setPermission(c.permission);
        EXPECT_EQ(call.dll.getPermissionList(call.jvm.env(), call.jvm.receiver(), call.jvm.string("first", "a"),
                                             call.jvm.string("second", "b"), call.jvm.string("third", "c")),
                  c.status);
        const std::vector<std::string> trace = call.trace();
        EXPECT_THAT(std::vector<std::string>(trace.begin() + 5, trace.end()),
                    ElementsAre("kemloAclGetAcl a b c", "ReleaseStringUTFChars third", "ReleaseStringUTFChars second",
                                "ReleaseStringUTFChars first"));
        call.expectEverythingGivenBack();
    }
}

TEST(JNIGetPermissionList, EmptyThirdArgumentGivesBackTheEarlierOnesLastFirst) {
    BridgeCall call;
    EXPECT_EQ(call.dll.getPermissionList(call.jvm.env(), call.jvm.receiver(), call.jvm.string("first", "a"),
                                         call.jvm.string("second", "b"), call.jvm.string("third", "")),
              255);
    EXPECT_THAT(call.trace(),
                ElementsAre("ExceptionClear", "GetObjectClass", "GetStringUTFChars first", "GetStringUTFChars second",
                            "GetStringUTFChars third", "ReleaseStringUTFChars third", "ReleaseStringUTFChars second",
                            "ReleaseStringUTFChars first"));
    call.expectEverythingGivenBack();
}

// Anything but a regular file as the product file is refused (11), a device
// or a folder as on Linux.
TEST(DemoProductOnWindows, OnlyARegularFileIsRead) {
    for (const char* path : {"NUL", "C:\\windows"}) {
        BridgeCall call;
        FakeJvm& jvm = call.jvm;
        EXPECT_EQ(call.dll.zorvaInit(jvm.env(), jvm.receiver(), jvm.string("init", std::string("product=") + path)), 11)
            << path;
        call.expectEverythingGivenBack();
    }
}

// The stand-in DLLs run the demo product on Windows too: password hashes
// through CNG's PBKDF2, tokens from its system RNG.
TEST(DemoProductOnWindows, WholeSessionThroughTheDll) {
    BridgeCall call;  // one for the whole session: a new one resets the stand-ins
    FakeJvm& jvm = call.jvm;
    const std::string init = std::string("product=") + DEMO_PRODUCT_FILE;
    ASSERT_EQ(call.dll.zorvaInit(jvm.env(), jvm.receiver(), jvm.string("init", init)), 0);

    EXPECT_EQ(call.dll.authenticate(jvm.env(), jvm.receiver(), jvm.string("user", "demo"),
                                    jvm.string("password", "demo-password")),
              0);
    std::string token;
    const std::string delivered = "CallVoidMethod setZorvaToken ";
    for (const std::string& event : jvm.events) {
        if (event.rfind(delivered, 0) == 0) token = event.substr(delivered.size());
    }
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(call.dll.authenticate(jvm.env(), jvm.receiver(), jvm.string("user", "demo"),
                                    jvm.string("password", "wrong")),
              21);

    EXPECT_EQ(call.dll.chkToken(jvm.env(), jvm.receiver(), jvm.string("token", token)), 0);
    EXPECT_EQ(call.dll.logout(jvm.env(), jvm.receiver(), jvm.string("token", token)), 0);
    EXPECT_EQ(call.dll.chkToken(jvm.env(), jvm.receiver(), jvm.string("token", token)), 22);
    EXPECT_EQ(call.dll.getAclList(jvm.env(), jvm.receiver(), jvm.string("name", "demo")), 0);
    EXPECT_THAT(jvm.events, testing::Contains("CallVoidMethod setResource reports,wiki"));
    call.expectEverythingGivenBack();
}
