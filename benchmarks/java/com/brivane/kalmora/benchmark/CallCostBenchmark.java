package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Set;

/**
 * What one call of each native method costs through the bridge, against the floor of any JNI call, the
 * design's least work, and the same library calls through JNA and FFM. Runs against the stand-in libraries
 * with their recording off. Prints Markdown tables; exits 1 when a call did not do what it should, or when a
 * binding named with --require could not be loaded.
 *
 * <p>Options: --calls N (per round and variant), --rounds N, --warmup N (calls per variant, at the least),
 * --warmup-ms N (milliseconds per variant, at the least),
 * --memory-calls N, --thread-calls N (per thread and round), --require name,name; --profile binding/method+...
 * (for example bridge/JNIChkToken) runs only those variants' rounds, for a profiler to watch.
 */
public final class CallCostBenchmark {
    private static final int[] THREAD_COUNTS = {1, 2, 4, 8};

    private static final String JNA_CLASS = "com.brivane.kalmora.benchmark.jna.JnaBinding";
    private static final String FFM_CLASS = "com.brivane.kalmora.benchmark.ffm.FfmBinding";

    /** Keeps the loops' results alive. */
    static volatile long sink;

    private int calls = 1_000_000;
    private int rounds = 7;
    private int warmupCalls = 300_000;
    private int warmupMillis = 300;
    private int memoryCalls = 100_000;
    private int threadCalls = 1_000_000;
    private final Set<String> required = new HashSet<>();
    private final Set<String> profiled = new HashSet<>();

    private final Inputs in = new Inputs();
    private final List<Binding> bindings = new ArrayList<>();
    private final Map<String, String> missing = new LinkedHashMap<>();
    private final List<Measured> measured = new ArrayList<>();
    private final List<String> failures = new ArrayList<>();

    /** One variant of one binding and its figures. */
    private static final class Measured {
        final Binding binding;
        final Variant variant;
        final Samples nanosPerCall;
        double javaBytesPerCall;
        double nativeBytesPerCall;
        boolean failed;

        Measured(Binding binding, Variant variant, int rounds) {
            this.binding = binding;
            this.variant = variant;
            this.nanosPerCall = new Samples(rounds);
        }
    }

    public static void main(String[] args) throws Throwable {
        CallCostBenchmark benchmark = new CallCostBenchmark();
        benchmark.parse(args);
        System.exit(benchmark.run());
    }

