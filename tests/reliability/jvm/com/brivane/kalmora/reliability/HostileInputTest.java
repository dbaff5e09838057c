package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.RecordingAuth;
import com.brivane.kalmora.testsupport.StandInChecks;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Whatever a server's users type, whatever the library hands back, whatever a setter throws. */
@ExtendWith(StandInChecks.class)
class HostileInputTest {
    /** Where one String argument of one native method arrives: the library function and its string index. */
    record Position(String name, String function, int index, Call call) {
        interface Call {
            int run(PelnarZorvaAuth auth, String text);
        }

        @Override
        public String toString() {
            return name;
        }
    }

    static final List<Position> POSITIONS = List.of(
            new Position("JNIZorvaInit", "kemloSessInit", 0, PelnarZorvaAuth::JNIZorvaInit),
            new Position("JNIAuthenticate user", "kemloSessLogin", 0, (a, s) -> a.JNIAuthenticate(s, "pw")),
            new Position("JNIAuthenticate password", "kemloSessLogin", 1, (a, s) -> a.JNIAuthenticate("u", s)),
            new Position("JNIChkToken", "kemloSessCheck", 0, PelnarZorvaAuth::JNIChkToken),
            new Position("JNILogout", "kemloSessLogout", 0, PelnarZorvaAuth::JNILogout),
            new Position("JNIGetAclList", "kemloAclGetAclList", 0, PelnarZorvaAuth::JNIGetAclList),
            new Position("JNIGetPermissionList first", "kemloAclGetAcl", 0, (a, s) -> a.JNIGetPermissionList(s, "b", "c")),
            new Position("JNIGetPermissionList second", "kemloAclGetAcl", 1, (a, s) -> a.JNIGetPermissionList("a", s, "c")),
            new Position("JNIGetPermissionList third", "kemloAclGetAcl", 2, (a, s) -> a.JNIGetPermissionList("a", "b", s)));

    record Text(String name, String value) {
        @Override
        public String toString() {
            return name;
        }
    }

    static final List<Text> TEXTS = List.of(
            new Text("null", null),
            new Text("empty", ""),
            new Text("one byte", "a"),
            new Text("one two-byte char", "\u00e9"),
            new Text("U+0000 in the middle", "a\u0000b"),
            new Text("U+0000 alone", "\u0000"),
            new Text("lone high surrogate", "x\ud800y"),
            new Text("lone low surrogate", "x\udc00y"),
            new Text("paired surrogates", "\ud83d\ude00"),
            new Text("pair in the wrong order", "\ude00\ud83d"),
            new Text("every char 1..FFFF", everyCharFromOne()),
            new Text("1 MiB", "k".repeat(1 << 20)));

    private final PelnarZorvaAuth auth = new PelnarZorvaAuth();

    static Stream<Arguments> everyTextAtEveryPosition() {
        return POSITIONS.stream().flatMap(p -> TEXTS.stream().map(t -> Arguments.of(p, t)));
    }

