package com.brivane.kalmora.reliability;

/** Test-only natives: the native heap in use, and planted faults for negative controls. */
public final class NativeProbe {
    static {
        System.loadLibrary("reliabilityProbe");
    }

    private NativeProbe() {}

    /** Bytes of the native heap (malloc, all arenas) in use now. */
    public static native long heapInUse();

    /** Allocates a block of this size and forgets it. */
    public static native void leakBytes(int bytes);

    /** Reads the byte just past a heap block of this size. */
    public static native int readPastHeapBlock(int bytes);
}
