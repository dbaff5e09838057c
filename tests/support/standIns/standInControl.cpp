// JNI natives of com.brivane.kalmora.standin.StandInLibraries: the Java
// tests' view of the stand-in script.
#include <jni.h>

#include <string>
#include <vector>

#include "standInScript.h"

namespace {

// Bytes of a Java byte[]; hasBytes is false for null.
std::string bytesOf(JNIEnv* env, jbyteArray array, bool& hasBytes) {
    hasBytes = array != nullptr;
    if (!hasBytes) return {};
    const jsize length = env->GetArrayLength(array);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(&bytes[0]));
    return bytes;
}

// The logged call at index, or null (with an exception pending) if out of range.
bool callAt(JNIEnv* env, jint index, standIn::Call& call) {
    std::vector<standIn::Call> log = standIn::calls();
    if (index < 0 || static_cast<std::size_t>(index) >= log.size()) {
        env->ThrowNew(env->FindClass("java/lang/IndexOutOfBoundsException"), "no such call");
        return false;
    }
    call = log[static_cast<std::size_t>(index)];
    return true;
}

}  // namespace

#define CONTROL(name) Java_com_brivane_kalmora_standin_StandInLibraries_##name

extern "C" {

STAND_IN_API void JNICALL CONTROL(reset)(JNIEnv*, jclass) { standIn::reset(); }

STAND_IN_API void JNICALL CONTROL(setRecording)(JNIEnv*, jclass, jboolean recording) {
    standIn::setRecording(recording == JNI_TRUE);
}

STAND_IN_API jboolean JNICALL CONTROL(setStatusNative)(JNIEnv* env, jclass, jstring name, jint status) {
    const char* chars = env->GetStringUTFChars(name, nullptr);
    if (chars == nullptr) return JNI_FALSE;
    standIn::Function function;
    const bool known = standIn::functionByName(chars, function);
    env->ReleaseStringUTFChars(name, chars);
    if (known) standIn::setStatus(function, status);
    return known ? JNI_TRUE : JNI_FALSE;
}

STAND_IN_API void JNICALL CONTROL(setVersion)(JNIEnv*, jclass, jint version) { standIn::setVersion(version); }

STAND_IN_API void JNICALL CONTROL(setToken)(JNIEnv* env, jclass, jbyteArray token) {
    bool hasToken;
    std::string bytes = bytesOf(env, token, hasToken);
    standIn::setToken(hasToken, bytes);
}

STAND_IN_API void JNICALL CONTROL(setAclList)(JNIEnv* env, jclass, jbyteArray list) {
    bool hasList;
    std::string bytes = bytesOf(env, list, hasList);
    standIn::setAclList(hasList, bytes);
}

STAND_IN_API void JNICALL CONTROL(setPermission)(JNIEnv* env, jclass, jbyteArray permission) {
    bool hasBytes;
    std::string bytes = bytesOf(env, permission, hasBytes);
    standIn::setPermission(bytes);
}

STAND_IN_API void JNICALL CONTROL(setEcho)(JNIEnv*, jclass, jboolean echo) { standIn::setEcho(echo == JNI_TRUE); }

STAND_IN_API void JNICALL CONTROL(setStrayOnRefusal)(JNIEnv*, jclass, jboolean stray) {
    standIn::setStrayOnRefusal(stray == JNI_TRUE);
}

STAND_IN_API jint JNICALL CONTROL(callCount)(JNIEnv*, jclass) {
    return static_cast<jint>(standIn::calls().size());
}

STAND_IN_API jstring JNICALL CONTROL(callFunction)(JNIEnv* env, jclass, jint index) {
    standIn::Call call;
    if (!callAt(env, index, call)) return nullptr;
    return env->NewStringUTF(standIn::functionName(call.function));
}

STAND_IN_API jint JNICALL CONTROL(callStringCount)(JNIEnv* env, jclass, jint index) {
    standIn::Call call;
    if (!callAt(env, index, call)) return 0;
    return static_cast<jint>(call.strings.size());
}

STAND_IN_API jbyteArray JNICALL CONTROL(callString)(JNIEnv* env, jclass, jint index, jint k) {
    standIn::Call call;
    if (!callAt(env, index, call)) return nullptr;
    if (k < 0 || static_cast<std::size_t>(k) >= call.strings.size()) {
        env->ThrowNew(env->FindClass("java/lang/IndexOutOfBoundsException"), "no such string argument");
        return nullptr;
    }
    const std::string& bytes = call.strings[static_cast<std::size_t>(k)];
    jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    if (array == nullptr) return nullptr;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

STAND_IN_API jlongArray JNICALL CONTROL(callPointers)(JNIEnv* env, jclass, jint index) {
    standIn::Call call;
    if (!callAt(env, index, call)) return nullptr;
    std::vector<jlong> pointers(call.pointers.begin(), call.pointers.end());
    jlongArray array = env->NewLongArray(static_cast<jsize>(pointers.size()));
    if (array == nullptr) return nullptr;
    env->SetLongArrayRegion(array, 0, static_cast<jsize>(pointers.size()), pointers.data());
    return array;
}

STAND_IN_API jint JNICALL CONTROL(callCapacity)(JNIEnv* env, jclass, jint index) {
    standIn::Call call;
    if (!callAt(env, index, call)) return 0;
    return call.capacity;
}

STAND_IN_API jint JNICALL CONTROL(outstandingTokens)(JNIEnv*, jclass) { return standIn::outstandingTokens(); }

STAND_IN_API jint JNICALL CONTROL(outstandingLists)(JNIEnv*, jclass) { return standIn::outstandingLists(); }

STAND_IN_API jint JNICALL CONTROL(foreignReleases)(JNIEnv*, jclass) { return standIn::foreignReleases(); }

}  // extern "C"
