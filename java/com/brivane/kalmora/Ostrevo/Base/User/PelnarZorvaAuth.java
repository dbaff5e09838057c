package com.brivane.kalmora.Ostrevo.Base.User;

import com.brivane.kalmora.Ostrevo.Base.User.loading.ProductLibraries;

/**
 * Java side of the bridge to the authentication product's session and ACL
 * client libraries. Each native method returns the status: 0 for success,
 * 255 when the bridge could not convert an argument (null, empty or out of
 * memory) and called nothing, any other value as the product reported it.
 * Results arrive through the setters before the method returns; the getters
 * read what the last delivery left.
 *
 * <p>The class loads the bridge as it is initialised; with the system property {@code pelnarZorvaAuth.productDir}
 * set, the product's libraries from that folder first (see {@link ProductLibraries}).
 *
 * <p>An instance is not synchronised: use one per thread, or guard it.
 */
public class PelnarZorvaAuth {
    static {
        ProductLibraries.loadBridgeAsConfigured();
    }

    /** Status of a call that failed in the bridge before reaching a library. */
    public static final int BRIDGE_FAILURE = 255;

    private int version;
    private String zorvaToken;
    private String resource;
    private String permission;

    /** An instance with nothing delivered yet. */
    public PelnarZorvaAuth() {}

    /** Initialises the session library, then (if that succeeded) the ACL library. */
    public native int JNIZorvaInit(String initParam);

    /** Asks for the authentication server's version; delivers it to {@link #setVersion}. */
    public native int JNIGetVersion();

    /** Logs a user in; the session token is delivered to {@link #setZorvaToken}. */
    public native int JNIAuthenticate(String user, String password);

    /** Checks whether a token is still good. */
    public native int JNIChkToken(String token);

    /** Ends the session of a token. */
    public native int JNILogout(String token);

    /** Fetches the resource list for a name; delivered to {@link #setResource}. */
    public native int JNIGetAclList(String name);

    /** Looks up the permission text for three keys; delivered to {@link #setPermission}. */
    public native int JNIGetPermissionList(String first, String second, String third);

    protected void setVersion(int version) {
        this.version = version;
    }

    protected void setZorvaToken(String zorvaToken) {
        this.zorvaToken = zorvaToken;
    }

    protected void setResource(String resource) {
        this.resource = resource;
    }

    protected void setPermission(String permission) {
        this.permission = permission;
    }

    public int getVersion() {
        return version;
    }

    public String getZorvaToken() {
        return zorvaToken;
    }

    public String getResource() {
        return resource;
    }

    public String getPermission() {
        return permission;
    }
}
