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
