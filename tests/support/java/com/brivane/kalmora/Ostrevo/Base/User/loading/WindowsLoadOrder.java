package com.brivane.kalmora.Ostrevo.Base.User.loading;

import java.nio.file.Path;

/**
 * Prints the order in which the pin loads the product's DLLs from a folder, comma-separated file names, as the
 * Java side computes it on Windows: for the loader harness under wine, which has no Windows JVM to run it.
 */
public final class WindowsLoadOrder {
    private WindowsLoadOrder() {}

    public static void main(String[] arguments) {
        System.out.println(String.join(",", LibraryClosure.ofTheProduct(Path.of(arguments[0]), true).keySet()));
    }
}
