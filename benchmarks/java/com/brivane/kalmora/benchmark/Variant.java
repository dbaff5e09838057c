package com.brivane.kalmora.benchmark;

/** One row of a binding: the native method it stands for and the loop that calls it. */
public record Variant(String method, CallLoop loop) {}
