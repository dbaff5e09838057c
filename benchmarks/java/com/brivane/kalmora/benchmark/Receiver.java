package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/** The bound class with its setters open to the JNA and FFM bindings, which deliver from Java. */
public final class Receiver extends PelnarZorvaAuth {
    public void deliverVersion(int version) {
        setVersion(version);
    }

    public void deliverToken(String token) {
        setZorvaToken(token);
    }

    public void deliverResource(String resource) {
        setResource(resource);
    }

    public void deliverPermission(String permission) {
        setPermission(permission);
    }
}
