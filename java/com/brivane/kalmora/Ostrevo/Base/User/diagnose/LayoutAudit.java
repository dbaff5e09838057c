package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.AclFileAttributeView;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * Who besides the administrator can change what loads: a library file, or any folder on its path up to the root,
 * that another can write lets them replace it; a folder that is searched, that another can write (sticky or not),
 * lets them plant a new file there. On Linux the administrator is root (uid 0): another owner, or a group or other
 * write bit, is a finding; a sticky folder above a root-owned entry does not let others replace that entry. On
 * Windows: the rights that matter in each place granted to anyone but Administrators, SYSTEM and TrustedInstaller
 * (see {@link WindowsAclAudit}).
 */
final class LayoutAudit {
    private static final int OTHER_WRITE = 0002;
    private static final int GROUP_WRITE = 0020;
    private static final int STICKY = 01000;

    private static final String EVERY_LIBRARY = "every library";
    private final List<String> findings;
    private final Set<String> reported = new HashSet<>();
    /** The existing folders audited as searched, each with the library: a folder not there is its parent's case. */
    private final Set<String> searched = new HashSet<>();

    private final WindowsAclAudit windows;

    LayoutAudit(List<String> findings) {
        this(findings, null);
    }

    /** windows: the ACL audit to use (null: this file system's, when it has ACLs). */
    LayoutAudit(List<String> findings, WindowsAclAudit windows) {
        this.findings = findings;
        this.windows = windows;
    }

    private WindowsAclAudit systemAudit;

    private WindowsAclAudit windowsAudit() {
        if (windows != null) return windows;
        if (systemAudit == null) {
            systemAudit = new WindowsAclAudit(WindowsAclAudit.ofFileSystem(), WindowsAclAudit.trustedOfThisSystem());
        }
        return systemAudit;
    }

    /** A file that would load, for this role ("the bridge", "libkemloSess90x64.so"): it and its folders. */
    void library(Path file, String role) {
        Path absolute = file.toAbsolutePath().normalize();
        String writer = writer(absolute, WindowsAclAudit.Place.ENTRY);
        if (writer != null) {
            add(role + " " + absolute + " is " + writer + ": they can replace what loads. Fix: " + fix(absolute));
        }
        folders(absolute.getParent(), role);
        try {
            Path real = absolute.toRealPath();
            if (!real.equals(absolute)) library(real, role);  // the link's target and its folders too
        } catch (IOException e) {
            // not there: nothing more to say about it
        }
    }

    /** A folder the loader looks in for this library before it finds it: none but root may add a file there. */
    void searchedFolder(Path folder, String library) {
        Path absolute = folder.toAbsolutePath().normalize();
        Path existing = absolute;
        while (existing != null && !Files.exists(existing)) existing = existing.getParent();
        if (existing == null || !searched.add(existing + "\0" + library)) return;
        String writer = writer(existing, existing.equals(absolute) ? WindowsAclAudit.Place.SEARCHED_FOLDER
                : WindowsAclAudit.Place.PARENT_OF_MISSING_SEARCHED_FOLDER);
        if (writer != null) {
            add((existing.equals(absolute) ? "searched folder " : "parent " + existing + " of searched folder ")
                    + absolute + (library.equals(EVERY_LIBRARY) ? " (searched for every library)"
                            : " (for " + library + ", before the copy that loads)") + " is " + writer
                    + ": a library planted there loads instead. Fix: " + fix(existing)
                    + ", or take the folder out of the search");
        }
        folders(existing.getParent(), library);
    }

    /**
     * A folder the loader looks in for every library this process loads (the executable's RPATH, LD_LIBRARY_PATH,
     * the folders the cache is made from): none but root may add a file there. Said once per folder.
     */
    void searchedForEveryLibrary(Path folder) {
        Path absolute = folder.toAbsolutePath().normalize();
        for (String finding : findings) {
            if (finding.startsWith("searched folder " + absolute + " ")
                    || finding.contains(" of searched folder " + absolute + " ")) {
                return;
            }
        }
        searchedFolder(folder, EVERY_LIBRARY);
    }

    /** The folders above an entry, up to the root: none may let another replace the entry below it. */
    private void folders(Path folder, String role) {
        for (Path at = folder; at != null; at = at.getParent()) {
            String writer = writer(at, WindowsAclAudit.Place.ABOVE_ENTRY);
            if (writer != null) {
                add("folder " + at + " on the path of " + role + " is " + writer
                        + ": they can replace what lies below it. Fix: " + fix(at));
            }
        }
    }

    private void add(String finding) {
        if (reported.add(finding.substring(0, finding.indexOf(" is ") < 0 ? finding.length() : finding.indexOf(" is ")))) {
            findings.add(finding);
        }
    }

    private String fix(Path path) {
        return windows != null || Files.getFileAttributeView(path, AclFileAttributeView.class) != null
                ? "grant write access to " + path + " to Administrators and SYSTEM only"
                : "chown root " + path + " and chmod go-w " + path;
    }

    /** Who other than the administrator can write it ("writable by everyone"), or null. */
    String writer(Path path, WindowsAclAudit.Place place) {
        boolean aboveARootEntry = place == WindowsAclAudit.Place.ABOVE_ENTRY;
        try {
            if (windows != null || Files.getFileAttributeView(path, AclFileAttributeView.class) != null) {
                return windowsAudit().writer(path, place);
            }
            int uid = (Integer) Files.getAttribute(path, "unix:uid");
            int gid = (Integer) Files.getAttribute(path, "unix:gid");
            int mode = (Integer) Files.getAttribute(path, "unix:mode");
            boolean sticky = Files.isDirectory(path) && (mode & STICKY) != 0;
            if (uid != 0) return "owned by uid " + uid + ", not root";
            if (sticky && aboveARootEntry) return null;  // others may add names, not replace root's
            if ((mode & OTHER_WRITE) != 0) return String.format("writable by everyone (mode %04o)", mode & 07777);
            if ((mode & GROUP_WRITE) != 0) {
                return String.format("writable by group %d (mode %04o)", gid, mode & 07777);
            }
            return null;
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException | ClassCastException e) {
            return null;  // a file system that does not tell: nothing Java can check
        }
    }
}
