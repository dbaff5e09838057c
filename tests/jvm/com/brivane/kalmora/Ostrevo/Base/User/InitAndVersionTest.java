package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.RecordingAuth;
import com.brivane.kalmora.testsupport.StandInChecks;
import com.brivane.kalmora.testsupport.ThrowingAuth;
import java.nio.charset.StandardCharsets;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

@ExtendWith(StandInChecks.class)
class InitAndVersionTest {
    @Test
    void initialisesBothLibrariesWithOneCopy() {
        assertEquals(0, new PelnarZorvaAuth().JNIZorvaInit("server=auth1;port=4711"));

        List<StandInLibraries.Call> calls = StandInLibraries.calls();
        assertEquals(List.of("kemloSessInit", "kemloAclInit"), StandInLibraries.functionsCalled());
        byte[] expected = "server=auth1;port=4711".getBytes(StandardCharsets.US_ASCII);
        assertArrayEquals(expected, calls.get(0).string(0));
        assertArrayEquals(expected, calls.get(1).string(0));
        assertEquals(calls.get(0).pointer(0), calls.get(1).pointer(0));
    }

    @ParameterizedTest
    @ValueSource(ints = {7, 255, -1, Integer.MIN_VALUE})
    void failedSessionInitIsReturnedAndTheAclLibraryIsLeftAlone(int status) {
        StandInLibraries.setStatus("kemloSessInit", status);
        assertEquals(status, new PelnarZorvaAuth().JNIZorvaInit("x"));
        assertEquals(List.of("kemloSessInit"), StandInLibraries.functionsCalled());
    }

    @ParameterizedTest
    @ValueSource(ints = {3, 255, -2})
    void failedAclInitIsReturned(int status) {
        StandInLibraries.setStatus("kemloAclInit", status);
        assertEquals(status, new PelnarZorvaAuth().JNIZorvaInit("x"));
        assertEquals(List.of("kemloSessInit", "kemloAclInit"), StandInLibraries.functionsCalled());
    }

    @Test
    void versionIsDeliveredOnce() {
        StandInLibraries.setVersion(900);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(0, auth.JNIGetVersion());
        assertEquals(List.of(900), auth.versions);
    }

    @Test
    void baseClassKeepsTheVersion() {
        StandInLibraries.setVersion(-12);
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(0, auth.JNIGetVersion());
        assertEquals(-12, auth.getVersion());
    }

    @ParameterizedTest
    @ValueSource(ints = {5, 255, -9})
    void failedVersionIsReturnedWithoutDelivery(int status) {
        StandInLibraries.setStatus("kemloSessGetSrvVersion", status);
        StandInLibraries.setVersion(900);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(status, auth.JNIGetVersion());
        assertEquals(List.of(), auth.versions);
    }

    @Test
    void setterExceptionReachesTheCallerAndTheNextReceiverGetsItsOwnDelivery() {
        StandInLibraries.setVersion(900);
        IllegalStateException thrown = assertThrows(IllegalStateException.class, new ThrowingAuth()::JNIGetVersion);
        assertEquals("refused 900", thrown.getMessage());
        // The bridge keeps nothing from a call: not the method ID of the
        // class whose setter threw, nor a mark of the failure.
        RecordingAuth next = new RecordingAuth();
        assertEquals(0, next.JNIGetVersion());
        assertEquals(List.of(900), next.versions);
    }
}
