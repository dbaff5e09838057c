package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.brivane.kalmora.example.DemoProductStatus;
import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.StandInChecks;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.HexFormat;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import javax.crypto.Mac;
import javax.crypto.SecretKey;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The stand-ins' demo product through the bridge. Product files are written here with password entries that the
 * JDK's own PBKDF2 makes, so the product's hashing is checked against an independent implementation.
 */
@ExtendWith(StandInChecks.class)
class DemoProductTest {
    private static final int ITERATIONS = 1000;  // entries carry their count; tests keep logins fast
    private static final String ALICE_PASSWORD = "correct horse";
    private static final String BOB_PASSWORD = "b0b-s3cret";

    @TempDir
    Path directory;

    @Test
    void tokenIsGoodUntilLoggedOut() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");

        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        String token = auth.getZorvaToken();
        assertTrue(token.matches("[0-9a-f]{32}"), token);
        assertEquals(DemoProductStatus.OK, auth.JNIChkToken(token));
        assertEquals(DemoProductStatus.OK, auth.JNIChkToken(token));

        assertEquals(DemoProductStatus.OK, auth.JNILogout(token));
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNIChkToken(token));
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNILogout(token));
    }

    @Test
    void everyLoginGetsItsOwnToken() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        String first = auth.getZorvaToken();
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        String second = auth.getZorvaToken();
        assertNotEquals(first, second);

        assertEquals(DemoProductStatus.OK, auth.JNILogout(first));
        assertEquals(DemoProductStatus.OK, auth.JNIChkToken(second));
    }

    // A wrong password and an unknown user get the one answer.
    @ParameterizedTest(name = "{0} / {1}")
    @CsvSource({
        "alice, b0b-s3cret",
        "alice, 'correct horse '",
        "alice, correct hors",
        "bob, correct horse",
        "Alice, correct horse",
        "nobody, correct horse",
    })
    void refusedLoginDeliversNoToken(String user, String password) throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.WRONG_USER_OR_PASSWORD, auth.JNIAuthenticate(user, password));
        assertNull(auth.getZorvaToken());
    }

    @Test
    void tokenNeverIssuedIsUnknown() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNIChkToken("00000000000000000000000000000000"));
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNILogout("stand-in-token"));
    }

    @Test
    void tokenExpiresAfterTheFilesLifetime() throws Exception {
        PelnarZorvaAuth auth = initialised("1s");
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("bob", BOB_PASSWORD));
        String token = auth.getZorvaToken();
        assertEquals(DemoProductStatus.OK, auth.JNIChkToken(token));

        Thread.sleep(1300);
        assertEquals(DemoProductStatus.TOKEN_EXPIRED, auth.JNIChkToken(token));
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNIChkToken(token));
    }

    @Test
    void versionComesFromTheFile() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.OK, auth.JNIGetVersion());
        assertEquals(917, auth.getVersion());
    }

    @Test
    void resourceListsAndPermissions() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.OK, auth.JNIGetAclList("alice"));
        assertEquals("payroll, wiki", auth.getResource());
        assertEquals(DemoProductStatus.UNKNOWN_NAME, auth.JNIGetAclList("carol"));

        assertEquals(DemoProductStatus.OK, auth.JNIGetPermissionList("alice", "payroll", "read"));
        assertEquals("allow all day", auth.getPermission());
        assertEquals(DemoProductStatus.OK, auth.JNIGetPermissionList("bob", "wiki", "edit"));
        assertEquals("x".repeat(49), auth.getPermission());
    }

    @ParameterizedTest(name = "{0} {1} {2}")
    @CsvSource({"alice, payroll, write", "alice, wiki, read", "bob, payroll, read", "payroll, alice, read"})
    void permissionForUnknownKeys(String user, String resource, String action) throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.UNKNOWN_PERMISSION_KEY, auth.JNIGetPermissionList(user, resource, action));
        assertNull(auth.getPermission());
    }

    @Test
    void permissionTextBeyondTheBufferIsRefused() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.PERMISSION_TOO_LONG, auth.JNIGetPermissionList("bob", "wiki", "admin"));
        assertNull(auth.getPermission());
    }

    @Test
    void missingFileLeavesTheProductUninitialised() {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(DemoProductStatus.PRODUCT_FILE_UNREADABLE,
                auth.JNIZorvaInit("product=" + directory.resolve("absent.txt")));
        assertCallsAreNotInitialised(auth);
    }

    static Stream<Arguments> malformedFiles() {
        String header = "kemlo-demo-product 1\n";
        String settings = header + "server-version 900\ntoken-lifetime 5s\n";
        String user = "user alice " + entry(ALICE_PASSWORD, "00112233445566778899aabbccddeeff", ITERATIONS) + "\n";
        return Stream.of(
                Arguments.of("empty", ""),
                Arguments.of("only comments", "# kemlo-demo-product 1\n"),
                Arguments.of("other format version", "kemlo-demo-product 2\nserver-version 900\ntoken-lifetime 5s\n"),
                Arguments.of("header not first", "server-version 900\n" + header + "token-lifetime 5s\n"),
                Arguments.of("no lifetime", header + "server-version 900\n" + user),
                Arguments.of("no version", header + "token-lifetime 5s\n" + user),
                Arguments.of("lifetime zero", header + "server-version 900\ntoken-lifetime 0s\n"),
                Arguments.of("lifetime without unit", header + "server-version 900\ntoken-lifetime 10\n"),
                Arguments.of("lifetime twice", settings + "token-lifetime 5s\n"),
                Arguments.of("version not a number", header + "server-version 9x\ntoken-lifetime 5s\n"),
                Arguments.of("user twice", settings + user + user),
                Arguments.of("user without hash", settings + "user alice\n"),
                Arguments.of("unknown scheme", settings + user.replace("pbkdf2-sha256", "pbkdf2-sha1")),
                Arguments.of("iterations zero", settings + user.replace("$" + ITERATIONS + "$", "$0$")),
                Arguments.of("short key", settings + user.replace("\n", "").substring(0, user.length() - 3) + "\n"),
                Arguments.of("salt not hex", settings + user.replace("00112233", "0011zz33")),
                Arguments.of("words after the hash", settings + user.replace("\n", " admin\n")),
                Arguments.of("unknown entry", settings + "group admins alice\n"),
                Arguments.of("list without text", settings + "resources alice\n"),
                Arguments.of("name listed twice", settings + "resources alice a\nresources alice b\n"),
                Arguments.of("permission without text", settings + "permission alice payroll read\n"),
                Arguments.of("permission key twice", settings
                        + "permission alice payroll read allow\npermission alice payroll read deny\n"),
                Arguments.of("non-ASCII text", settings + "resources alice caf\u00e9\n"),
                Arguments.of("control character", settings + "resources alice a\u0007b\n"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("malformedFiles")
    void malformedFileLeavesTheProductUninitialised(String name, String content) throws Exception {
        Path file = Files.writeString(directory.resolve("product.txt"), content, StandardCharsets.UTF_8);
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(DemoProductStatus.PRODUCT_FILE_MALFORMED, auth.JNIZorvaInit("product=" + file));
        assertCallsAreNotInitialised(auth);
    }

    @Test
    void failedInitEndsTheSessionsOfTheLastOne() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        String token = auth.getZorvaToken();
        assertEquals(DemoProductStatus.PRODUCT_FILE_UNREADABLE,
                auth.JNIZorvaInit("product=" + directory.resolve("absent.txt")));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIChkToken(token));
    }

    /**
     * The bridge calls kemloAclInit only after kemloSessInit succeeded: a session init that fails leaves the
     * access-control library on the last good file, still answering from it.
     */
    @Test
    void failedReInitLeavesAccessControlOnTheLastFile() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        String token = auth.getZorvaToken();
        Path malformed = Files.writeString(directory.resolve("malformed.txt"),
                "kemlo-demo-product 1\nserver-version 9x\n", StandardCharsets.US_ASCII);

        assertEquals(DemoProductStatus.PRODUCT_FILE_MALFORMED, auth.JNIZorvaInit("product=" + malformed));

        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIGetVersion());
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIChkToken(token));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNILogout(token));
        assertEquals(DemoProductStatus.OK, auth.JNIGetAclList("alice"));
        assertEquals("payroll, wiki", auth.getResource());
        assertEquals(DemoProductStatus.OK, auth.JNIGetPermissionList("alice", "payroll", "read"));
        assertEquals("allow all day", auth.getPermission());
    }

    @Test
    void anyOtherInitStringGoesBackToTheScript() throws Exception {
        PelnarZorvaAuth auth = initialised("15min");
        assertEquals(0, auth.JNIZorvaInit("stand-in"));
        assertEquals(0, auth.JNIAuthenticate("alice", "anything"));
        assertEquals("stand-in-token", auth.getZorvaToken());
        assertEquals(List.of("kemloSessInit", "kemloAclInit", "kemloSessLogin", "kemloSessFreeToken"),
                StandInLibraries.functionsCalled());
    }

    @Test
    void concurrentSessionsStayApart() throws Exception {
        initialised("15min");
        int threads = 8;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<String>> sessions = new ArrayList<>();
            for (int i = 0; i < threads; i++) {
                boolean asAlice = i % 2 == 0;
                sessions.add(pool.submit(() -> oneSession(asAlice ? "alice" : "bob",
                        asAlice ? ALICE_PASSWORD : BOB_PASSWORD)));
            }
            Set<String> tokens = new HashSet<>();
            for (Future<String> session : sessions) {
                tokens.add(session.get());
            }
            assertEquals(threads, tokens.size());
        } finally {
            pool.shutdownNow();
        }
    }

    /** Logs in, checks its token many times while others run, logs out; the token it had. */
    private static String oneSession(String user, String password) {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(DemoProductStatus.OK, auth.JNIAuthenticate(user, password));
        String token = auth.getZorvaToken();
        for (int i = 0; i < 500; i++) {
            assertEquals(DemoProductStatus.OK, auth.JNIChkToken(token));
            assertEquals(DemoProductStatus.OK, auth.JNIGetAclList(user));
            assertEquals(DemoProductStatus.OK, auth.JNIGetPermissionList(user, user.equals("bob") ? "wiki" : "payroll",
                    user.equals("bob") ? "edit" : "read"));
        }
        assertEquals(DemoProductStatus.OK, auth.JNILogout(token));
        assertEquals(DemoProductStatus.UNKNOWN_TOKEN, auth.JNIChkToken(token));
        return token;
    }

    private static void assertCallsAreNotInitialised(PelnarZorvaAuth auth) {
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIGetVersion());
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIAuthenticate("alice", ALICE_PASSWORD));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIChkToken("00000000000000000000000000000000"));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNILogout("00000000000000000000000000000000"));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIGetAclList("alice"));
        assertEquals(DemoProductStatus.NOT_INITIALISED, auth.JNIGetPermissionList("alice", "payroll", "read"));
        assertNull(auth.getZorvaToken());
    }

    private PelnarZorvaAuth initialised(String tokenLifetime) throws Exception {
        SecureRandom random = new SecureRandom();
        String content = String.join("\n",
                "# written by DemoProductTest",
                "kemlo-demo-product 1",
                "server-version 917",
                "token-lifetime " + tokenLifetime,
                "user alice " + entry(ALICE_PASSWORD, HexFormat.of().formatHex(random.generateSeed(16)), ITERATIONS),
                "user\tbob   " + entry(BOB_PASSWORD, HexFormat.of().formatHex(random.generateSeed(8)), 1) + "\r",
                "resources alice payroll, wiki  ",
                "resources bob wiki",
                "permission alice payroll read allow all day",
                "permission bob wiki edit " + "x".repeat(49),
                "permission bob wiki admin " + "x".repeat(50),
                "");
        Path file = Files.writeString(directory.resolve("product.txt"), content, StandardCharsets.US_ASCII);
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(DemoProductStatus.OK, auth.JNIZorvaInit("product=" + file));
        return auth;
    }

    /**
     * A user entry made here, independently of the product: PBKDF2-HMAC-SHA256 written out over the JDK's HMAC. The
     * key is 32 bytes, one HMAC block, so it is the single block T1 = U1 ^ U2 ^ ... ^ Uc.
     */
    private static String entry(String password, String saltHex, int iterations) {
        try {
            byte[] salt = HexFormat.of().parseHex(saltHex);
            byte[] passwordBytes = password.getBytes(StandardCharsets.UTF_8);
            Mac hmac = Mac.getInstance("HmacSHA256");
            hmac.init(new SecretKey() {
                private static final long serialVersionUID = 1L;

                @Override
                public String getAlgorithm() {
                    return "HmacSHA256";
                }

                @Override
                public String getFormat() {
                    return "RAW";
                }

                @Override
                public byte[] getEncoded() {
                    return passwordBytes.clone();
                }
            });
            hmac.update(salt);
            byte[] block = hmac.doFinal(new byte[] {0, 0, 0, 1});
            byte[] key = block.clone();
            for (int i = 1; i < iterations; i++) {
                block = hmac.doFinal(block);
                for (int k = 0; k < key.length; k++) key[k] ^= block[k];
            }
            return "pbkdf2-sha256$" + iterations + "$" + saltHex + "$" + HexFormat.of().formatHex(key);
        } catch (java.security.GeneralSecurityException e) {
            throw new IllegalStateException(e);
        }
    }
}
