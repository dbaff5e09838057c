// JNI natives of com.brivane.kalmora.reliability.NativeProbe: the native
// heap's bytes in use, for the soak measurement, and planted faults that
// the sanitizer runs and the soak must catch (their negative controls).
#include <jni.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#define PROBE(name) Java_com_brivane_kalmora_reliability_NativeProbe_##name

extern "C" {

// Bytes handed out by malloc in all arenas, small blocks and mmapped ones.
JNIEXPORT jlong JNICALL PROBE(heapInUse)(JNIEnv*, jclass) {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<jlong>(info.uordblks + info.hblkhd);
}

// A block of `bytes` that nothing will ever free.
JNIEXPORT void JNICALL PROBE(leakBytes)(JNIEnv*, jclass, jint bytes) {
    static void* volatile last;
    last = std::malloc(static_cast<std::size_t>(bytes));
    std::memset(last, 1, static_cast<std::size_t>(bytes));
    last = nullptr;
}

// Reads one byte past the end of a heap block of `bytes`.
JNIEXPORT jint JNICALL PROBE(readPastHeapBlock)(JNIEnv*, jclass, jint bytes) {
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes)));
    std::memset(block, 7, static_cast<std::size_t>(bytes));
    const volatile char* end = block + bytes;
    const jint past = *end;
    std::free(block);
    return past;
}

}  // extern "C"
