package com.brivane.kalmora.benchmark.virtual;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.LongAdder;

/**
 * Sessions per second on virtual threads. A session is a login, a check of its token and a logout through the
 * bridge, against the stand-ins scripted to answer at once. Each session also sleeps once, either inside the token
 * setter, that is inside the native call, where the virtual thread stays pinned to its carrier thread, or after the
 * login has returned, where the carrier is free to run other virtual threads meanwhile.
 *
 * <pre>
 * VirtualThreadBenchmark [--threads 1000] [--seconds 5] [--warmup-seconds 1] [--sleep-ms 2]
 * </pre>
 */
public final class VirtualThreadBenchmark {
    private static final String TOKEN = "0123456789abcdef0123456789abcdef";

    private int threads = 1000;
    private double seconds = 5;
    private double warmupSeconds = 1;
    private long sleepMillis = 2;
    private final AtomicLong failures = new AtomicLong();

    /** Where the session sleeps. */
    private enum Sleep {
        IN_SETTER("sleep in the token setter (pinned)"),
        AFTER_CALL("sleep after the login returned");

        final String description;

        Sleep(String description) {
            this.description = description;
        }
    }

    /** The class as an application subclasses it: a setter that blocks, or none that does. */
    private static final class Session extends PelnarZorvaAuth {
        private final long setterSleepMillis;

        Session(long setterSleepMillis) {
            this.setterSleepMillis = setterSleepMillis;
        }

        @Override
        protected void setZorvaToken(String zorvaToken) {
            super.setZorvaToken(zorvaToken);
            if (setterSleepMillis > 0) sleep(setterSleepMillis);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        VirtualThreadBenchmark benchmark = new VirtualThreadBenchmark();
        benchmark.parse(args);
        System.exit(benchmark.run());
    }

    private void parse(String[] args) {
        for (int i = 0; i < args.length; i += 2) {
            if (i + 1 == args.length) throw new IllegalArgumentException(args[i] + " needs a value");
            String value = args[i + 1];
            switch (args[i]) {
                case "--threads" -> threads = Integer.parseInt(value);
                case "--seconds" -> seconds = Double.parseDouble(value);
                case "--warmup-seconds" -> warmupSeconds = Double.parseDouble(value);
                case "--sleep-ms" -> sleepMillis = Long.parseLong(value);
                default -> throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
    }

    private int run() throws InterruptedException {
        StandInLibraries.reset();
        StandInLibraries.setToken(TOKEN.getBytes(StandardCharsets.US_ASCII));
        StandInLibraries.setRecording(false);

        int processors = Runtime.getRuntime().availableProcessors();
        String parallelism = System.getProperty("jdk.virtualThreadScheduler.parallelism");
        int carriers = parallelism != null ? Integer.parseInt(parallelism) : processors;
        System.out.printf("Virtual threads: sessions per second (login, check, logout through the bridge, "
                + "stand-ins answering at once)%n");
        System.out.printf("  JDK %s (%s), %d processors, %d carrier threads%n", Runtime.version(),
                System.getProperty("java.vm.name"), processors, carriers);
        System.out.printf("  %d virtual threads, each its own instance; a %d ms sleep per session; "
                + "%.1f s warm-up, %.1f s measured per row%n%n", threads, sleepMillis, warmupSeconds, seconds);
        System.out.printf("%-40s %12s %14s %16s%n", "where the session sleeps", "sessions", "sessions/s",
                "bound sessions/s");
        for (Sleep sleep : Sleep.values()) {
            measure(sleep, warmupSeconds);
            double[] result = measure(sleep, seconds);
            int sleepers = sleep == Sleep.IN_SETTER ? Math.min(carriers, threads) : threads;
            System.out.printf("%-40s %,12d %,14.0f %,16.0f%n", sleep.description, (long) result[0], result[1],
                    sleepers * 1000.0 / sleepMillis);
        }
        System.out.printf("%n(bound: sessions/s if only the sleep took time: carriers, or virtual threads, "
                + "divided by the sleep)%n");
        if (failures.get() != 0) {
            System.out.println("FAILED: " + failures.get() + " sessions got a status other than 0 or another token");
            return 1;
        }
        return 0;
    }

    /** Every virtual thread runs sessions until the deadline: the sessions done and their rate. */
    private double[] measure(Sleep sleep, double forSeconds) throws InterruptedException {
        LongAdder sessions = new LongAdder();
        long begin = System.nanoTime();
        long deadline = begin + (long) (forSeconds * 1e9);
        List<Thread> running = new ArrayList<>(threads);
        for (int t = 0; t < threads; t++) {
            Session auth = new Session(sleep == Sleep.IN_SETTER ? sleepMillis : 0);
            running.add(Thread.ofVirtual().start(() -> {
                while (System.nanoTime() < deadline) {
                    session(auth, sleep == Sleep.AFTER_CALL);
                    sessions.increment();
                }
            }));
        }
        for (Thread thread : running) thread.join();
        double elapsed = (System.nanoTime() - begin) / 1e9;
        return new double[] {sessions.sum(), sessions.sum() / elapsed};
    }

    private void session(Session auth, boolean sleepAfterLogin) {
        int status = auth.JNIAuthenticate("alice", "password");
        if (sleepAfterLogin) sleep(sleepMillis);
        String token = auth.getZorvaToken();
        status |= auth.JNIChkToken(token);
        status |= auth.JNILogout(token);
        if (status != 0 || !TOKEN.equals(token)) failures.incrementAndGet();
    }

    private static void sleep(long millis) {
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
