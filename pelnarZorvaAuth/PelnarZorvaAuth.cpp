// The native methods of com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth.
// Each is the straight sequence of its steps: enter, convert the String
// arguments in parameter order, call the client libraries, deliver, return.
// The StringArg holders give every argument back, last first, on each path.
#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"

#include <cstdint>
#include <cstring>

#include "callFrame.h"
#include "kemloClientLibraries.h"

using pelnarZorvaAuth::BRIDGE_FAILURE;
using pelnarZorvaAuth::callStringSetter;
using pelnarZorvaAuth::enterCall;
using pelnarZorvaAuth::enterDeliveringCall;
using pelnarZorvaAuth::StringArg;

namespace {

// Size of the buffer the ACL library writes a permission text into.
constexpr std::int32_t PERMISSION_CAPACITY = 50;

}  // namespace

// public native int JNIZorvaInit(String initParam)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIZorvaInit(
    JNIEnv* env, jobject, jstring initParam) {
    std::int32_t status = 0;
    enterCall(env);
    StringArg init(env, initParam);
    if (!init.held()) return BRIDGE_FAILURE;

    kemloSessInit(init.copy(), &status);
    if (status == 0) status = kemloAclInit(init.copy());
    return status;
}

// public native int JNIGetVersion()
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetVersion(
    JNIEnv* env, jobject self) {
    std::int32_t status = 0;
    jclass selfClass = enterDeliveringCall(env, self);

    const std::int32_t version = kemloSessGetSrvVersion(&status);
    if (status != 0) return status;

    jmethodID setVersion = env->GetMethodID(selfClass, "setVersion", "(I)V");
    if (setVersion != nullptr) env->CallVoidMethod(self, setVersion, static_cast<jint>(version));
    return status;
}

// public native int JNIAuthenticate(String user, String password)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIAuthenticate(
    JNIEnv* env, jobject self, jstring user, jstring password) {
    std::int32_t status = 0;
    std::int32_t releaseStatus = 0;
    jclass selfClass = enterDeliveringCall(env, self);
    StringArg userArg(env, user);
    if (!userArg.held()) return BRIDGE_FAILURE;
    StringArg passwordArg(env, password);
    if (!passwordArg.held()) return BRIDGE_FAILURE;

    char* token = kemloSessLogin(userArg.copy(), passwordArg.copy(), &status);
    if (status != 0) return status;
    // Success without a token delivered nothing: reporting 0 would leave
    // the previous login's token in the receiver as if it were this one's.
    if (token == nullptr) return BRIDGE_FAILURE;

    callStringSetter(env, self, selfClass, "setZorvaToken", token);
    kemloSessFreeToken(token, &releaseStatus);
    return status;
}

// public native int JNIChkToken(String token)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIChkToken(
    JNIEnv* env, jobject, jstring token) {
    std::int32_t status = 0;
    enterCall(env);
    StringArg tokenArg(env, token);
    if (!tokenArg.held()) return BRIDGE_FAILURE;

    kemloSessCheck(tokenArg.copy(), &status);
    return status;
}

// public native int JNILogout(String token)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNILogout(
    JNIEnv* env, jobject, jstring token) {
    std::int32_t status = 0;
    enterCall(env);
    StringArg tokenArg(env, token);
    if (!tokenArg.held()) return BRIDGE_FAILURE;

    kemloSessLogout(tokenArg.copy(), &status);
    return status;
}

// public native int JNIGetAclList(String name)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetAclList(
    JNIEnv* env, jobject self, jstring name) {
    char* list = nullptr;
    jclass selfClass = enterDeliveringCall(env, self);
    StringArg nameArg(env, name);
    if (!nameArg.held()) return BRIDGE_FAILURE;

    const std::int32_t status = kemloAclGetAclList(nameArg.copy(), &list);
    if (status != 0) return status;
    // Success without a list delivered nothing: not a success to report.
    if (list == nullptr) return BRIDGE_FAILURE;

    callStringSetter(env, self, selfClass, "setResource", list);
    kemloAclFree(list);
    return status;
}

// public native int JNIGetPermissionList(String first, String second, String third)
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIGetPermissionList(
    JNIEnv* env, jobject self, jstring first, jstring second, jstring third) {
    char permission[PERMISSION_CAPACITY] = {};
    jclass selfClass = enterDeliveringCall(env, self);
    StringArg firstArg(env, first);
    if (!firstArg.held()) return BRIDGE_FAILURE;
    StringArg secondArg(env, second);
    if (!secondArg.held()) return BRIDGE_FAILURE;
    StringArg thirdArg(env, third);
    if (!thirdArg.held()) return BRIDGE_FAILURE;

    const std::int32_t status =
        kemloAclGetAcl(firstArg.copy(), secondArg.copy(), thirdArg.copy(), permission, PERMISSION_CAPACITY);
    if (status != 0) return status;
    // A text with no NUL inside the buffer is not delivered (reading on
    // would leave the buffer, and cutting it could split a character), and
    // a success that delivered nothing is not reported as one.
    if (std::memchr(permission, '\0', sizeof permission) == nullptr) return BRIDGE_FAILURE;

    callStringSetter(env, self, selfClass, "setPermission", permission);
    return status;
}
