package com.brivane.kalmora.reliability;

/** Runs one planted native fault, named by the argument, then exits normally. */
public final class PlantedFault {
    private PlantedFault() {}

    public static void main(String[] args) {
        switch (args[0]) {
            case "overflow" -> System.out.println("read past the block: " + NativeProbe.readPastHeapBlock(24));
            case "leak" -> NativeProbe.leakBytes(4242);
            default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
