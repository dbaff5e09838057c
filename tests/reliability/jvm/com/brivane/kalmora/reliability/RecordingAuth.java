package com.brivane.kalmora.reliability;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.ArrayList;
import java.util.List;

/** Keeps every delivery in order, so a test can tell that it got exactly the texts it expects and no others. */
class RecordingAuth extends PelnarZorvaAuth {
    final List<String> delivered = new ArrayList<>();

    @Override
    protected void setVersion(int version) {
        delivered.add("version " + version);
    }

    @Override
    protected void setZorvaToken(String token) {
        delivered.add(token);
    }

    @Override
    protected void setResource(String resource) {
        delivered.add(resource);
    }

    @Override
    protected void setPermission(String permission) {
        delivered.add(permission);
    }
}
