package com.brivane.kalmora.example;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/** Initialises the client libraries and prints the authentication server's version. */
public final class ServerVersion {
    private ServerVersion() {}

    public static void main(String[] args) {
        String initParam = args.length > 0 ? args[0] : "stand-in";
        PelnarZorvaAuth auth = new PelnarZorvaAuth();

        int status = auth.JNIZorvaInit(initParam);
        System.out.printf("JNIZorvaInit(\"%s\")  status %d%n", initParam, status);
        if (status != 0) System.exit(1);

        status = auth.JNIGetVersion();
        System.out.printf("JNIGetVersion()      status %d, version %d%n", status, auth.getVersion());
        if (status != 0) System.exit(1);
    }
}
