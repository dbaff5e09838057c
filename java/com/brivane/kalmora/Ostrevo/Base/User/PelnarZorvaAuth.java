package com.brivane.kalmora.Ostrevo.Base.User;

import com.brivane.kalmora.Ostrevo.Base.User.loading.ProductLibraries;

/**
 * Java side of the bridge to the authentication product's session and ACL
 * client libraries. Each native method returns the status: 0 for success,
 * 255 when the bridge could not convert an argument (null, empty or out of
 * memory) and called nothing, or when the library reported success but
 * handed back nothing to deliver, any other value as the product reported
 * it. Results arrive through the setters before the method returns; a
 * method that delivers a result returns 0 only after delivering it. The
 * getters read what the last delivery left, which after a status other
 * than 0 is an earlier call's.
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

    /**
     * Status of a call that failed in the bridge before reaching a library, or whose library reported success
     * but handed back nothing to deliver.
     */
    public static final int BRIDGE_FAILURE = 255;

    private int version;
    private String zorvaToken;
    private String resource;
    private String permission;

    /** An instance with nothing delivered yet. */
    public PelnarZorvaAuth() {}

    /**
     * Initialises the session library, then (if that succeeded) the ACL library.
     *
     * @param initParam the init string the product's documentation gives
     * @return 0, {@link #BRIDGE_FAILURE}, or the status of the library that failed
     */
    public native int JNIZorvaInit(String initParam);

    /**
     * Asks for the authentication server's version; delivers it to {@link #setVersion}.
     *
     * @return 0, or the session library's status
     */
    public native int JNIGetVersion();

    /**
     * Logs a user in; the session token is delivered to {@link #setZorvaToken}.
     *
     * @param user the user's name
     * @param password the user's password
     * @return 0 with the token delivered (an empty token as {@code ""}); {@link #BRIDGE_FAILURE} for an argument
     *     that cannot be converted, or when the library reported success but handed back no token, in which case
     *     nothing is delivered and {@link #getZorvaToken} still holds an earlier login's token; or the session
     *     library's status
     */
    public native int JNIAuthenticate(String user, String password);

    /**
     * Checks whether a token is still good.
     *
     * @param token a token delivered by {@link #JNIAuthenticate}
     * @return 0 for a valid session, {@link #BRIDGE_FAILURE}, or the session library's status
     */
    public native int JNIChkToken(String token);

    /**
     * Ends the session of a token.
     *
     * @param token a token delivered by {@link #JNIAuthenticate}
     * @return 0, {@link #BRIDGE_FAILURE}, or the session library's status
     */
    public native int JNILogout(String token);

    /**
     * Fetches the resource list for a name; delivered to {@link #setResource}.
     *
     * @param name the name whose resources are listed
     * @return 0 with the list delivered (an empty list as {@code ""}); {@link #BRIDGE_FAILURE} for an argument
     *     that cannot be converted, or when the library reported success but handed back no list, in which case
     *     nothing is delivered; or the ACL library's status
     */
    public native int JNIGetAclList(String name);

    /**
     * Looks up the permission text for three keys; delivered to {@link #setPermission}.
     *
     * @param first the first key
     * @param second the second key
     * @param third the third key
     * @return 0 with the text delivered (an empty text as {@code ""}); {@link #BRIDGE_FAILURE} for an argument
     *     that cannot be converted, or when the library reported success but left no NUL within the 50-byte
     *     buffer, in which case nothing is delivered and {@link #getPermission} still holds an earlier answer;
     *     or the ACL library's status
     */
    public native int JNIGetPermissionList(String first, String second, String third);

    /**
     * Receives the server version from {@link #JNIGetVersion}; a subclass may override it.
     *
     * @param version the server version
     */
    protected void setVersion(int version) {
        this.version = version;
    }

    /**
     * Receives the session token from {@link #JNIAuthenticate}; a subclass may override it.
     *
     * @param zorvaToken the session token
     */
    protected void setZorvaToken(String zorvaToken) {
        this.zorvaToken = zorvaToken;
    }

    /**
     * Receives the resource list from {@link #JNIGetAclList}; a subclass may override it.
     *
     * @param resource the resource list
     */
    protected void setResource(String resource) {
        this.resource = resource;
    }

    /**
     * Receives the permission text from {@link #JNIGetPermissionList}; a subclass may override it.
     *
     * @param permission the permission text
     */
    protected void setPermission(String permission) {
        this.permission = permission;
    }

    /**
     * The server version last delivered.
     *
     * @return the version, 0 before any delivery
     */
    public int getVersion() {
        return version;
    }

    /**
     * The session token last delivered.
     *
     * @return the token, null before any delivery
     */
    public String getZorvaToken() {
        return zorvaToken;
    }

    /**
     * The resource list last delivered.
     *
     * @return the resource list, null before any delivery
     */
    public String getResource() {
        return resource;
    }

    /**
     * The permission text last delivered.
     *
     * @return the permission text, null before any delivery
     */
    public String getPermission() {
        return permission;
    }
}
