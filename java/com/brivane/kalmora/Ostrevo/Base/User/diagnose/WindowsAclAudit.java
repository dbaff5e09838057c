package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.io.IOException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.UserPrincipal;
import java.nio.file.attribute.UserPrincipalLookupService;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Who besides the administrators can change what loads, from a Windows ACL, by the place of the path: the entry
 * that loads (any write right: writing it, deleting it, changing its ACL or owner); a folder above an existing
 * entry (only what replaces the entry below: delete, delete-child, write-DAC, write-owner; a default C:\ lets
 * Authenticated Users create folders, which replaces nothing); a searched folder (adding a file: add-file, or its
 * ACL or owner); the nearest existing parent of a searched folder that is not there (adding that folder:
 * add-subdirectory, or its ACL or owner). Principals are compared with equals, which Java's Windows implementation
 * answers by security identifier, so a localised name is the same account and a look-alike name is not. Generic
 * rights are expanded by the file mapping; an allow entry Java decodes to no right at all (the JDK does not decode
 * generic rights) is counted as granting every right.
 */
final class WindowsAclAudit {
    /** Where a path stands in what the loader opens. */
    enum Place { ENTRY, ABOVE_ENTRY, SEARCHED_FOLDER, PARENT_OF_MISSING_SEARCHED_FOLDER }

    /** One access-control entry as the audit reads it: whose, allow or deny, inherit-only, the access mask. */
    record Ace(UserPrincipal principal, boolean allow, boolean inheritOnly, int mask) {}

    /** A path's owner and entries. */
    record Acl(UserPrincipal owner, List<Ace> entries) {}

    /** The seam: a path's ACL (null: not an ACL file system), from the file system or from a test's table. */
    interface Acls {
        Acl of(Path path) throws IOException;
    }

    static final int FILE_WRITE_DATA = 0x2;          // a folder: add a file
    static final int FILE_APPEND_DATA = 0x4;         // a folder: add a subfolder
    static final int FILE_WRITE_EA = 0x10;
    static final int FILE_DELETE_CHILD = 0x40;
    static final int FILE_WRITE_ATTRIBUTES = 0x100;
    static final int DELETE = 0x10000;
    static final int WRITE_DAC = 0x40000;
    static final int WRITE_OWNER = 0x80000;
    static final int GENERIC_ALL = 0x10000000;
    static final int GENERIC_WRITE = 0x40000000;
    /** FILE_ALL_ACCESS and FILE_GENERIC_WRITE, as Windows maps the generic rights of a file. */
    private static final int FILE_ALL_ACCESS = 0x1f01ff;
    private static final int FILE_GENERIC_WRITE = 0x120116;

    private final Acls acls;
    private final Set<UserPrincipal> trusted;

    WindowsAclAudit(Acls acls, Set<UserPrincipal> trusted) {
        this.acls = acls;
        this.trusted = trusted;
    }

    /** The rights that let another change what loads, for a path in this place. */
    static int rightsThatMatter(Place place) {
        switch (place) {
            case ENTRY: return FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
            case ABOVE_ENTRY: return DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;
            case SEARCHED_FOLDER: return FILE_WRITE_DATA | WRITE_DAC | WRITE_OWNER;
            default: return FILE_APPEND_DATA | FILE_WRITE_DATA | WRITE_DAC | WRITE_OWNER;
        }
    }

    /** The generic rights of a mask expanded as Windows maps them for files. */
    static int expanded(int mask) {
        int rights = mask & ~(GENERIC_ALL | GENERIC_WRITE | 0x80000000 | 0x20000000);
        if ((mask & GENERIC_ALL) != 0) rights |= FILE_ALL_ACCESS;
        if ((mask & GENERIC_WRITE) != 0) rights |= FILE_GENERIC_WRITE;
        return rights;
    }

    /** "writable by X, Y (owner)" for the principals other than the trusted ones; null: none; no ACL: null too. */
    String writer(Path path, Place place) throws IOException {
        Acl acl = acls.of(path);
        if (acl == null) return null;
        Set<String> writers = new LinkedHashSet<>();
        if (acl.owner != null && !trusted.contains(acl.owner)) writers.add(acl.owner.getName() + " (owner)");
        int matter = rightsThatMatter(place);
        for (Ace ace : acl.entries) {
            if (!ace.allow || ace.inheritOnly || trusted.contains(ace.principal)) continue;
            if ((expanded(ace.mask) & matter) != 0) writers.add(ace.principal.getName());
        }
        return writers.isEmpty() ? null : "writable by " + String.join(", ", writers);
    }

    /** The ACLs as Java reads them, each permission as its mask bit; an allow entry of no right as GENERIC_ALL. */
    static Acls ofFileSystem() {
        return path -> {
            AclFileAttributeView view = Files.getFileAttributeView(path, AclFileAttributeView.class,
                    LinkOption.NOFOLLOW_LINKS);
            if (view == null) return null;
            List<Ace> entries = new ArrayList<>();
            for (AclEntry entry : view.getAcl()) {
                int mask = 0;
                for (AclEntryPermission permission : entry.permissions()) mask |= BITS.getOrDefault(permission, 0);
                boolean allow = entry.type() == AclEntryType.ALLOW;
                if (allow && entry.permissions().isEmpty()) mask = GENERIC_ALL;  // generic rights Java drops
                entries.add(new Ace(entry.principal(), allow, entry.flags().contains(AclEntryFlag.INHERIT_ONLY), mask));
            }
            return new Acl(view.getOwner(), entries);
        };
    }

    private static final Map<AclEntryPermission, Integer> BITS = Map.ofEntries(
            Map.entry(AclEntryPermission.READ_DATA, 0x1), Map.entry(AclEntryPermission.WRITE_DATA, FILE_WRITE_DATA),
            Map.entry(AclEntryPermission.APPEND_DATA, FILE_APPEND_DATA),
            Map.entry(AclEntryPermission.READ_NAMED_ATTRS, 0x8), Map.entry(AclEntryPermission.WRITE_NAMED_ATTRS, FILE_WRITE_EA),
            Map.entry(AclEntryPermission.EXECUTE, 0x20), Map.entry(AclEntryPermission.DELETE_CHILD, FILE_DELETE_CHILD),
            Map.entry(AclEntryPermission.READ_ATTRIBUTES, 0x80),
            Map.entry(AclEntryPermission.WRITE_ATTRIBUTES, FILE_WRITE_ATTRIBUTES),
            Map.entry(AclEntryPermission.DELETE, DELETE), Map.entry(AclEntryPermission.READ_ACL, 0x20000),
            Map.entry(AclEntryPermission.WRITE_ACL, WRITE_DAC), Map.entry(AclEntryPermission.WRITE_OWNER, WRITE_OWNER),
            Map.entry(AclEntryPermission.SYNCHRONIZE, 0x100000));

    /**
     * The administrators' principals as this system names them (Administrators, SYSTEM, TrustedInstaller), looked
     * up once: those that do not resolve are left out, so that nothing is trusted by name.
     */
    static Set<UserPrincipal> trustedOfThisSystem() {
        Set<UserPrincipal> trusted = new LinkedHashSet<>();
        UserPrincipalLookupService lookup = FileSystems.getDefault().getUserPrincipalLookupService();
        for (String name : List.of("BUILTIN\\Administrators", "NT AUTHORITY\\SYSTEM", "NT SERVICE\\TrustedInstaller")) {
            try {
                trusted.add(lookup.lookupPrincipalByName(name));
            } catch (IOException | UnsupportedOperationException e) {
                // not an account here
            }
        }
        return trusted;
    }
}
