package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.RecordingAuth;
import com.brivane.kalmora.testsupport.StandInChecks;
import com.brivane.kalmora.testsupport.ThrowingAuth;
import java.nio.charset.StandardCharsets;
import java.util.HexFormat;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

@ExtendWith(StandInChecks.class)
class SessionsTest {
    @Test
    void loginDeliversTheTokenOnceAndHandsTheSamePointerBack() {
        StandInLibraries.setToken(bytes("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        RecordingAuth auth = new RecordingAuth();

        assertEquals(0, auth.JNIAuthenticate("alice", "s3cret!"));

        assertEquals(List.of("0f1e2d3c4b5a69788796a5b4c3d2e1f0"), auth.tokens);
        List<StandInLibraries.Call> calls = StandInLibraries.calls();
        assertEquals(List.of("kemloSessLogin", "kemloSessFreeToken"), StandInLibraries.functionsCalled());
        assertArrayEquals(bytes("alice"), calls.get(0).string(0));
        assertArrayEquals(bytes("s3cret!"), calls.get(0).string(1));
        long issued = calls.get(0).pointer(2);
        assertNotEquals(0, issued);
        assertEquals(issued, calls.get(1).pointer(0));
    }

    @Test
    void baseClassKeepsTheToken() {
        StandInLibraries.setToken(bytes("t-1"));
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(0, auth.JNIAuthenticate("alice", "pw"));
        assertEquals("t-1", auth.getZorvaToken());
    }

    /** A refused login's token pointer, stray or null, is neither delivered nor handed back. */
    @ParameterizedTest(name = "status {0}, stray pointer {1}")
    @CsvSource({"9, false", "255, false", "-1, false", "9, true", "-1, true"})
    void refusedLoginReturnsItsStatusAndDeliversNothing(int status, boolean strayPointer) {
        StandInLibraries.setStatus("kemloSessLogin", status);
        StandInLibraries.setStrayOnRefusal(strayPointer);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(status, auth.JNIAuthenticate("alice", "wrong"));
        assertEquals(List.of(), auth.tokens);
        assertEquals(List.of("kemloSessLogin"), StandInLibraries.functionsCalled());
    }

    @Test
    void failingTokenReleaseDoesNotChangeTheResult() {
        StandInLibraries.setStatus("kemloSessFreeToken", 44);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(0, auth.JNIAuthenticate("alice", "pw"));
        assertEquals(1, auth.tokens.size());
    }

    /** A reused instance keeps the last token: a success without one must not read as this login's. */
    @Test
    void successWithoutATokenIsTheBridgesFailureAndDeliversAndHandsBackNothing() {
        StandInLibraries.setToken(null);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIAuthenticate("alice", "pw"));
        assertEquals(List.of(), auth.tokens);
        assertEquals(List.of("kemloSessLogin"), StandInLibraries.functionsCalled());
    }

    @ParameterizedTest(name = "user={0} password={1}")
    @CsvSource(value = {"NULL, pw", "'', pw", "alice, NULL", "alice, ''"}, nullValues = "NULL")
    void unconvertibleArgumentsFailInTheBridge(String user, String password) {
        RecordingAuth auth = new RecordingAuth();
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIAuthenticate(user, password));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
        assertEquals(List.of(), auth.tokens);
    }

    @ParameterizedTest(name = "{0} / {1}")
    @CsvSource({
        "ren\u00e9, pa\u0000ss, 72656ec3a9, 7061c0807373",
        "\ud801\udc37x, \u00e9\u00e9, eda081edb0b778, c3a9c3a9",
    })
    void nonAsciiUserAndPasswordArriveAsModifiedUtf8(String user, String password, String userHex, String passwordHex) {
        assertEquals(0, new PelnarZorvaAuth().JNIAuthenticate(user, password));
        StandInLibraries.Call login = StandInLibraries.calls().get(0);
        assertArrayEquals(HexFormat.of().parseHex(userHex), login.string(0));
        assertArrayEquals(HexFormat.of().parseHex(passwordHex), login.string(1));
    }

    @Test
    void throwingSetterReachesTheCallerAndTheTokenIsStillHandedBack() {
        StandInLibraries.setToken(bytes("t-9"));
        IllegalArgumentException thrown =
                assertThrows(IllegalArgumentException.class, () -> new ThrowingAuth().JNIAuthenticate("alice", "pw"));
        assertEquals("rejected t-9", thrown.getMessage());
        assertEquals(List.of("kemloSessLogin", "kemloSessFreeToken"), StandInLibraries.functionsCalled());
    }

    @ParameterizedTest
    @ValueSource(ints = {0, 17, 255, -5})
    void checkAndLogoutPassTheStatusThrough(int status) {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        StandInLibraries.setStatus("kemloSessCheck", status);
        StandInLibraries.setStatus("kemloSessLogout", status);

        assertEquals(status, auth.JNIChkToken("tok-123"));
        assertEquals(status, auth.JNILogout("tok-123"));

        List<StandInLibraries.Call> calls = StandInLibraries.calls();
        assertEquals(List.of("kemloSessCheck", "kemloSessLogout"), StandInLibraries.functionsCalled());
        assertArrayEquals(bytes("tok-123"), calls.get(0).string(0));
        assertArrayEquals(bytes("tok-123"), calls.get(1).string(0));
        assertNull(auth.getZorvaToken());
    }

    @ParameterizedTest
    @CsvSource(value = {"NULL", "''"}, nullValues = "NULL")
    void checkAndLogoutOfNoTokenFailInTheBridge(String token) {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIChkToken(token));
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNILogout(token));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
    }

    private static byte[] bytes(String ascii) {
        return ascii.getBytes(StandardCharsets.US_ASCII);
    }
}
