// The seven entry points as a table, for tests that drive each of them the
// same way through the fake JNIEnv (fakeJvm.h).
#ifndef RELIABILITY_ENTRY_POINTS_H
#define RELIABILITY_ENTRY_POINTS_H

#include <jni.h>

#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"

namespace reliability {

struct EntryPoint {
    const char* name;
    int stringCount;          // String parameters, 0 to 3
    const char* setter;       // the setter it delivers to, or nullptr
    bool handsTextBack;       // a token or list to give back to the library
    jint (*call)(JNIEnv* env, jobject receiver, jstring const* strings);
};

#define RELIABILITY_JNI(name) Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_##name

inline const EntryPoint entryPoints[] = {
    {"JNIZorvaInit", 1, nullptr, false,
     [](JNIEnv* e, jobject r, jstring const* s) { return RELIABILITY_JNI(JNIZorvaInit)(e, r, s[0]); }},
    {"JNIGetVersion", 0, "setVersion", false,
     [](JNIEnv* e, jobject r, jstring const*) { return RELIABILITY_JNI(JNIGetVersion)(e, r); }},
    {"JNIAuthenticate", 2, "setZorvaToken", true,
     [](JNIEnv* e, jobject r, jstring const* s) { return RELIABILITY_JNI(JNIAuthenticate)(e, r, s[0], s[1]); }},
    {"JNIChkToken", 1, nullptr, false,
     [](JNIEnv* e, jobject r, jstring const* s) { return RELIABILITY_JNI(JNIChkToken)(e, r, s[0]); }},
    {"JNILogout", 1, nullptr, false,
     [](JNIEnv* e, jobject r, jstring const* s) { return RELIABILITY_JNI(JNILogout)(e, r, s[0]); }},
    {"JNIGetAclList", 1, "setResource", true,
     [](JNIEnv* e, jobject r, jstring const* s) { return RELIABILITY_JNI(JNIGetAclList)(e, r, s[0]); }},
    {"JNIGetPermissionList", 3, "setPermission", false,
     [](JNIEnv* e, jobject r, jstring const* s) {
         return RELIABILITY_JNI(JNIGetPermissionList)(e, r, s[0], s[1], s[2]);
     }},
};

#undef RELIABILITY_JNI

}  // namespace reliability

#endif
