package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Millions of calls across the seven methods with the stand-ins keeping no log: the native heap in use must
 * not grow with the number of calls. After warm-up the JVM's own allocations (compiler, GC, class data) still
 * move the figure by a few KiB; the bound, 1 MiB over the whole run, leaves room for a late compilation, while a
 * leak of the smallest heap block (32 bytes) in just one of the seven methods grows it by 4.5 MiB in a million
 * calls. RSS is printed as well but not bounded: code cache and GC structures move it by hundreds of KiB.
 */
class SoakTest {
    static final long CALLS = Long.getLong("reliability.soakCalls", 1_000_000);
    static final long WARM_UP_CALLS = 200_000;
    // Growth allowed over the whole run, whatever its length, for the JVM's own churn.
    static final long NOISE_BYTES = 1 << 20;
    static final long PAGE_BYTES = 4096;

    private static final PelnarZorvaAuth auth = new PelnarZorvaAuth();

    @BeforeAll
    static void quietStandIns() {
        StandInLibraries.reset();
        StandInLibraries.setRecording(false);
    }

    @AfterAll
    static void restoreStandIns() {
        StandInLibraries.reset();
    }

    @Test
    void nativeHeapDoesNotGrowWithTheNumberOfCalls() throws IOException {
        long growth = heapGrowth("bridge", CALLS, SoakTest::callAllSeven);
        assertTrue(growth < NOISE_BYTES, "native heap grew by " + growth + " bytes");
    }

    /** Negative control: the same measurement sees a planted leak of one 32-byte block per seven calls. */
    @Test
    void theMeasurementSeesALeakOfOneSmallBlockPerRound() throws IOException {
        long growth = heapGrowth("planted leak", CALLS, () -> {
            callAllSeven();
            NativeProbe.leakBytes(24);
        });
        assertTrue(growth >= NOISE_BYTES, "a planted leak grew the native heap by only " + growth + " bytes");
    }

    /** Seven calls, one of each method, every one succeeding. */
    private static void callAllSeven() {
        int failures = auth.JNIZorvaInit("init")
                | auth.JNIGetVersion()
                | auth.JNIAuthenticate("alice", "correct horse battery staple")
                | auth.JNIChkToken("stand-in-token")
                | auth.JNILogout("stand-in-token")
                | auth.JNIGetAclList("alice")
                | auth.JNIGetPermissionList("orders", "alice", "read");
        assertEquals(0, failures);
    }

    /** Heap growth in bytes over `calls` calls after warm-up; prints it with the RSS growth per call. */
    private static long heapGrowth(String what, long calls, Runnable round) throws IOException {
        for (long done = 0; done < WARM_UP_CALLS; done += 7) {
            round.run();
        }
        System.gc();
        long heapBefore = NativeProbe.heapInUse();
        long rssBefore = residentBytes();
        for (long done = 0; done < calls; done += 7) {
            round.run();
        }
        System.gc();
        long heapGrowth = NativeProbe.heapInUse() - heapBefore;
        long rssGrowth = residentBytes() - rssBefore;
        System.out.printf("soak %s: %d calls, native heap %+d bytes (%.4f a call), RSS %+d bytes (%.4f a call)%n",
                what, calls, heapGrowth, (double) heapGrowth / calls, rssGrowth, (double) rssGrowth / calls);
        return heapGrowth;
    }

    private static long residentBytes() throws IOException {
        String[] statm = Files.readString(Path.of("/proc/self/statm")).trim().split(" ");
        return Long.parseLong(statm[1]) * PAGE_BYTES;
    }
}
