package com.brivane.kalmora.benchmark;

/** Native methods that mark what a call costs at the least, and a view of the C heap. */
final class FloorCalls {
    static {
        System.loadLibrary("pelnarZorvaAuthBenchmarkFloor");
    }

    /** Does nothing: the cost of any JNI instance method. */
    native int empty();

    /**
     * The least work the bridge's design asks of one check, in one native function: characters, zero-filled
     * copy, kemloSessCheck, wipe, free, release.
     */
    native int checkFloor(String token);

    /** Calls kemloSessCheck {@code calls} times on one copy of the token: what the library itself costs. */
    static native int checkLibraryOnly(String token, int calls);

    /** Bytes of the C heap in use (mallinfo2, all arenas). */
    static native long nativeHeapInUse();
}
