package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.List;

/** The floors: what any JNI call costs, what the design's least work costs, what the library costs. */
final class FloorBinding extends Binding {
    static final String EMPTY = "empty JNI instance method";
    static final String DESIGN_FLOOR = "design floor: one String, kemloSessCheck";
    static final String LIBRARY_ONLY = "kemloSessCheck alone (stand-in, native loop)";

    private FloorCalls floor = new FloorCalls();

    @Override
    public String name() {
        return "floor";
    }

    @Override
    public PelnarZorvaAuth freshReceiver() {
        return null;
    }

    @Override
    public List<Variant> variants() {
        return List.of(
            new Variant(EMPTY, n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += floor.empty();
                return s;
            }),
            new Variant(DESIGN_FLOOR, n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += floor.checkFloor(in.token);
                return s;
            }),
            new Variant(LIBRARY_ONLY, n -> FloorCalls.checkLibraryOnly(in.token, n)));
    }
}
