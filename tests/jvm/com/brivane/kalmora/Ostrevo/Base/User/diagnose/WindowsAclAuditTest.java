package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The Windows audit's decisions, through its seam (a table of ACL entries per path), on Linux: no Windows JVM runs
 * here. Principals are compared as Java's Windows implementation compares them, by security identifier: the fake
 * principal's equals looks at the SID alone.
 */
class WindowsAclAuditTest {
    /** An account as Java's Windows implementation holds it: equal by SID, whatever its name. */
    private record Sid(String sid, String name) implements UserPrincipal {
        @Override
        public String getName() {
            return name;
        }

        @Override
        public boolean equals(Object other) {
            return other instanceof Sid o && o.sid.equals(sid);
        }

        @Override
        public int hashCode() {
            return sid.hashCode();
        }
    }

    private static final Sid ADMINISTRATORS = new Sid("S-1-5-32-544", "BUILTIN\\Administrators");
    private static final Sid SYSTEM = new Sid("S-1-5-18", "NT AUTHORITY\\SYSTEM");
    private static final Sid LOCALISED_ADMINISTRATORS = new Sid("S-1-5-32-544", "VORDEFINIERT\\Administratoren");
    private static final Sid LOOK_ALIKE = new Sid("S-1-5-21-1-2-3-1001", "X\\Administrators");
    private static final Sid AUTHENTICATED_USERS = new Sid("S-1-5-11", "NT AUTHORITY\\Authenticated Users");
    private static final Sid USERS = new Sid("S-1-5-32-545", "BUILTIN\\Users");
    private static final Sid CREATOR_OWNER = new Sid("S-1-3-0", "CREATOR OWNER");
    private static final int READ_EXECUTE = 0x1200a9;

    private static WindowsAclAudit.Ace allow(Sid who, int mask) {
        return new WindowsAclAudit.Ace(who, true, false, mask);
    }

    /** A default C:\ as Windows installs it: Authenticated Users may create folders; CREATOR OWNER inherit-only. */
    private static WindowsAclAudit.Acl defaultDriveRoot() {
        return new WindowsAclAudit.Acl(SYSTEM, List.of(allow(ADMINISTRATORS, 0x1f01ff), allow(SYSTEM, 0x1f01ff),
                allow(USERS, READ_EXECUTE), allow(AUTHENTICATED_USERS, WindowsAclAudit.FILE_APPEND_DATA),
                new WindowsAclAudit.Ace(CREATOR_OWNER, true, true, WindowsAclAudit.GENERIC_ALL)));
    }

    private static WindowsAclAudit.Acl adminsOnly(Sid owner) {
        return new WindowsAclAudit.Acl(owner, List.of(allow(ADMINISTRATORS, 0x1f01ff), allow(SYSTEM, 0x1f01ff),
                allow(USERS, READ_EXECUTE)));
    }

    private static WindowsAclAudit.Acl with(WindowsAclAudit.Ace extra) {
        List<WindowsAclAudit.Ace> entries = new ArrayList<>(adminsOnly(ADMINISTRATORS).entries());
        entries.add(extra);
        return new WindowsAclAudit.Acl(ADMINISTRATORS, entries);
    }

    /** A case: the ACLs of the drive root, the product folder, the DLL, the searched folder; the finding expected. */
    private record Case(String what, WindowsAclAudit.Acl root, WindowsAclAudit.Acl folder, WindowsAclAudit.Acl dll,
            WindowsAclAudit.Acl searched, boolean searchedExists, String finding) {
        @Override
        public String toString() {
            return what;
        }
    }

