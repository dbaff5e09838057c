/* The Windows x64 part of the JNI headers, which jni.h includes as
   "jni_md.h": the three machine-dependent JNI types and the linkage macros.
   The cross build takes jni.h from the host JDK and this file in place of
   the host's own platform part. */
#ifndef PELNARZORVAAUTH_WINDOWS_JNI_MD_H
#define PELNARZORVAAUTH_WINDOWS_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
/* Ignored on x64, where there is one calling convention and names stay
   undecorated. */
#define JNICALL __stdcall

typedef int jint;          /* 32 bits */
typedef long long jlong;   /* 64 bits; long is 32 bits on Windows */
typedef signed char jbyte; /* 8 bits, signed */

#ifdef __cplusplus
static_assert(sizeof(jint) == 4 && sizeof(jlong) == 8 && sizeof(jbyte) == 1, "JNI type sizes");
#endif

#endif
