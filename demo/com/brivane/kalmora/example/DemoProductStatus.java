package com.brivane.kalmora.example;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;

/**
 * Status codes of the demo product that runs in the stand-in client libraries (listed in the README).
 * The real product has codes of its own.
 */
public final class DemoProductStatus {
    private DemoProductStatus() {}

    public static final int OK = 0;
    public static final int NOT_INITIALISED = 10;
    public static final int PRODUCT_FILE_UNREADABLE = 11;
    public static final int PRODUCT_FILE_MALFORMED = 12;
    public static final int INIT_STRING_REFUSED = 13;
    public static final int INTERNAL_FAILURE = 19;
    /** No user of that name, or not its password: one answer, which does not tell which names exist. */
    public static final int WRONG_USER_OR_PASSWORD = 21;
    public static final int UNKNOWN_TOKEN = 22;
    public static final int TOKEN_EXPIRED = 23;
    public static final int UNKNOWN_NAME = 30;
    public static final int UNKNOWN_PERMISSION_KEY = 31;
    public static final int PERMISSION_TOO_LONG = 32;

    /** What a status means, for a person reading the demo's output. */
    public static String meaning(int status) {
        return switch (status) {
            case OK -> "ok";
            case NOT_INITIALISED -> "not initialised";
            case PRODUCT_FILE_UNREADABLE -> "product file missing or unreadable";
            case PRODUCT_FILE_MALFORMED -> "product file malformed";
            case INIT_STRING_REFUSED -> "init string refused: the stand-ins take only product=<path>";
            case INTERNAL_FAILURE -> "product failure (memory, randomness)";
            case WRONG_USER_OR_PASSWORD -> "wrong user or password";
            case UNKNOWN_TOKEN -> "unknown or logged-out token";
            case TOKEN_EXPIRED -> "token expired";
            case UNKNOWN_NAME -> "no resource list for this name";
            case UNKNOWN_PERMISSION_KEY -> "no permission for these keys";
            case PERMISSION_TOO_LONG -> "permission text too long for the buffer";
            case PelnarZorvaAuth.BRIDGE_FAILURE -> "bridge failure (argument null or empty)";
            default -> "unknown status";
        };
    }
}
