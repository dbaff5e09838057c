package com.brivane.kalmora.Ostrevo.Base.User.loading;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.stream.Stream;

/**
 * Run in a JVM of its own by {@link ProductPinTest}: each argument a step, each step's outcome on a line.
 * {@code load:<folder>} calls {@link ProductLibraries#load}; {@code copy:<from>=<to>} copies a file;
 * {@code login:<init string>} initialises through the bridge and logs the demo user in; {@code maps} lists the
 * product-named files this process has mapped.
 */
public final class PinSteps {
    private PinSteps() {}

    public static void main(String[] steps) throws IOException {
        for (String step : steps) {
            String argument = step.substring(step.indexOf(':') + 1);
            try {
                if (step.startsWith("load:")) {
                    ProductLibraries.load(Paths.get(argument));
                    System.out.println("load: done");
                } else if (step.startsWith("copy:")) {
                    String[] fromTo = argument.split("=", 2);
                    Files.copy(Paths.get(fromTo[0]), Paths.get(fromTo[1]));
                } else if (step.startsWith("login:")) {
                    PelnarZorvaAuth auth = new PelnarZorvaAuth();
                    System.out.println("init: " + auth.JNIZorvaInit(argument));
                    System.out.println("login: " + auth.JNIAuthenticate("demo", "demo-password"));
                } else if (step.equals("maps")) {
                    try (Stream<String> lines = Files.lines(Paths.get("/proc/self/maps"))) {
                        lines.map(line -> line.replaceFirst("^(\\S+\\s+){5}", "")).filter(path -> path.contains("libkemlo"))
                                .distinct().forEach(path -> System.out.println("mapped: " + path));
                    }
                } else {
                    throw new IllegalArgumentException("no such step: " + step);
                }
            } catch (UnsatisfiedLinkError | NoClassDefFoundError e) {
                System.out.println(step.replaceFirst(":.*", "") + ": " + e);
            }
        }
    }
}
