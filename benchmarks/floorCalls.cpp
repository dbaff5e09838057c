// Native methods of com.brivane.kalmora.benchmark.FloorCalls: the floors
// that the bridge's calls are measured against, and a view of the C heap.
#include "com_brivane_kalmora_benchmark_FloorCalls.h"

#include <malloc.h>
#include <string.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kemloClientLibraries.h"

namespace {

constexpr jint BRIDGE_FAILURE = 255;

}  // namespace

// The cost of reaching native code and coming back, with no work at all.
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_benchmark_FloorCalls_empty(JNIEnv*, jobject) { return 0; }

// The least work the bridge's design asks of a check, written out in one
// function: clear a pending exception, take the characters, make the
// zero-filled copy, call the library, wipe and free the copy, release the
// characters. Same refusals as the bridge (null, empty, no memory).
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_benchmark_FloorCalls_checkFloor(JNIEnv* env, jobject,
                                                                               jstring token) {
    std::int32_t status = 0;
    env->ExceptionClear();
    if (token == nullptr) return BRIDGE_FAILURE;
    const char* chars = env->GetStringUTFChars(token, nullptr);
    if (chars == nullptr) return BRIDGE_FAILURE;
    const std::size_t length = std::strlen(chars);
    char* copy = length == 0 ? nullptr : static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) {
        env->ReleaseStringUTFChars(token, chars);
        return BRIDGE_FAILURE;
    }
    std::memset(copy, 0, length + 1);
    std::memcpy(copy, chars, length);

    kemloSessCheck(copy, &status);

    explicit_bzero(copy, length + 1);
    std::free(copy);
    env->ReleaseStringUTFChars(token, chars);
    return status;
}

// The library's own share of a check: one copy of the token, then the
// library called `calls` times in a native loop.
JNIEXPORT jint JNICALL Java_com_brivane_kalmora_benchmark_FloorCalls_checkLibraryOnly(JNIEnv* env, jclass,
                                                                                     jstring token, jint calls) {
    const char* chars = env->GetStringUTFChars(token, nullptr);
    if (chars == nullptr) return BRIDGE_FAILURE;
    char* copy = strdup(chars);
    env->ReleaseStringUTFChars(token, chars);
    if (copy == nullptr) return BRIDGE_FAILURE;

    jint statuses = 0;
    for (jint i = 0; i < calls; ++i) {
        std::int32_t status = 0;
        kemloSessCheck(copy, &status);
        statuses += status;
    }
    std::free(copy);
    return statuses;
}

// Bytes of the C heap handed out and not yet given back, over all arenas.
JNIEXPORT jlong JNICALL Java_com_brivane_kalmora_benchmark_FloorCalls_nativeHeapInUse(JNIEnv*, jclass) {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<jlong>(heap.uordblks + heap.hblkhd);
}
