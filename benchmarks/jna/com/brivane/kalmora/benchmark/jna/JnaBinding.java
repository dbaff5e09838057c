package com.brivane.kalmora.benchmark.jna;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.benchmark.Binding;
import com.brivane.kalmora.benchmark.Receiver;
import com.brivane.kalmora.benchmark.Variant;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.PointerByReference;
import java.util.List;

/**
 * The same library calls as the bridge through JNA direct mapping, written as a Java team would: String
 * arguments, an int[1] per status, Pointer for the texts the libraries hand out (read, then handed back), a
 * byte[50] for the permission buffer. Results go to the same setters.
 */
public final class JnaBinding extends Binding {
    private static final int PERMISSION_CAPACITY = 50;

    /** The session library, bound by direct mapping. */
    static final class Session {
        static {
            Native.register(Session.class, "kemloSess90x64");
        }

        static native void kemloSessInit(String initParam, int[] status);

        static native int kemloSessGetSrvVersion(int[] status);

        static native Pointer kemloSessLogin(String user, String password, int[] status);

        static native void kemloSessFreeToken(Pointer token, int[] status);

        static native void kemloSessCheck(String token, int[] status);

        static native void kemloSessLogout(String token, int[] status);
    }

    /** The ACL library, bound by direct mapping. */
    static final class Acl {
        static {
            Native.register(Acl.class, "kemloAcl90x64");
        }

        static native int kemloAclInit(String initParam);

        static native int kemloAclGetAclList(String name, PointerByReference list);

        static native void kemloAclFree(Pointer list);

        static native int kemloAclGetAcl(String first, String second, String third, byte[] buffer, int capacity);
    }

    private Receiver receiver;

    @Override
    public String name() {
        return "JNA";
    }

    @Override
    public PelnarZorvaAuth freshReceiver() {
        receiver = new Receiver();
        return receiver;
    }

    int init(String initParam) {
        int[] status = new int[1];
        Session.kemloSessInit(initParam, status);
        return status[0] == 0 ? Acl.kemloAclInit(initParam) : status[0];
    }

    int version() {
        int[] status = new int[1];
        int version = Session.kemloSessGetSrvVersion(status);
        if (status[0] == 0) receiver.deliverVersion(version);
        return status[0];
    }

    int authenticate(String user, String password) {
        int[] status = new int[1];
        Pointer token = Session.kemloSessLogin(user, password, status);
        if (status[0] == 0 && token != null) {
            receiver.deliverToken(token.getString(0));
            Session.kemloSessFreeToken(token, new int[1]);
        }
        return status[0];
    }

    int check(String token) {
        int[] status = new int[1];
        Session.kemloSessCheck(token, status);
        return status[0];
    }

    int logout(String token) {
        int[] status = new int[1];
        Session.kemloSessLogout(token, status);
        return status[0];
    }

    int aclList(String name) {
        PointerByReference list = new PointerByReference();
        int status = Acl.kemloAclGetAclList(name, list);
        Pointer text = list.getValue();
        if (status == 0 && text != null) {
            receiver.deliverResource(text.getString(0));
            Acl.kemloAclFree(text);
        }
        return status;
    }

    int permission(String first, String second, String third) {
        byte[] buffer = new byte[PERMISSION_CAPACITY];
        int status = Acl.kemloAclGetAcl(first, second, third, buffer, PERMISSION_CAPACITY);
        if (status == 0) receiver.deliverPermission(Native.toString(buffer));
        return status;
    }

    @Override
    public List<Variant> variants() {
        return List.of(
            new Variant("JNIZorvaInit", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += init(in.initParam);
                return s;
            }),
            new Variant("JNIGetVersion", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += version();
                return s;
            }),
            new Variant("JNIAuthenticate", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += authenticate(in.user, in.password);
                return s;
            }),
            new Variant("JNIChkToken", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += check(in.token);
                return s;
            }),
            new Variant("JNILogout", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += logout(in.token);
                return s;
            }),
            new Variant("JNIGetAclList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += aclList(in.aclName);
                return s;
            }),
            new Variant("JNIGetPermissionList", n -> {
                long s = 0;
                for (int i = 0; i < n; i++) s += permission(in.first, in.second, in.third);
                return s;
            }));
    }
}
