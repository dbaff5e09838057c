package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.List;

/** One way of reaching the client libraries from Java: a loop for each of the seven native methods. */
public abstract class Binding {
    /** The arguments; set before the first call. */
    protected Inputs in;

    void setInputs(Inputs inputs) {
        in = inputs;
    }

    public abstract String name();

    /** Starts a round: later calls deliver to the returned instance, which the harness then inspects. */
    public abstract PelnarZorvaAuth freshReceiver();

    /**
     * In the order of the bound class's native methods. Each binding writes its loops out itself, though they
     * look alike: a loop shared by two bindings is compiled once for both, so that each pays for a type check
     * of the other and neither is measured alone.
     */
    public abstract List<Variant> variants();
}
