package com.brivane.kalmora.benchmark;

import java.util.Arrays;

/** Figures from the rounds of one measurement: median and the range around it. */
final class Samples {
    private final double[] values;
    private int count;

    Samples(int rounds) {
        values = new double[rounds];
    }

    void add(double value) {
        values[count++] = value;
    }

    /** Round by round, this over that: both ran in the same round, so a disturbed round disturbs both. */
    Samples over(Samples that) {
        Samples ratios = new Samples(count);
        for (int i = 0; i < count; i++) ratios.add(values[i] / that.values[i]);
        return ratios;
    }

    /** The rounds in the order they ran. */
    String inOrder() {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < count; i++) text.append(i == 0 ? "" : " ").append(String.format("%.1f", values[i]));
        return text.toString();
    }

    double median() {
        double[] sorted = sorted();
        int middle = sorted.length / 2;
        return sorted.length % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    double min() {
        return sorted()[0];
    }

    double max() {
        double[] sorted = sorted();
        return sorted[sorted.length - 1];
    }

    private double[] sorted() {
        double[] sorted = Arrays.copyOf(values, count);
        Arrays.sort(sorted);
        return sorted;
    }
}
