package com.brivane.kalmora.testsupport;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.ArrayList;
import java.util.List;

/**
 * Keeps every delivery: by setter, and all of them in order ({@code delivered}, a version as "version N"), so a
 * test can tell that it got exactly the texts it expects and no others.
 */
public class RecordingAuth extends PelnarZorvaAuth {
    public final List<Integer> versions = new ArrayList<>();
    public final List<String> tokens = new ArrayList<>();
    public final List<String> resources = new ArrayList<>();
    public final List<String> permissions = new ArrayList<>();
    public final List<String> delivered = new ArrayList<>();

    @Override
    protected void setVersion(int version) {
        versions.add(version);
        delivered.add("version " + version);
    }

    @Override
    protected void setZorvaToken(String token) {
        tokens.add(token);
        delivered.add(token);
    }

    @Override
    protected void setResource(String resource) {
        resources.add(resource);
        delivered.add(resource);
    }

    @Override
    protected void setPermission(String permission) {
        permissions.add(permission);
        delivered.add(permission);
    }
}
