// The native methods of com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth.
// Each is the straight sequence of its steps: enter, convert the String
// arguments in parameter order, call the client libraries, deliver, return.
// The StringArg holders give every argument back, last first, on each path.
#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"

#include <cstdint>

#include "callFrame.h"
#include "kemloClientLibraries.h"

using pelnarZorvaAuth::BRIDGE_FAILURE;
using pelnarZorvaAuth::callStringSetter;
using pelnarZorvaAuth::enterCall;
using pelnarZorvaAuth::enterDeliveringCall;
using pelnarZorvaAuth::StringArg;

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
    // Status 0 with no token: nothing to deliver and nothing to hand back;
    // the library's status is returned as it stands.
    if (status == 0 && token != nullptr) {
        callStringSetter(env, self, selfClass, "setZorvaToken", token);
        kemloSessFreeToken(token, &releaseStatus);
    }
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
