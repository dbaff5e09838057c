package com.brivane.kalmora.Ostrevo.Base.User.loading;

/**
 * The rule for {@code LD_LIBRARY_PATH} while the product is pinned: every entry absolute. An empty or relative entry
 * is the working folder, or a folder under it, searched for every library the JVM or the product loads later.
 */
public final class LibrarySearchPath {
    private LibrarySearchPath() {}

    /**
     * Why this value of LD_LIBRARY_PATH is refused, with the fix.
     *
     * @param value the variable's value, or null when it is not set
     * @return the reason; null when every entry is absolute
     */
    public static String problem(String value) {
        if (value == null || value.isEmpty()) return null;  // glibc ignores an empty variable
        for (String entry : value.split("[:;]", -1)) {  // glibc splits on both
            if (entry.isEmpty()) {
                return "LD_LIBRARY_PATH=\"" + value + "\" has an empty entry, which the loader searches as the"
                        + " working folder: remove it (and any leading, trailing or doubled ':')";
            }
            if (!entry.startsWith("/")) {
                return "LD_LIBRARY_PATH=\"" + value + "\" has the relative entry " + entry + ", which the loader"
                        + " searches from the working folder: name the folder by its absolute path, or remove it";
            }
        }
        return null;
    }
}
