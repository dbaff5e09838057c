package com.brivane.kalmora.Ostrevo.Base.User.libraryfile;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;

/**
 * A library file's bytes, read only within bounds a crafted file cannot stretch: every table checked to lie inside
 * the file before it is read, every name inside its own table and at most {@link #MAXIMUM_NAME} bytes long, every
 * count of entries capped, and all names of one file together at most {@link #MAXIMUM_NAME_BYTES} bytes. A file
 * that breaks a bound is malformed: the reader throws {@link Malformed}.
 */
public final class LibraryBytes {
    /** Longer than any library, symbol or folder list a real file holds (PATH_MAX is 4096). */
    public static final int MAXIMUM_NAME = 4096;
    /** All names read from one file: the largest system libraries hold a few MiB of them. */
    public static final long MAXIMUM_NAME_BYTES = 16L << 20;

    /** Why a file cannot be read as the library it claims to be. */
    public static final class Malformed extends RuntimeException {
        private static final long serialVersionUID = 1L;

        public Malformed(String message) {
            super(message);
        }
    }

    private final ByteBuffer bytes;
    private long nameBytes;

    public LibraryBytes(ByteBuffer bytes) {
        this.bytes = bytes;
    }

    public int size() {
        return bytes.limit();
    }

    public LibraryBytes order(ByteOrder order) {
        bytes.order(order);
        return this;
    }

    /** Checks that [offset, offset + length) lies inside the file. */
    public void table(String what, long offset, long length) {
        if (offset < 0 || length < 0 || offset > bytes.limit() || length > bytes.limit() - offset) {
            throw new Malformed(what + " at offset " + offset + ", " + length + " bytes, lies outside the "
                    + bytes.limit() + "-byte file");
        }
    }

    /** Checks that a count of entries is within what any real file holds. */
    public static void count(String what, long count, long maximum) {
        if (count < 0 || count > maximum) throw new Malformed(count + " " + what + " (at most " + maximum + ")");
    }

    public int u8(long at) {
        return bytes.get(index(at, 1)) & 0xff;
    }

    public int u16(long at) {
        return bytes.getShort(index(at, 2)) & 0xffff;
    }

    public long u32(long at) {
        return bytes.getInt(index(at, 4)) & 0xffffffffL;
    }

    public int s32(long at) {
        return bytes.getInt(index(at, 4));
    }

    public long s64(long at) {
        return bytes.getLong(index(at, 8));
    }

    private int index(long at, int width) {
        table("a field", at, width);
        return (int) at;
    }

    /** The NUL-terminated name at this offset, which must end before tableEnd. */
    public String text(long start, long tableEnd) {
        long end = Math.min(tableEnd, bytes.limit());
        if (start < 0 || start >= end) throw new Malformed("a name at offset " + start + " outside its table");
        long limit = Math.min(end, start + MAXIMUM_NAME + 1);
        long at = start;
        while (at < limit && bytes.get((int) at) != 0) at++;
        if (at == limit) {
            throw new Malformed(at == end ? "a name at offset " + start + " runs past the end of its table"
                    : "a name at offset " + start + " longer than " + MAXIMUM_NAME + " bytes");
        }
        nameBytes += at - start;
        if (nameBytes > MAXIMUM_NAME_BYTES) throw new Malformed("names over " + (MAXIMUM_NAME_BYTES >> 20) + " MiB in all");
        byte[] text = new byte[(int) (at - start)];
        bytes.get((int) start, text);
        return new String(text, StandardCharsets.ISO_8859_1);
    }
}