    private void parse(String[] args) {
        for (int i = 0; i < args.length; i += 2) {
            if (i + 1 >= args.length) throw new IllegalArgumentException("no value for " + args[i]);
            String value = args[i + 1];
            switch (args[i]) {
                case "--calls" -> calls = Integer.parseInt(value);
                case "--rounds" -> rounds = Integer.parseInt(value);
                case "--warmup" -> warmupCalls = Integer.parseInt(value);
                case "--warmup-ms" -> warmupMillis = Integer.parseInt(value);
                case "--memory-calls" -> memoryCalls = Integer.parseInt(value);
                case "--thread-calls" -> threadCalls = Integer.parseInt(value);
                case "--require" -> required.addAll(List.of(value.split(",")));
                case "--profile" -> profiled.addAll(List.of(value.split("\\+")));
                default -> throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
    }

    private int run() throws Throwable {
        scriptStandIns();
        bindings.add(new FloorBinding());
        bindings.add(new BridgeBinding());
        loadOptional("JNA", JNA_CLASS, 17, "Debian's libjna-java was not found at build time");
        loadOptional("FFM", FFM_CLASS, 22, "no JDK 22 or newer was found at build time");
        for (String name : required) {
            if (missing.containsKey(name)) failures.add(name + " was required but is missing: " + missing.get(name));
        }
        for (Binding binding : bindings) {
            binding.setInputs(in);
            binding.freshReceiver();
            for (Variant variant : binding.variants()) {
                if (profiled.isEmpty() || profiled.contains(binding.name() + "/" + variant.method())) {
                    measured.add(new Measured(binding, variant, rounds));
                }
            }
        }
        if (!profiled.isEmpty()) return profile();

        double loadBefore = ManagementFactory.getOperatingSystemMXBean().getSystemLoadAverage();
        warmUp();
        measureRounds();
        measureMemory();
        ThreadScaling scaling = new ThreadScaling(in.token);
        scaling.warmUp(warmupCalls);
        Map<Integer, Samples[]> rates = measureThreads(scaling);
        double loadAfter = ManagementFactory.getOperatingSystemMXBean().getSystemLoadAverage();

        printMachine(loadBefore, loadAfter);
        printFloors();
        printMethods();
        printMemory();
        printThreads(rates);
        printTargets(rates);
        for (String failure : failures) System.out.println("FAILED: " + failure);
        System.out.printf("%n%d rows measured, %d bindings missing, %d failures%n",
            measured.size(), missing.size(), failures.size());
        return failures.isEmpty() ? 0 : 1;
    }

    private int profile() throws Throwable {
        if (measured.isEmpty()) throw new IllegalArgumentException("no variant " + profiled + " to profile");
        warmUp();
        measureRounds();
        for (Measured m : measured) {
            System.out.printf("%s/%s: %s ns per call; rounds: %s%n", m.binding.name(), m.variant.method(), nanos(m),
                m.nanosPerCall.inOrder());
        }
        for (String failure : failures) System.out.println("FAILED: " + failure);
        return failures.isEmpty() ? 0 : 1;
    }

    private void scriptStandIns() {
        StandInLibraries.reset();
        StandInLibraries.setVersion(in.version);
        StandInLibraries.setToken(in.token.getBytes(StandardCharsets.UTF_8));
        StandInLibraries.setAclList(in.aclList.getBytes(StandardCharsets.UTF_8));
        StandInLibraries.setPermission(in.permission.getBytes(StandardCharsets.UTF_8));
        StandInLibraries.setRecording(false);
    }

    private void loadOptional(String name, String className, int minimumJdk, String notBuilt) {
        int feature = Runtime.version().feature();
        if (feature < minimumJdk) {
            missing.put(name, "needs JDK " + minimumJdk + "+, running on JDK " + feature);
            return;
        }
        try {
            bindings.add((Binding) Class.forName(className).getDeclaredConstructor().newInstance());
        } catch (ClassNotFoundException e) {
            missing.put(name, notBuilt);
        } catch (ReflectiveOperationException | LinkageError e) {
            missing.put(name, "could not load: " + e);
        }
    }

    /** Compiled after a few thousand calls; but only after a while do the first rounds run as quick as later ones. */
    private void warmUp() throws Throwable {
        int chunk = Math.max(1, Math.min(10_000, warmupCalls));
        for (Measured m : measured) {
            long until = System.nanoTime() + warmupMillis * 1_000_000L;
            for (int done = 0; done < warmupCalls || System.nanoTime() < until; done += chunk) {
                consume(m, m.variant.loop().run(chunk));
            }
        }
    }

    /**
     * Every variant once per round, starting one further on each round; receivers checked after each round. The
     * first round is not kept: it still runs slow (the heap and the C heap settle).
     */
    private void measureRounds() throws Throwable {
        for (int round = -1; round < rounds; round++) {
            Map<Binding, PelnarZorvaAuth> receivers = new LinkedHashMap<>();
            for (Binding binding : bindings) receivers.put(binding, binding.freshReceiver());
            for (int k = 0; k < measured.size(); k++) {
                Measured m = measured.get((k + Math.max(round, 0)) % measured.size());
                long begin = System.nanoTime();
                long statuses = m.variant.loop().run(calls);
                long end = System.nanoTime();
                consume(m, statuses);
                if (round >= 0) m.nanosPerCall.add((end - begin) / (double) calls);
            }
            receivers.forEach(this::checkDeliveries);
        }
    }

    private void measureMemory() throws Throwable {
        com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        for (Measured m : measured) {
            Samples javaBytes = new Samples(3);
            Samples nativeBytes = new Samples(3);
            for (int repeat = 0; repeat < 3; repeat++) {
                long heapBefore = FloorCalls.nativeHeapInUse();
                long javaBefore = threads.getCurrentThreadAllocatedBytes();
                long statuses = m.variant.loop().run(memoryCalls);
                long javaAfter = threads.getCurrentThreadAllocatedBytes();
                long heapAfter = FloorCalls.nativeHeapInUse();
                consume(m, statuses);
                javaBytes.add((javaAfter - javaBefore) / (double) memoryCalls);
                nativeBytes.add((heapAfter - heapBefore) / (double) memoryCalls);
            }
            m.javaBytesPerCall = javaBytes.median();
            m.nativeBytesPerCall = nativeBytes.median();
        }
    }

    /** Calls per second of the check, then of the empty method, by thread count. */
    private Map<Integer, Samples[]> measureThreads(ThreadScaling scaling) throws InterruptedException {
        Map<Integer, Samples[]> rates = new LinkedHashMap<>();
        for (int threads : THREAD_COUNTS) rates.put(threads, new Samples[] {new Samples(rounds), new Samples(rounds)});
        for (int round = 0; round < rounds; round++) {
            for (int threads : THREAD_COUNTS) {
                rates.get(threads)[0].add(scaling.callsPerSecond(threads, threadCalls, false));
                // The empty method is over twenty times quicker: more calls keep its threads' start-up skew
                // small against the run.
                rates.get(threads)[1].add(scaling.callsPerSecond(threads, threadCalls * 20, true));
            }
        }
        return rates;
    }

    private void consume(Measured m, long statuses) {
        sink += statuses;
        if (statuses != 0 && !m.failed) {
            m.failed = true;
            failures.add(m.binding.name() + " " + m.variant.method() + ": statuses summed to " + statuses);
        }
    }

    private void checkDeliveries(Binding binding, PelnarZorvaAuth receiver) {
        if (receiver == null) return;
        // A profile of some methods leaves the others' values undelivered.
        for (Variant variant : binding.variants()) {
            if (find(binding.name(), variant.method()) == null) return;
        }
        String delivered = receiver.getVersion() + " " + receiver.getZorvaToken() + " " + receiver.getResource() + " "
            + receiver.getPermission();
        String expected = in.version + " " + in.token + " " + in.aclList + " " + in.permission;
        if (!Objects.equals(delivered, expected)) {
            failures.add(binding.name() + " delivered \"" + delivered + "\" instead of \"" + expected + "\"");
        }
    }

    private Measured find(String binding, String method) {
        for (Measured m : measured) {
            if (m.binding.name().equals(binding) && m.variant.method().equals(method)) return m;
        }
        return null;
    }

    private static String nanos(Measured m) {
        if (m == null) return "missing";
        Samples s = m.nanosPerCall;
        return String.format("%.1f (%.1f–%.1f)", s.median(), s.min(), s.max());
    }

    private static String ratio(Measured over, Measured under) {
        if (over == null || under == null) return "–";
        return String.format("%.2fx", over.nanosPerCall.median() / under.nanosPerCall.median());
    }

    private void printMachine(double loadBefore, double loadAfter) {
        System.out.println("## Call cost of pelnarZorvaAuth");
        System.out.println();
        System.out.printf("- machine: %d processors, %s; load average %.2f before, %.2f after%n",
            Runtime.getRuntime().availableProcessors(), cpuModel(), loadBefore, loadAfter);
        System.out.printf("- JVM: %s %s (%s)%n", System.getProperty("java.vm.name"),
            System.getProperty("java.runtime.version"), System.getProperty("java.vendor"));
        System.out.printf("- %d rounds of %,d calls per variant, interleaved, after a warm-up of at least %,d calls"
            + " and %d ms per variant and one round not kept%n", rounds, calls, warmupCalls, warmupMillis);
        System.out.println("- ns per call: median (min–max over the rounds)");
        for (Map.Entry<String, String> entry : missing.entrySet()) {
            System.out.println("- " + entry.getKey() + " rows missing: " + entry.getValue());
        }
    }

    private static String cpuModel() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/cpuinfo"))) {
                if (line.startsWith("model name")) return line.substring(line.indexOf(':') + 1).trim();
            }
        } catch (IOException e) {
            // Not Linux, or not readable: the model stays unknown.
        }
        return "CPU model unknown";
    }

    private void printFloors() {
        System.out.println();
        System.out.println("| floor | ns per call |");
        System.out.println("|---|---|");
        for (Measured m : measured) {
            if (m.binding.name().equals("floor")) System.out.printf("| %s | %s |%n", m.variant.method(), nanos(m));
        }
        Samples check = find("bridge", "JNIChkToken").nanosPerCall;
        Samples floor = find("floor", FloorBinding.DESIGN_FLOOR).nanosPerCall;
        Samples paired = check.over(floor);
        System.out.printf("%nJNIChkToken over the design floor: %.2fx of the medians, %.2fx of the quickest rounds;"
            + " round by round %.2fx (%.2f–%.2f)%n", check.median() / floor.median(), check.min() / floor.min(),
            paired.median(), paired.min(), paired.max());
    }

    private Samples checkOverDesignFloor() {
        return find("bridge", "JNIChkToken").nanosPerCall.over(find("floor", FloorBinding.DESIGN_FLOOR).nanosPerCall);
    }

    private void printMethods() {
        Measured empty = find("floor", FloorBinding.EMPTY);
        System.out.println();
        System.out.println("| method | bridge | JNA | FFM | bridge / empty JNI | JNA / bridge | bridge / FFM |");
        System.out.println("|---|---|---|---|---|---|---|");
        for (Measured bridge : measured) {
            if (!bridge.binding.name().equals("bridge")) continue;
            String method = bridge.variant.method();
            Measured jna = find("JNA", method);
            Measured ffm = find("FFM", method);
            System.out.printf("| %s | %s | %s | %s | %s | %s | %s |%n", method, nanos(bridge), nanos(jna), nanos(ffm),
                ratio(bridge, empty), ratio(jna, bridge), ratio(bridge, ffm));
        }
    }

    private void printMemory() {
        System.out.println();
        System.out.printf("Memory per call (median of 3 runs of %,d calls): Java heap allocated by the calling thread"
            + " / native heap left in use, bytes%n%n", memoryCalls);
        System.out.println("| row | bridge or floor | JNA | FFM |");
        System.out.println("|---|---|---|---|");
        for (Measured m : measured) {
            String binding = m.binding.name();
            if (!binding.equals("bridge") && !binding.equals("floor")) continue;
            String method = m.variant.method();
            System.out.printf("| %s | %s | %s | %s |%n", method, bytes(m), bytes(find("JNA", method)),
                bytes(find("FFM", method)));
        }
    }

    private static String bytes(Measured m) {
        if (m == null) return "–";
        return String.format("%.1f / %.1f", m.javaBytesPerCall, m.nativeBytesPerCall);
    }

    private void printThreads(Map<Integer, Samples[]> rates) {
        Samples[] single = rates.get(1);
        System.out.println();
        System.out.printf("On several threads (%d rounds of %,d checks or %,d empty calls per thread; %d processors):"
            + " calls/s of all threads, median (min–max), and over 1 thread%n%n", rounds, threadCalls, threadCalls * 20,
            Runtime.getRuntime().availableProcessors());
        System.out.println("| threads | JNIChkToken | over 1 thread | empty JNI method | over 1 thread |");
        System.out.println("|---|---|---|---|---|");
        rates.forEach((threads, s) -> System.out.printf("| %d | %s | %.2fx | %s | %.2fx |%n", threads, rate(s[0]),
            s[0].median() / single[0].median(), rate(s[1]), s[1].median() / single[1].median()));
    }

    private static String rate(Samples s) {
        return String.format("%,.0f (%,.0f–%,.0f)", s.median(), s.min(), s.max());
    }

    private void printTargets(Map<Integer, Samples[]> rates) {
        double checkOverFloor = checkOverDesignFloor().median();
        double scaling = rates.get(8)[0].median() / rates.get(1)[0].median();
        double worstNative = 0;
        for (Measured m : measured) {
            if (m.binding.name().equals("bridge")) worstNative = Math.max(worstNative, Math.abs(m.nativeBytesPerCall));
        }
        System.out.println();
        System.out.println("| target | measured | met |");
        System.out.println("|---|---|---|");
        target("JNIChkToken within 1.05x of the design floor (round by round)", String.format("%.2fx", checkOverFloor), checkOverFloor <= 1.05);
        double slowestJna = Double.MAX_VALUE;
        for (Measured bridge : measured) {
            Measured jna = find("JNA", bridge.variant.method());
            if (bridge.binding.name().equals("bridge") && jna != null) {
                slowestJna = Math.min(slowestJna, jna.nanosPerCall.median() / bridge.nanosPerCall.median());
            }
        }
        if (slowestJna == Double.MAX_VALUE) {
            target("JNA at least 7x slower than the bridge", "JNA missing", false);
        } else {
            target("JNA at least 7x slower than the bridge (least ratio over the methods)",
                String.format("%.2fx", slowestJna), slowestJna >= 7);
        }
        target("8 threads at least 7x one thread", String.format("%.2fx", scaling), scaling >= 7);
        target("0 native bytes per call (largest over the methods)", String.format("%.1f", worstNative), worstNative < 0.5);
    }

    private static void target(String target, String measured, boolean met) {
        System.out.printf("| %s | %s | %s |%n", target, measured, met ? "yes" : "no");
    }
}
