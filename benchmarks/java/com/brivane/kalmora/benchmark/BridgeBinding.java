package com.brivane.kalmora.benchmark;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.util.List;

/** The bridge's seven native methods, called on the bound class as an application would. */
final class BridgeBinding extends Binding {
    private PelnarZorvaAuth auth;

    @Override
    public String name() {
        return "bridge";
    }

    @Override
    public PelnarZorvaAuth freshReceiver() {
        auth = new PelnarZorvaAuth();
        return auth;
    }

    @Override
    public List<Variant> variants() {
        return List.of(
            new Variant("JNIZorvaInit", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIZorvaInit(in.initParam);
                return s;
            }),
            new Variant("JNIGetVersion", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIGetVersion();
                return s;
            }),
            new Variant("JNIAuthenticate", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIAuthenticate(in.user, in.password);
                return s;
            }),
            new Variant("JNIChkToken", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIChkToken(in.token);
                return s;
            }),
            new Variant("JNILogout", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNILogout(in.token);
                return s;
            }),
            new Variant("JNIGetAclList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIGetAclList(in.aclName);
                return s;
            }),
            new Variant("JNIGetPermissionList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += auth.JNIGetPermissionList(in.first, in.second, in.third);
                return s;
            }));
    }
}