    @ParameterizedTest(name = "{1} as {0}")
    @MethodSource("everyTextAtEveryPosition")
    void argumentArrivesAsModifiedUtf8OrFailsInTheBridge(Position position, Text text) {
        int status = position.call().run(auth, text.value());

        if (text.value() == null || text.value().isEmpty()) {
            assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, status);
            assertEquals(List.of(), StandInLibraries.functionsCalled());
            return;
        }
        assertEquals(0, status);
        StandInLibraries.Call call = callOf(position.function());
        assertArrayEquals(modifiedUtf8(text.value()), call.string(position.index()));
    }

    /** Run with -Xmx large enough for the string, its characters, the copy and the stand-in's record. */
    @Test
    void a64MiBTokenArrivesWhole() {
        String token = "t".repeat(64 << 20);
        assertEquals(0, auth.JNIChkToken(token));
        byte[] arrived = callOf("kemloSessCheck").string(0);
        assertEquals(64 << 20, arrived.length);
        assertEquals(-1, indexOfOtherThan(arrived, (byte) 't'));
    }

    /** What the library hands back: valid modified UTF-8 first, then bytes that are not. */
    static final List<byte[]> LIBRARY_TEXTS = List.of(
            bytes(0x63, 0x61, 0x66, 0xc3, 0xa9),
            bytes(0x61, 0xc0, 0x80, 0x62),
            bytes(0xed, 0xa0, 0xbd, 0xed, 0xb8, 0x80),
            bytes(0xff),
            bytes(0x80),
            bytes(0x61, 0xc3),
            bytes(0xe2, 0x82),
            bytes(0xf0, 0x9f, 0x98, 0x80),
            bytes(0xc1, 0x81),
            bytes(0xfe, 0xfe, 0x41));
    static final int VALID_LIBRARY_TEXTS = 3;

    static Stream<Arguments> libraryTexts() {
        List<Arguments> cases = new ArrayList<>();
        for (int i = 0; i < LIBRARY_TEXTS.size(); i++) {
            for (String method : List.of("JNIAuthenticate", "JNIGetAclList", "JNIGetPermissionList")) {
                cases.add(Arguments.of(method, i));
            }
        }
        return cases.stream();
    }

    /**
     * The JVM decodes whatever bytes it gets without crashing; for bytes that are not modified UTF-8 what the
     * caller receives is the JVM's matter, and is printed. The library's text is handed back in every case.
     */
    @ParameterizedTest(name = "{0} with library text {1}")
    @MethodSource("libraryTexts")
    void libraryTextReachesTheCallerAndIsHandedBack(String method, int textIndex) {
        byte[] text = LIBRARY_TEXTS.get(textIndex);
        StandInLibraries.setToken(text);
        StandInLibraries.setAclList(text);
        StandInLibraries.setPermission(nulTerminated(text));
        RecordingAuth keeping = new RecordingAuth();

        int status = switch (method) {
            case "JNIAuthenticate" -> keeping.JNIAuthenticate("u", "p");
            case "JNIGetAclList" -> keeping.JNIGetAclList("n");
            default -> keeping.JNIGetPermissionList("a", "b", "c");
        };

        assertEquals(0, status);
        assertEquals(1, keeping.delivered.size());
        String got = keeping.delivered.get(0);
        assertNotNull(got);
        System.out.printf("%s: library bytes %s reach the caller as chars %s%n",
                method, hex(text), got.chars().mapToObj(c -> String.format("%04x", c)).toList());
        if (textIndex < VALID_LIBRARY_TEXTS) {
            assertArrayEquals(text, modifiedUtf8(got));
        }
    }

    static Stream<Arguments> settersAndThrowables() {
        List<Arguments> cases = new ArrayList<>();
        for (String method : List.of("JNIGetVersion", "JNIAuthenticate", "JNIGetAclList", "JNIGetPermissionList")) {
            cases.add(Arguments.of(method, new IOException("checked, thrown sneakily")));
            cases.add(Arguments.of(method, new IllegalStateException("unchecked")));
            cases.add(Arguments.of(method, new StackOverflowError("an Error")));
            cases.add(Arguments.of(method, new OutOfMemoryError("planted")));
        }
        return cases.stream();
    }

    static final class ThrowingAuth extends PelnarZorvaAuth {
        private final Throwable thrown;

        ThrowingAuth(Throwable thrown) {
            this.thrown = thrown;
        }

        @Override
        protected void setVersion(int version) {
            sneakyThrow(thrown);
        }

        @Override
        protected void setZorvaToken(String token) {
            sneakyThrow(thrown);
        }

        @Override
        protected void setResource(String resource) {
            sneakyThrow(thrown);
        }

        @Override
        protected void setPermission(String permission) {
            sneakyThrow(thrown);
        }
    }

    /**
     * The caller receives the setter's own throwable; the call still hands the library's text back. The next call,
     * on a receiver of another class, delivers to that receiver's setter: the bridge keeps nothing from a call, no
     * method ID of the class whose setter threw and no mark of the failure.
     */
    @ParameterizedTest(name = "{0} setter throws {1}")
    @MethodSource("settersAndThrowables")
    void setterThrowableReachesTheCallerUnchanged(String method, Throwable thrown) {
        ThrowingAuth throwing = new ThrowingAuth(thrown);
        Throwable received = assertThrows(Throwable.class, () -> {
            switch (method) {
                case "JNIGetVersion" -> throwing.JNIGetVersion();
                case "JNIAuthenticate" -> throwing.JNIAuthenticate("u", "p");
                case "JNIGetAclList" -> throwing.JNIGetAclList("n");
                default -> throwing.JNIGetPermissionList("a", "b", "c");
            }
        });
        assertSame(thrown, received);

        RecordingAuth next = new RecordingAuth();
        assertEquals(0, switch (method) {
            case "JNIGetVersion" -> next.JNIGetVersion();
            case "JNIAuthenticate" -> next.JNIAuthenticate("u", "p");
            case "JNIGetAclList" -> next.JNIGetAclList("n");
            default -> next.JNIGetPermissionList("a", "b", "c");
        });
        assertEquals(1, next.delivered.size(), next.delivered::toString);
    }

    private static StandInLibraries.Call callOf(String function) {
        return StandInLibraries.calls().stream()
                .filter(c -> c.function().equals(function))
                .findFirst()
                .orElseThrow(() -> new AssertionError(function + " not called"));
    }

    /** The JVM's modified UTF-8, char by char: U+0000 as C0 80, surrogates each as three bytes. */
    static byte[] modifiedUtf8(String text) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(text.length() * 3);
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c >= 0x01 && c <= 0x7f) {
                out.write(c);
            } else if (c <= 0x7ff) {
                out.write(0xc0 | (c >> 6));
                out.write(0x80 | (c & 0x3f));
            } else {
                out.write(0xe0 | (c >> 12));
                out.write(0x80 | ((c >> 6) & 0x3f));
                out.write(0x80 | (c & 0x3f));
            }
        }
        return out.toByteArray();
    }

    private static String everyCharFromOne() {
        StringBuilder all = new StringBuilder(0xffff);
        for (int c = 1; c <= 0xffff; c++) {
            all.append((char) c);
        }
        return all.toString();
    }

    private static int indexOfOtherThan(byte[] bytes, byte expected) {
        for (int i = 0; i < bytes.length; i++) {
            if (bytes[i] != expected) {
                return i;
            }
        }
        return -1;
    }

    private static byte[] bytes(int... values) {
        byte[] bytes = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            bytes[i] = (byte) values[i];
        }
        return bytes;
    }

    private static byte[] nulTerminated(byte[] text) {
        byte[] withNul = new byte[text.length + 1];
        System.arraycopy(text, 0, withNul, 0, text.length);
        return withNul;
    }

    private static String hex(byte[] bytes) {
        StringBuilder hex = new StringBuilder();
        for (byte b : bytes) {
            hex.append(String.format("%02x", b & 0xff));
        }
        return hex.toString();
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> void sneakyThrow(Throwable thrown) throws T {
        throw (T) thrown;
    }
}
