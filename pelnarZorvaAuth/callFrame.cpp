#include "callFrame.h"

#include <cstring>

#include "argumentHeap.h"
#include "secureWipe.h"

namespace pelnarZorvaAuth {
namespace {

// JDK 17 cuts a string whose modified UTF-8 form is longer than 2^31 - 1
// bytes to 2^31 - 2 bytes and says nothing: characters this long may be
// cut, so they are refused on every JDK rather than passed on as whole.
constexpr std::size_t LONGEST_ARGUMENT = (std::size_t{1} << 31) - 3;

// What a converted String argument holds for the rest of the call: the
// JVM's modified UTF-8 characters and a heap copy of exactly size bytes
// (the characters up to their first NUL, then a NUL).
struct StringArgCopy {
    const char* chars = nullptr;
    char* copy = nullptr;
    std::size_t size = 0;
};

// Converts one String argument. On success `held` has the characters and
// the copy; on failure nothing is held.
bool copyStringArg(JNIEnv* env, jstring javaString, StringArgCopy& held) noexcept {
    if (javaString == nullptr) return false;

    const char* chars = env->GetStringUTFChars(javaString, nullptr);
    if (chars == nullptr) return false;

    const std::size_t length = std::strlen(chars);
    if (length == 0 || length > LONGEST_ARGUMENT) {
        env->ReleaseStringUTFChars(javaString, chars);
        return false;
    }

    char* copy = allocateArgumentCopy(length + 1);
    if (copy == nullptr) {
        env->ReleaseStringUTFChars(javaString, chars);
        return false;
    }

    std::memset(copy, 0, length + 1);
    std::memcpy(copy, chars, length);
    held.chars = chars;
    held.copy = copy;
    held.size = length + 1;
    return true;
}

// Wipes and frees the copy, then releases the characters.
void releaseStringArg(JNIEnv* env, jstring javaString, StringArgCopy& held) noexcept {
    // The copy may be a password or a token: clear it before the heap
    // gets it back.
    secureWipe(held.copy, held.size);
    freeArgumentCopy(held.copy);
    env->ReleaseStringUTFChars(javaString, held.chars);
    held = StringArgCopy{};
}

}  // namespace

StringArg::StringArg(JNIEnv* env, jstring javaString) noexcept : env_(env), javaString_(javaString) {
    StringArgCopy held;
    if (!copyStringArg(env, javaString, held)) return;
    chars_ = held.chars;
    copy_ = held.copy;
    size_ = held.size;
}

StringArg::~StringArg() {
    if (chars_ == nullptr) return;
    StringArgCopy held{chars_, copy_, size_};
    releaseStringArg(env_, javaString_, held);
}

void callStringSetter(JNIEnv* env, jobject receiver, jclass receiverClass,
                      const char* setterName, const char* text) noexcept {
    jstring javaText = env->NewStringUTF(text);
    if (javaText == nullptr) return;

    jmethodID setter = env->GetMethodID(receiverClass, setterName, "(Ljava/lang/String;)V");
    if (setter == nullptr) return;

    env->CallVoidMethod(receiver, setter, javaText);
}

}  // namespace pelnarZorvaAuth
