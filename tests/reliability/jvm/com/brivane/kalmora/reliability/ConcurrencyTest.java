package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.RecordingAuth;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.ToIntFunction;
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

    /** One call and what it must deliver (null: nothing), made from a thread's own text of the round. */
    record Step(String method, ToIntFunction<PelnarZorvaAuth> call, String delivery) {}

    private static List<Step> sevenSteps(String own) {
        String token = "token-for-user-" + own;
        return List.of(
                new Step("JNIZorvaInit", a -> a.JNIZorvaInit("init-" + own), null),
                new Step("JNIGetVersion", PelnarZorvaAuth::JNIGetVersion, "version 900"),
                new Step("JNIAuthenticate", a -> a.JNIAuthenticate("user-" + own, "secret-" + own), token),
                new Step("JNIChkToken", a -> a.JNIChkToken(token), null),
                new Step("JNILogout", a -> a.JNILogout(token), null),
                new Step("JNIGetAclList", a -> a.JNIGetAclList("name-" + own), "list-for-name-" + own),
                new Step("JNIGetPermissionList", a -> a.JNIGetPermissionList("a-" + own, "b-" + own, "c"),
                        "a-" + own + "/b-" + own + "/c"));
    }

    /**
     * Calls all seven methods in rounds until the time is up, each round starting at another method so that
     * the threads mix them; returns the number of calls made.
     */
    private static long mixAllMethods(int thread, Queue<String> wrong) {
        RecordingAuth auth = new RecordingAuth();
        List<String> expected = new ArrayList<>();
        long deadline = System.nanoTime() + SECONDS * 1_000_000_000L;
        int round = 0;
        for (; round < MAX_ROUNDS && System.nanoTime() < deadline; round++) {
            String own = "t" + thread + "r" + round + "\u00e9";
            List<Step> steps = sevenSteps(own);
            for (int i = 0; i < steps.size(); i++) {
                Step step = steps.get((thread + round + i) % steps.size());
                expectStatus(wrong, own, step.method(), step.call().applyAsInt(auth));
                if (step.delivery() != null) {
                    expected.add(step.delivery());
                }
            }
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
