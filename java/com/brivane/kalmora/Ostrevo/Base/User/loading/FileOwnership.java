package com.brivane.kalmora.Ostrevo.Base.User.loading;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.Map;

/**
 * The rule ssh applies to its keys, for a library to load: the file and every folder up to the root owned by root
 * or by this JVM's user, and writable by neither group nor others. Anyone else who can write there can replace the
 * library. A sticky folder (as /tmp) is allowed above the library's own folder: there others may add names but not
 * replace the entries of root or of this user. Applied to real paths, links resolved.
 */
public final class FileOwnership {
    private static final int GROUP_OR_OTHERS_WRITE = 0022;
    private static final int STICKY = 01000;

    private FileOwnership() {}

    /**
     * This JVM's user: the owner of its own /proc entry.
     *
     * @return the uid
     */
    public static int jvmUser() {
        try {
            return (Integer) Files.getAttribute(Path.of("/proc/self"), "unix:uid");
        } catch (IOException | UnsupportedOperationException e) {
            return 0;
        }
    }

    /**
     * Why the library at this real path is not safe to load by the rule, with the fix.
     *
     * @param realFile the library's path, links resolved
     * @param user the uid allowed beside root
     * @return the reason, naming the file or folder; null when the rule holds
     */
    public static String problem(Path realFile, int user) {
        int depth = 0;  // 0: the file, 1: its folder, where others with sticky write could still add a library
        for (Path path = realFile; path != null; path = path.getParent(), depth++) {
            String problem = problemOf(path, user, depth >= 2);
            if (problem != null) return depth == 0 ? problem : "the folder " + path + " above it is " + problem;
        }
        return null;
    }

    private static String problemOf(Path path, int user, boolean stickyAllowed) {
        Map<String, Object> attributes;
        try {
            attributes = Files.readAttributes(path, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            return "unreadable: its owner cannot be read (" + e + ")";
        }
        int uid = (Integer) attributes.get("uid");
        int mode = (Integer) attributes.get("mode");
        if (uid != 0 && uid != user) {
            return "owned by uid " + uid + ", not by root or this JVM's user (uid " + user + "), who can replace the"
                    + " product's libraries: make root its owner (chown root " + path + ")";
        }
        boolean sticky = (mode & STICKY) != 0 && Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS);
        if ((mode & GROUP_OR_OTHERS_WRITE) != 0 && !(sticky && stickyAllowed)) {
            return String.format("writable by %s (mode %o), who can replace the product's libraries: chmod go-w %s",
                    (mode & 0020) != 0 ? "its group" : "others", mode & 07777, path);
        }
        return null;
    }
}
