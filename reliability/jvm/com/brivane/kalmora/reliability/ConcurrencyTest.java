package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Test;

/**
 * Many threads in the bridge at once, each with its own strings: the stand-ins echo every call's own
 * arguments, so a delivery that crossed threads, or a copy that another call overwrote, shows as a wrong text.
 */
class ConcurrencyTest {
    static final int THREADS = 64;
    static final long SECONDS = Long.getLong("reliability.concurrencySeconds", 3);
    // Recording keeps a log entry per library call; the cap bounds its memory.
    static final int MAX_ROUNDS = Integer.getInteger("reliability.concurrencyRounds", 400);

    /** Keeps every delivery, so a thread can tell that it got exactly its own texts and nothing else. */
    static final class RecordingAuth extends PelnarZorvaAuth {
        final List<String> delivered = new ArrayList<>();

        @Override
        protected void setVersion(int version) {
            delivered.add("version " + version);
        }

        @Override
        protected void setZorvaToken(String token) {
            delivered.add(token);
        }

        @Override
        protected void setResource(String resource) {
            delivered.add(resource);
        }

        @Override
        protected void setPermission(String permission) {
            delivered.add(permission);
        }
    }

    @Test
    void threadsMixingAllMethodsGetOnlyTheirOwnResults() throws InterruptedException {
        StandInLibraries.reset();
        StandInLibraries.setEcho(true);
        Queue<String> wrong = new ConcurrentLinkedQueue<>();
        AtomicLong calls = new AtomicLong();
        CountDownLatch start = new CountDownLatch(1);
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < THREADS; t++) {
            final int thread = t;
            threads.add(new Thread(() -> {
                try {
                    start.await();
                    calls.addAndGet(mixAllMethods(thread, wrong));
                } catch (Throwable failure) {
                    wrong.add("thread " + thread + ": " + failure);
                }
            }));
        }
        threads.forEach(Thread::start);
        start.countDown();
        for (Thread thread : threads) {
            thread.join();
        }

        System.out.printf("concurrency: %d threads, %d calls%n", THREADS, calls.get());
        assertEquals(List.of(), List.copyOf(wrong));
        assertEquals(0, StandInLibraries.outstandingTokens());
        assertEquals(0, StandInLibraries.outstandingLists());
        assertEquals(0, StandInLibraries.foreignReleases());
        StandInLibraries.reset();
    }

    /** Calls all seven methods in rounds until the time is up; returns the number of calls made. */
    private static long mixAllMethods(int thread, Queue<String> wrong) {
        RecordingAuth auth = new RecordingAuth();
        List<String> expected = new ArrayList<>();
        long deadline = System.nanoTime() + SECONDS * 1_000_000_000L;
        int round = 0;
        for (; round < MAX_ROUNDS && System.nanoTime() < deadline; round++) {
            String own = "t" + thread + "r" + round + "\u00e9";
            expectStatus(wrong, own, "JNIZorvaInit", auth.JNIZorvaInit("init-" + own));
            expectStatus(wrong, own, "JNIGetVersion", auth.JNIGetVersion());
            expected.add("version 900");
            expectStatus(wrong, own, "JNIAuthenticate", auth.JNIAuthenticate("user-" + own, "secret-" + own));
            expected.add("token-for-user-" + own);
            expectStatus(wrong, own, "JNIChkToken", auth.JNIChkToken("token-for-user-" + own));
            expectStatus(wrong, own, "JNILogout", auth.JNILogout("token-for-user-" + own));
            expectStatus(wrong, own, "JNIGetAclList", auth.JNIGetAclList("name-" + own));
            expected.add("list-for-name-" + own);
            expectStatus(wrong, own, "JNIGetPermissionList", auth.JNIGetPermissionList("a-" + own, "b-" + own, "c"));
            expected.add("a-" + own + "/b-" + own + "/c");
        }
        if (!auth.delivered.equals(expected)) {
            wrong.add("thread " + thread + " got deliveries that were not its own");
        }
        return 7L * round;
    }

    private static void expectStatus(Queue<String> wrong, String own, String method, int status) {
        if (status != 0) {
            wrong.add(method + " for " + own + " returned " + status);
        }
    }
}
