// A fake JNIEnv whose function table records every call, for tests that
// must see the order in which the bridge talks to the JVM, the heap and the
// client libraries. One FakeJvm is current at a time; the fake heap and the
// fake client libraries write into its event log too.
//
//     FakeJvm jvm;
//     Java_..._JNIChkToken(jvm.env(), jvm.receiver(), jvm.string("token", "abc"));
//     EXPECT_THAT(jvm.events, ElementsAre("ExceptionClear", "GetStringUTFChars token", ...));
#ifndef NATIVE_TESTS_FAKE_JVM_H
#define NATIVE_TESTS_FAKE_JVM_H

#include <jni.h>

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

// Behaviour of the client libraries; an empty slot reports status 0 and
// hands out nothing. The calls are logged before the slot runs.
struct ClientLibraries {
    std::function<void(char*, int32_t*)> sessInit;
    std::function<int32_t(int32_t*)> sessGetSrvVersion;
    std::function<char*(char*, char*, int32_t*)> sessLogin;
    std::function<void(char*, int32_t*)> sessFreeToken;
    std::function<void(char*, int32_t*)> sessCheck;
    std::function<void(char*, int32_t*)> sessLogout;
    std::function<int32_t(char*)> aclInit;
    std::function<int32_t(char*, char**)> aclGetAclList;
    std::function<void(char*)> aclFree;
    std::function<int32_t(char*, char*, char*, char*, int32_t)> aclGetAcl;
};

struct FakeString {
    std::string label;
    std::string bytes;  // modified UTF-8, as GetStringUTFChars gives it
    const char* chars = nullptr;  // or these, handed out as they are
};

class FakeJvm {
public:
    FakeJvm();
    ~FakeJvm();
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;

    static FakeJvm& current();

    JNIEnv* env() { return &env_; }
    jobject receiver() { return reinterpret_cast<jobject>(&receiver_); }
    // A Java string argument, named by label in the events.
    jstring string(const std::string& label, const std::string& bytes);
    // One whose GetStringUTFChars hands out `chars` itself, neither copied
    // nor freed: for texts too long to copy (see longText.h).
    jstring stringOver(const std::string& label, const char* chars);
    void record(const std::string& event) {
        if (beforeEvent) beforeEvent(event);
        events.push_back(event);
    }
    // Called with each event before it is logged: lets a test interleave
    // what it sees elsewhere (a real client library's log) with the events.
    std::function<void(const std::string&)> beforeEvent;

    // Everything the bridge did, in order.
    std::vector<std::string> events;
    // Misuse seen: a JNI call that is not allowed with an exception pending,
    // a release of characters not handed out, a null text, a copy freed
    // without being wiped.
    std::vector<std::string> violations;
    // The exception the JVM would throw in the caller on return, or "".
    std::string pendingException;

    // Failures to stage.
    std::set<std::string> charsUnavailable;  // labels whose GetStringUTFChars fails
    std::set<std::string> allocationFails;   // labels whose copy cannot be allocated
    bool newStringFails = false;
    std::set<std::string> missingMethods;    // setter names GetMethodID does not find
    std::set<std::string> throwingMethods;   // setters that throw
    ClientLibraries library;

    // Characters handed out and not released, by label.
    int charsOutstanding() const { return static_cast<int>(charsOut_.size()); }
    // Copies allocated and not freed.
    int copiesOutstanding() const { return static_cast<int>(copies.size()); }

    // Label of the string whose characters were fetched last: the fake heap
    // names the copy after it.
    std::string lastCharsLabel;
    struct Copy {
        std::string label;
        std::size_t size;
    };
    std::map<char*, Copy> copies;  // kept by the fake heap

    // Used by the table's functions.
    void requireNoPendingException(const char* function);
    const char* getStringUTFChars(jstring string);
    void releaseStringUTFChars(jstring string, const char* chars);
    jstring newStringUTF(const char* text);
    jmethodID getMethodID(const char* name, const char* signature);
    void callVoidMethod(jmethodID method, va_list args);

private:
    struct Method {
        std::string name;
        std::string signature;
    };

    JNINativeInterface_ table_{};
    JNIEnv env_{};
    int receiver_ = 0;
    int receiverClass_ = 0;
    std::deque<FakeString> strings_;
    std::deque<Method> methods_;
    std::map<const char*, std::string> charsOut_;
    bool handedOutAsGiven(const char* chars) const;

public:
    jclass receiverClass() { return reinterpret_cast<jclass>(&receiverClass_); }
};

// The ways a delivery to a String setter fails, for tables of cases: no
// Java string, no such setter, a setter that throws; each leaves the JVM's
// exception pending.
struct DeliveryFailure {
    const char* name;
    void (*stage)(FakeJvm& jvm, const std::string& setter);
    const char* exception;
};
extern const DeliveryFailure deliveryFailures[3];

// The ways a library hands back nothing to deliver, for tables of cases: a
// refusal with a null pointer or with a stray one left behind (the table's
// user supplies it), and status 0 with a null pointer.
struct NothingToDeliver {
    const char* name;
    int32_t status;
    bool strayPointer;
};
extern const NothingToDeliver nothingToDeliver[4];

}  // namespace fake

#endif
