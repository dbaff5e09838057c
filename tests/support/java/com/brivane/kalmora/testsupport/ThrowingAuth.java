package com.brivane.kalmora.testsupport;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/** Every setter throws, each a throwable of another kind, so a test can tell which one reached the caller. */
public class ThrowingAuth extends PelnarZorvaAuth {
    @Override
    protected void setVersion(int version) {
        throw new IllegalStateException("refused " + version);
    }

    @Override
    protected void setZorvaToken(String token) {
        throw new IllegalArgumentException("rejected " + token);
    }

    @Override
    protected void setResource(String resource) {
        throw new UnsupportedOperationException(resource);
    }

    @Override
    protected void setPermission(String permission) {
        throw new AssertionError(permission);
    }
}
