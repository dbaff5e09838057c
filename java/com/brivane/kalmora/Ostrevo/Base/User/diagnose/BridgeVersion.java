package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import com.brivane.kalmora.Ostrevo.Base.User.libraryfile.NativeLibraryFile;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * The release versions the diagnosis reports: the jar's, from its module descriptor (or, on the class path, its
 * manifest), and a bridge file's, from the file itself without loading it: the ELF note
 * {@code .note.pelnarZorvaAuth.version}, or the DLL's version record. A jar and a bridge of different releases are a
 * problem: they are built and shipped together.
 */
final class BridgeVersion {
    /** The owner and type of the bridge's ELF version note. */
    static final String NOTE_OWNER = "pelnarZorvaAuth";
    static final long NOTE_RELEASE_VERSION = 1;

    private BridgeVersion() {}

    /** The jar's release version, or null when it carries none (classes run from a folder, say). */
    static String ofJar() {
        Module module = BridgeVersion.class.getModule();
        if (module.isNamed()) return module.getDescriptor().rawVersion().orElse(null);
        return BridgeVersion.class.getPackage().getImplementationVersion();
    }

    /** A bridge file's release version, or null when it carries no version record. */
    static String of(NativeLibraryFile file) {
        if (file.format == NativeLibraryFile.Format.PE) return file.productVersion;
        for (NativeLibraryFile.Note note : file.notes) {
            if (note.owner().equals(NOTE_OWNER) && note.type() == NOTE_RELEASE_VERSION) {
                byte[] text = note.description();
                int end = 0;
                while (end < text.length && text[end] != 0) end++;
                return new String(text, 0, end, StandardCharsets.ISO_8859_1);
            }
        }
        return null;
    }

    /** "8.0.0", or what stands in for a missing one. */
    static String describe(String version) {
        return version != null ? version : "unknown (no version record)";
    }

    /**
     * The problem that a bridge of this version, under a jar of that version, makes; null if none. Versions are
     * compared number by number, missing numbers as 0: the DLL's record says 8.0.0.0 for the release 8.0.0.
     */
    static String mismatch(String jar, String bridge, NativeLibraryFile file) {
        if (jar == null || sameRelease(jar, bridge)) return null;
        return file.path + " is " + (bridge == null ? "of no recorded version" : "version " + bridge)
                + ", this jar is " + jar + ": a jar and a bridge of different releases. Fix: install the bridge"
                + " and the jar of one release together";
    }

    private static boolean sameRelease(String jar, String bridge) {
        if (bridge == null) return false;
        int[] jarNumbers = numbers(jar);
        return jar.equals(bridge) || (jarNumbers != null && Arrays.equals(jarNumbers, numbers(bridge)));
    }

    /** The numbers of a version, trailing zeros left out; null if it is not numbers and dots. */
    private static int[] numbers(String version) {
        String[] parts = version.split("\\.", -1);
        int[] numbers = new int[parts.length];
        for (int i = 0; i < parts.length; i++) {
            if (!parts[i].matches("[0-9]{1,9}")) return null;
            numbers[i] = Integer.parseInt(parts[i]);
        }
        int length = numbers.length;
        while (length > 1 && numbers[length - 1] == 0) length--;
        return Arrays.copyOf(numbers, length);
    }
}
