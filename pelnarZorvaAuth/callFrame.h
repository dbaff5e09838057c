// What every native method of PelnarZorvaAuth shares: the status-code
// convention, the entry sequence, the conversion of String arguments into
// NUL-terminated copies and their release, and the delivery of a text to a
// String setter of the receiver.
#ifndef PELNARZORVAAUTH_CALL_FRAME_H
#define PELNARZORVAAUTH_CALL_FRAME_H

#include <jni.h>

#include <cstddef>

namespace pelnarZorvaAuth {

// Returned when the bridge fails before calling a library, and when a
// library reports success but hands back no token, no list or no NUL-ended
// permission text; every other status is the library's own, passed
// through unchanged.
constexpr jint BRIDGE_FAILURE = 255;

// Entry step for every method: an exception pending from before the call
// is discarded.
inline void enterCall(JNIEnv* env) { env->ExceptionClear(); }

// Entry steps for the methods that deliver a result: also fetches the
// receiver's run-time class, on which setters are looked up. The local
// reference lapses when the native method returns.
inline jclass enterDeliveringCall(JNIEnv* env, jobject receiver) {
    env->ExceptionClear();
    return env->GetObjectClass(receiver);
}

// Holds one converted String argument for the scope of a native method:
//
//     StringArg user(env, javaUser);
//     if (!user.held()) return BRIDGE_FAILURE;
//
// Holders declared in parameter order are released in reverse order on
// every path out of the method.
//
// Held, it has the JVM's modified UTF-8 characters and a heap copy of them
// up to their first NUL, then a NUL. Nothing is held for a null reference,
// no characters, an empty string, characters of 2^31 - 2 bytes or more, or
// no memory. The release wipes and frees the copy, then releases the
// characters.
class StringArg {
public:
    StringArg(JNIEnv* env, jstring javaString) noexcept;
    ~StringArg();
    StringArg(const StringArg&) = delete;
    StringArg& operator=(const StringArg&) = delete;

    bool held() const { return chars_ != nullptr; }
    char* copy() const { return copy_; }

private:
    JNIEnv* env_;
    jstring javaString_;
    const char* chars_ = nullptr;
    char* copy_ = nullptr;
    std::size_t size_ = 0;
};

// Hands a NUL-terminated modified UTF-8 text to the receiver's String
// setter of that name. Stops quietly where the JVM fails (no string, no
// such setter), leaving its exception pending; the caller's status never
// depends on it.
void callStringSetter(JNIEnv* env, jobject receiver, jclass receiverClass,
                      const char* setterName, const char* text) noexcept;

}  // namespace pelnarZorvaAuth

#endif
