package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.concurrent.CountDownLatch;

/**
 * The bridge's check on several threads at once, each with its own instance and token; and the empty JNI
 * method the same way, which shows how far the machine itself lets calls scale.
 */
final class ThreadScaling {
    /** One thread's share: the same loop on its own receiver and string. */
    static final class Worker {
        private PelnarZorvaAuth auth = new PelnarZorvaAuth();
        private FloorCalls floor = new FloorCalls();
        private String token;

        Worker(String token) {
            this.token = new String(token);
        }

        long checks(int calls) {
            long s = 0;
            for (int i = 0; i < calls; i++) s += auth.JNIChkToken(token);
            return s;
        }

        long empties(int calls) {
            long s = 0;
            for (int i = 0; i < calls; i++) s += floor.empty();
            return s;
        }

        long run(boolean emptyOnly, int calls) {
            return emptyOnly ? empties(calls) : checks(calls);
        }
    }

    private final String token;

    ThreadScaling(String token) {
        this.token = token;
    }

    void warmUp(int calls) {
        Worker worker = new Worker(token);
        for (int done = 0; done < calls; done += 10_000) {
            requireSuccess(worker.checks(10_000));
            requireSuccess(worker.empties(10_000));
        }
    }

    /** Calls per second of all threads together, from the common start to the last thread's end. */
    double callsPerSecond(int threads, int callsPerThread, boolean emptyOnly) throws InterruptedException {
        CountDownLatch start = new CountDownLatch(1);
        long[] ends = new long[threads];
        long[] sums = new long[threads];
        Thread[] running = new Thread[threads];
        for (int t = 0; t < threads; t++) {
            int index = t;
            Worker worker = new Worker(token);
            running[t] = new Thread(() -> {
                try {
                    start.await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return;
                }
                sums[index] = worker.run(emptyOnly, callsPerThread);
                ends[index] = System.nanoTime();
            });
            running[t].start();
        }
        Thread.sleep(20);
        long begin = System.nanoTime();
        start.countDown();
        long end = begin;
        for (int t = 0; t < threads; t++) {
            running[t].join();
            requireSuccess(sums[t]);
            end = Math.max(end, ends[t]);
        }
        return threads * (double) callsPerThread * 1e9 / (end - begin);
    }

    private static void requireSuccess(long statuses) {
        if (statuses != 0) throw new IllegalStateException("calls on threads reported statuses summing to " + statuses);
    }
}
