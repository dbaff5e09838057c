package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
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
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

@ExtendWith(StandInChecks.class)
class AccessControlTest {
    @Test
    void listIsDeliveredExactlyAndFreedOnceWithTheSamePointer() {
        StandInLibraries.setAclList(bytes("orders:rw;invoices:r;caf\u00e9"));
        RecordingAuth auth = new RecordingAuth();

        assertEquals(0, auth.JNIGetAclList("alice"));

        assertEquals(List.of("orders:rw;invoices:r;caf\u00e9"), auth.resources);
        List<StandInLibraries.Call> calls = StandInLibraries.calls();
        assertEquals(List.of("kemloAclGetAclList", "kemloAclFree"), StandInLibraries.functionsCalled());
        assertArrayEquals(bytes("alice"), calls.get(0).string(0));
        long handedOut = calls.get(0).pointer(1);
        assertNotEquals(0, handedOut);
        assertEquals(handedOut, calls.get(1).pointer(0));
    }

    /** A refused call's list pointer, stray or null, is neither delivered nor freed. */
    @ParameterizedTest(name = "status {0}, stray pointer {1}")
    @CsvSource({"4, false", "255, false", "-7, false", "4, true", "-7, true"})
    void failedListIsReturnedWithoutDeliveryOrFree(int status, boolean strayPointer) {
        StandInLibraries.setStatus("kemloAclGetAclList", status);
        StandInLibraries.setStrayOnRefusal(strayPointer);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(status, auth.JNIGetAclList("alice"));
        assertEquals(List.of(), auth.resources);
        assertEquals(List.of("kemloAclGetAclList"), StandInLibraries.functionsCalled());
    }

    @Test
    void successWithoutAListIsTheBridgesFailureAndDeliversAndFreesNothing() {
        StandInLibraries.setAclList(null);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIGetAclList("alice"));
        assertEquals(List.of(), auth.resources);
        assertEquals(List.of("kemloAclGetAclList"), StandInLibraries.functionsCalled());
    }

    @Test
    void throwingSetterReachesTheCallerAndTheListIsStillFreed() {
        StandInLibraries.setAclList(bytes("orders"));
        assertThrows(UnsupportedOperationException.class, () -> new ThrowingAuth().JNIGetAclList("alice"));
        assertEquals(List.of("kemloAclGetAclList", "kemloAclFree"), StandInLibraries.functionsCalled());
    }

    @Test
    void keysArriveInJavaOrderWithCapacity50() {
        RecordingAuth auth = new RecordingAuth();
        StandInLibraries.setPermission(bytes("rw"));
        assertEquals(0, auth.JNIGetPermissionList("alice", "orders", "write"));

        StandInLibraries.Call call = StandInLibraries.calls().get(0);
        assertEquals("kemloAclGetAcl", call.function());
        assertArrayEquals(bytes("alice"), call.string(0));
        assertArrayEquals(bytes("orders"), call.string(1));
        assertArrayEquals(bytes("write"), call.string(2));
        assertEquals(50, call.capacity());
        assertEquals(List.of("rw"), auth.permissions);
    }

    @Test
    void baseClassKeepsTheListAndThePermission() {
        StandInLibraries.setAclList(bytes("orders"));
        StandInLibraries.setPermission(bytes("r"));
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        assertEquals(0, auth.JNIGetAclList("alice"));
        assertEquals(0, auth.JNIGetPermissionList("alice", "orders", "read"));
        assertEquals("orders", auth.getResource());
        assertEquals("r", auth.getPermission());
    }

    /** Without a NUL in the buffer nothing is delivered, and the success is the bridge's failure. */
    @ParameterizedTest(name = "{0} bytes written")
    @CsvSource({"49, true", "0, true", "50, false"})
    void permissionIsDeliveredOnlyWhenItEndsInsideTheBuffer(int length, boolean delivered) {
        String text = "p".repeat(length);
        StandInLibraries.setPermission(bytes(text));
        RecordingAuth auth = new RecordingAuth();
        assertEquals(delivered ? 0 : PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIGetPermissionList("alice", "orders", "write"));
        assertEquals(delivered ? List.of(text) : List.of(), auth.permissions);
    }

    @ParameterizedTest
    @ValueSource(ints = {8, 255, -3})
    void failedPermissionIsReturnedWithoutDelivery(int status) {
        StandInLibraries.setStatus("kemloAclGetAcl", status);
        RecordingAuth auth = new RecordingAuth();
        assertEquals(status, auth.JNIGetPermissionList("alice", "orders", "write"));
        assertEquals(List.of(), auth.permissions);
    }

    @ParameterizedTest(name = "{0} / {1} / {2}")
    @CsvSource(
            value = {"NULL, b, c", "'', b, c", "a, NULL, c", "a, '', c", "a, b, NULL", "a, b, ''"},
            nullValues = "NULL")
    void unconvertibleKeyFailsInTheBridge(String first, String second, String third) {
        RecordingAuth auth = new RecordingAuth();
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIGetPermissionList(first, second, third));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
        assertEquals(List.of(), auth.permissions);
    }

    @ParameterizedTest
    @CsvSource(value = {"NULL", "''"}, nullValues = "NULL")
    void unconvertibleNameFailsInTheBridge(String name) {
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, new RecordingAuth().JNIGetAclList(name));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
    }

    @Test
    void throwingPermissionSetterReachesTheCaller() {
        StandInLibraries.setPermission(bytes("rw"));
        AssertionError thrown =
                assertThrows(AssertionError.class, () -> new ThrowingAuth().JNIGetPermissionList("a", "b", "c"));
        assertEquals("rw", thrown.getMessage());
    }

    private static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }
}
