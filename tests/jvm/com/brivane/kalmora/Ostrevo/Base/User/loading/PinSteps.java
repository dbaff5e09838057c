package com.brivane.kalmora.Ostrevo.Base.User.loading;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.io.IOException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.stream.Stream;

/**
 * Run in a JVM of its own by {@link ProductPinTest}: each argument a step, each step's outcome on a line.
 * {@code load:<folder>} calls {@link ProductLibraries#load}; {@code copy:<from>=<to>} copies a file, {@code delete:<file>} deletes one;
 * {@code login:<init string>} initialises through the bridge and logs the demo user in; {@code maps} lists the
 * product-named files this process has mapped; as other code in the JVM may, {@code systemLoad:<file>} loads a
 * library by path, {@code loadLibrary:<name>} by name, and {@code otherLoader:<file>} by path from a class loader
 * of its own (this class again, from the same jar, beside the application's).
 */
public final class PinSteps {
    private PinSteps() {}

    /** System.load from this class, in whichever class loader it is. */
    public static void systemLoad(String file) {
        System.load(file);
    }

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
                } else if (step.startsWith("delete:")) {
                    Files.delete(Paths.get(argument));
                } else if (step.startsWith("systemLoad:")) {
                    systemLoad(argument);
                } else if (step.startsWith("loadLibrary:")) {
                    System.loadLibrary(argument);
                } else if (step.startsWith("otherLoader:")) {
                    URL jar = PinSteps.class.getProtectionDomain().getCodeSource().getLocation();
                    try (URLClassLoader other = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader())) {
                        other.loadClass(PinSteps.class.getName()).getMethod("systemLoad", String.class)
                                .invoke(null, argument);
                    } catch (ReflectiveOperationException e) {
                        throw new IllegalStateException(e);
                    }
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
