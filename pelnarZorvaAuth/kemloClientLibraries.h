// The ten functions of the authentication product's client libraries that
// the bridge calls: six of the session library kemloSess90x64 and four of
// the ACL library kemloAcl90x64. C linkage, undecorated names.
//
// Statuses are 32-bit, 0 for success; a status-out argument is the address
// of the caller's status variable, which the caller sets to 0 first. Strings
// passed in are the caller's writable NUL-terminated copies. Results the
// caller never looks at are declared void.
#ifndef PELNARZORVAAUTH_KEMLO_CLIENT_LIBRARIES_H
#define PELNARZORVAAUTH_KEMLO_CLIENT_LIBRARIES_H

#include <stdint.h>

#if defined(_WIN32) && defined(KEMLO_BUILDING_LIBRARY)
#define KEMLO_API __declspec(dllexport)
#elif defined(_WIN32)
#define KEMLO_API __declspec(dllimport)
#elif defined(KEMLO_BUILDING_LIBRARY)
#define KEMLO_API __attribute__((visibility("default")))
#else
#define KEMLO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Session library kemloSess90x64.
KEMLO_API void kemloSessInit(char* initParam, int32_t* status);
KEMLO_API int32_t kemloSessGetSrvVersion(int32_t* status);
// With status 0 the token is the library's until kemloSessFreeToken.
KEMLO_API char* kemloSessLogin(char* user, char* password, int32_t* status);
KEMLO_API void kemloSessFreeToken(char* token, int32_t* status);
KEMLO_API void kemloSessCheck(char* token, int32_t* status);
KEMLO_API void kemloSessLogout(char* token, int32_t* status);

// ACL library kemloAcl90x64.
KEMLO_API int32_t kemloAclInit(char* initParam);
// With status 0 *list is the library's text until kemloAclFree.
KEMLO_API int32_t kemloAclGetAclList(char* name, char** list);
KEMLO_API void kemloAclFree(char* list);
// Writes a NUL-terminated text of at most capacity bytes into buffer.
KEMLO_API int32_t kemloAclGetAcl(char* first, char* second, char* third,
                                 char* buffer, int32_t capacity);

#ifdef __cplusplus
}
#endif

#endif
