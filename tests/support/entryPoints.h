// The seven entry points as one table, for tests that drive each of them the
// same way through the fake JNIEnv (fakeJvm.h): their JNI names, typed as
// javac declares them, found either by linking with the bridge's objects
// (linked()) or by name in a loaded DLL (resolved()), as the JVM binds them.
#ifndef TEST_SUPPORT_ENTRY_POINTS_H
#define TEST_SUPPORT_ENTRY_POINTS_H

#include <jni.h>

#include "com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth.h"

#define PELNAR_JNI_NAME(method) Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_##method

namespace bridge {

struct EntryPoints {
    decltype(&PELNAR_JNI_NAME(JNIZorvaInit)) zorvaInit;
    decltype(&PELNAR_JNI_NAME(JNIGetVersion)) getVersion;
    decltype(&PELNAR_JNI_NAME(JNIAuthenticate)) authenticate;
    decltype(&PELNAR_JNI_NAME(JNIChkToken)) chkToken;
    decltype(&PELNAR_JNI_NAME(JNILogout)) logout;
    decltype(&PELNAR_JNI_NAME(JNIGetAclList)) getAclList;
    decltype(&PELNAR_JNI_NAME(JNIGetPermissionList)) getPermissionList;
};

// The bridge's objects linked into the test program. Inline: a program
// that never calls it (one that loads the DLL) needs no such symbols.
inline const EntryPoints& linked() {
    static const EntryPoints entryPoints{
        &PELNAR_JNI_NAME(JNIZorvaInit),    &PELNAR_JNI_NAME(JNIGetVersion), &PELNAR_JNI_NAME(JNIAuthenticate),
        &PELNAR_JNI_NAME(JNIChkToken),     &PELNAR_JNI_NAME(JNILogout),     &PELNAR_JNI_NAME(JNIGetAclList),
        &PELNAR_JNI_NAME(JNIGetPermissionList)};
    return entryPoints;
}

// Each entry point looked up by its exported name: find(name) gives its
// address, or null, which leaves the pointer null.
template <typename Find>
EntryPoints resolved(Find find) {
    EntryPoints e{};
#define PELNAR_RESOLVE(member, method) \
    e.member = reinterpret_cast<decltype(e.member)>(find("Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_" #method));
    PELNAR_RESOLVE(zorvaInit, JNIZorvaInit)
    PELNAR_RESOLVE(getVersion, JNIGetVersion)
    PELNAR_RESOLVE(authenticate, JNIAuthenticate)
    PELNAR_RESOLVE(chkToken, JNIChkToken)
    PELNAR_RESOLVE(logout, JNILogout)
    PELNAR_RESOLVE(getAclList, JNIGetAclList)
    PELNAR_RESOLVE(getPermissionList, JNIGetPermissionList)
#undef PELNAR_RESOLVE
    return e;
}

}  // namespace bridge

namespace reliability {

// What each entry point takes and gives, and one way to call any of them:
// its String arguments as an array.
struct EntryPoint {
    const char* name;
    int stringCount;          // String parameters, 0 to 3
    const char* setter;       // the setter it delivers to, or nullptr
    bool handsTextBack;       // a token or list to give back to the library
    jint (*call)(const bridge::EntryPoints& bridge, JNIEnv* env, jobject receiver, jstring const* strings);
};

inline const EntryPoint entryPoints[] = {
    {"JNIZorvaInit", 1, nullptr, false,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) { return b.zorvaInit(e, r, s[0]); }},
    {"JNIGetVersion", 0, "setVersion", false,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const*) { return b.getVersion(e, r); }},
    {"JNIAuthenticate", 2, "setZorvaToken", true,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) {
         return b.authenticate(e, r, s[0], s[1]);
     }},
    {"JNIChkToken", 1, nullptr, false,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) { return b.chkToken(e, r, s[0]); }},
    {"JNILogout", 1, nullptr, false,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) { return b.logout(e, r, s[0]); }},
    {"JNIGetAclList", 1, "setResource", true,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) { return b.getAclList(e, r, s[0]); }},
    {"JNIGetPermissionList", 3, "setPermission", false,
     [](const bridge::EntryPoints& b, JNIEnv* e, jobject r, jstring const* s) {
         return b.getPermissionList(e, r, s[0], s[1], s[2]);
     }},
};

}  // namespace reliability

#undef PELNAR_JNI_NAME

#endif
