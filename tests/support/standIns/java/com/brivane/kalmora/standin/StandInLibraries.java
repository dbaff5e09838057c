package com.brivane.kalmora.standin;

import java.util.ArrayList;
import java.util.List;

/**
 * Control over the stand-in client libraries that take the product's place
 * in tests: what each function reports, and the log of the calls it got.
 * The stand-ins share one state across both libraries and all threads.
 */
public final class StandInLibraries {
    static {
        System.loadLibrary("kemloStandInScript");
    }

    private StandInLibraries() {}

    /** One logged library call. */
    public record Call(String function, List<byte[]> strings, long[] pointers, int capacity) {
        /** A string argument's bytes, as the bridge passed them. */
        public byte[] string(int index) {
            return strings.get(index);
        }

        public long pointer(int index) {
            return pointers[index];
        }
    }

    /**
     * Forgets the script, the log and the counts: every status 0, default texts, recording on; and leaves the demo
     * product for the scripted mode. Only this call allows the scripted mode: until it runs, an init string other
     * than {@code product=<path>} is refused.
     */
    public static native void reset();

    /** Off: no log, no counts, no lock, for measurements. Set while no calls run. */
    public static native void setRecording(boolean recording);

    /** The status that a function (by its C name) reports from now on. */
    public static void setStatus(String function, int status) {
        if (!setStatusNative(function, status)) {
            throw new IllegalArgumentException("no such library function: " + function);
        }
    }

    public static native void setVersion(int version);

    /** The token kemloSessLogin hands out on status 0; null hands out none. */
    public static native void setToken(byte[] token);

    /** The list kemloAclGetAclList hands out on status 0; null hands out none. */
    public static native void setAclList(byte[] list);

    /** Bytes written to the permission buffer, cut at its capacity, NUL-terminated if room is left. */
    public static native void setPermission(byte[] bytes);

    /**
     * On: answers are made from each call's own arguments, so concurrent callers can tell theirs apart:
     * token "token-for-&lt;user&gt;", list "list-for-&lt;name&gt;", permission "&lt;first&gt;/&lt;second&gt;/&lt;third&gt;"
     * cut to 49 bytes.
     */
    public static native void setEcho(boolean echo);

    /**
     * On: a refused kemloSessLogin or kemloAclGetAclList still hands back a pointer, to a text of the stand-in's own
     * ("stray-token", "stray-list") that it never hands out; a release of it counts as foreign and leaves it alone.
     */
    public static native void setStrayOnRefusal(boolean stray);

    public static List<Call> calls() {
        int count = callCount();
        List<Call> calls = new ArrayList<>(count);
        for (int i = 0; i < count; i++) {
            int strings = callStringCount(i);
            List<byte[]> bytes = new ArrayList<>(strings);
            for (int k = 0; k < strings; k++) {
                bytes.add(callString(i, k));
            }
            calls.add(new Call(callFunction(i), bytes, callPointers(i), callCapacity(i)));
        }
        return calls;
    }

    /** The names of the logged calls, in order. */
    public static List<String> functionsCalled() {
        List<String> names = new ArrayList<>();
        for (Call call : calls()) {
            names.add(call.function());
        }
        return names;
    }

    public static native int outstandingTokens();

    public static native int outstandingLists();

    /** Texts given back that were never handed out, or given back twice. */
    public static native int foreignReleases();

    private static native boolean setStatusNative(String function, int status);

    private static native int callCount();

    private static native String callFunction(int call);

    private static native int callStringCount(int call);

    private static native byte[] callString(int call, int index);

    private static native long[] callPointers(int call);

    private static native int callCapacity(int call);
}
