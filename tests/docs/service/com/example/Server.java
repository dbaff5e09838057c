package com.example;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/** The application of the guide's systemd unit, for its run: loads the bridge as the unit says, calls it once. */
public final class Server {
    public static void main(String[] args) {
        System.out.println("JNIGetVersion status " + new PelnarZorvaAuth().JNIGetVersion());
    }
}