    static List<Case> cases() {
        WindowsAclAudit.Acl plain = adminsOnly(ADMINISTRATORS);
        int addFile = WindowsAclAudit.FILE_WRITE_DATA;
        return List.of(
            new Case("a default drive root", defaultDriveRoot(), plain, plain, plain, true, null),
            new Case("add-file on a folder above the entry", with(allow(USERS, addFile)), plain, plain, plain, true, null),
            new Case("delete-child on a folder above the entry", with(allow(USERS, WindowsAclAudit.FILE_DELETE_CHILD)),
                plain, plain, plain, true, "folder {root} on the path of kemloSess90x64.dll is writable by BUILTIN\\Users"),
            new Case("write-DAC on the product folder", plain, with(allow(AUTHENTICATED_USERS, WindowsAclAudit.WRITE_DAC)),
                plain, plain, true, "folder {root}/product on the path of kemloSess90x64.dll is writable by NT AUTHORITY"
                        + "\\Authenticated Users"),
            new Case("a write right on the entry", plain, plain, with(allow(USERS, WindowsAclAudit.FILE_APPEND_DATA)), plain,
                true, "kemloSess90x64.dll {root}/product/kemloSess90x64.dll is writable by BUILTIN\\Users"),
            new Case("generic write on the entry", plain, plain, with(allow(USERS, WindowsAclAudit.GENERIC_WRITE)), plain,
                true, "kemloSess90x64.dll {root}/product/kemloSess90x64.dll is writable by BUILTIN\\Users"),
            new Case("generic all, inherit-only, on the entry", plain, plain,
                with(new WindowsAclAudit.Ace(USERS, true, true, WindowsAclAudit.GENERIC_ALL)), plain, true, null),
            new Case("a localised Administrators owning the entry", plain, plain, adminsOnly(LOCALISED_ADMINISTRATORS),
                plain, true, null),
            new Case("a look-alike Administrators owning the entry", plain, plain, adminsOnly(LOOK_ALIKE), plain, true,
                "kemloSess90x64.dll {root}/product/kemloSess90x64.dll is writable by X\\Administrators (owner)"),
            new Case("add-file on a searched folder", plain, plain, plain, with(allow(USERS, addFile)), true,
                "searched folder {root}/onPath (for kemloSess90x64.dll, before the copy that loads) is writable by"
                        + " BUILTIN\\Users"),
            new Case("add-subfolder alone on a searched folder", plain, plain, plain,
                with(allow(USERS, WindowsAclAudit.FILE_APPEND_DATA)), true, null),
            new Case("a searched folder not there, under a default drive root", defaultDriveRoot(), plain, plain, plain,
                false, "parent {root} of searched folder {root}/onPath (for kemloSess90x64.dll, before the copy that"
                        + " loads) is writable by NT AUTHORITY\\Authenticated Users"));
    }

    @TempDir
    Path directory;

    @ParameterizedTest
    @MethodSource("cases")
    void rightsThatMatterByPlace(Case c) throws Exception {
        Path root = directory.toAbsolutePath().normalize();
        Path dll = Files.createFile(Files.createDirectories(root.resolve("product")).resolve("kemloSess90x64.dll"));
        Path searched = root.resolve("onPath");
        if (c.searchedExists) Files.createDirectories(searched);
        Map<Path, WindowsAclAudit.Acl> table = new HashMap<>();
        table.put(root, c.root);
        table.put(root.resolve("product"), c.folder);
        table.put(dll, c.dll);
        table.put(searched, c.searched);
        WindowsAclAudit.Acl plain = adminsOnly(ADMINISTRATORS);
        List<String> findings = new ArrayList<>();
        LayoutAudit audit = new LayoutAudit(findings, new WindowsAclAudit(path -> table.getOrDefault(path, plain),
                Set.of(ADMINISTRATORS, SYSTEM)));
        audit.searchedFolder(searched, "kemloSess90x64.dll");
        audit.library(dll, "kemloSess90x64.dll");
        List<String> said = findings.stream().map(f -> f.substring(0, f.indexOf(": ") < 0 ? f.length() : f.indexOf(": ")))
                .toList();
        assertEquals(c.finding == null ? List.of() : List.of(c.finding.replace("{root}", root.toString())), said,
                String.join("\n", findings));
    }
}
