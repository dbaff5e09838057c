package com.brivane.kalmora.benchmark;

/**
 * Makes one kind of call {@code calls} times in a loop of its own, so that the JIT compiles each variant
 * apart from the others. Returns the sum of the statuses, which the harness checks and consumes.
 */
@FunctionalInterface
public interface CallLoop {
    long run(int calls) throws Throwable;
}
