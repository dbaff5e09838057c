package com.brivane.kalmora.Ostrevo.Base.User;

/** The bound class with its native methods and none of the setters. */
public class PelnarZorvaAuth {
    static {
        System.loadLibrary("pelnarZorvaAuth");
    }

    public native int JNIZorvaInit(String initParam);

    public native int JNIGetVersion();

    public native int JNIAuthenticate(String user, String password);

    public native int JNIChkToken(String token);

    public native int JNILogout(String token);

    public native int JNIGetAclList(String name);

    public native int JNIGetPermissionList(String first, String second, String third);
}
