package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.brivane.kalmora.standin.StandInLibraries;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** A receiver whose class lacks the setters: the JVM's NoSuchMethodError reaches the caller. */
class WithoutSettersTest {
    private final PelnarZorvaAuth auth = new PelnarZorvaAuth();

    @BeforeEach
    void resetStandIn() {
        StandInLibraries.reset();
    }

    @Test
    void versionWithoutSetVersion() {
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, auth::JNIGetVersion);
        assertEquals(true, thrown.getMessage().contains("setVersion"), thrown.getMessage());
        assertEquals(List.of("kemloSessGetSrvVersion"), StandInLibraries.functionsCalled());
    }

    @Test
    void loginWithoutSetZorvaTokenStillHandsTheTokenBack() {
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, () -> auth.JNIAuthenticate("alice", "pw"));
        assertEquals(true, thrown.getMessage().contains("setZorvaToken"), thrown.getMessage());
        assertEquals(List.of("kemloSessLogin", "kemloSessFreeToken"), StandInLibraries.functionsCalled());
        assertEquals(0, StandInLibraries.outstandingTokens());
    }

    @Test
    void listWithoutSetResourceIsStillFreed() {
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, () -> auth.JNIGetAclList("alice"));
        assertEquals(true, thrown.getMessage().contains("setResource"), thrown.getMessage());
        assertEquals(List.of("kemloAclGetAclList", "kemloAclFree"), StandInLibraries.functionsCalled());
        assertEquals(0, StandInLibraries.outstandingLists());
    }

    @Test
    void permissionWithoutSetPermission() {
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, () -> auth.JNIGetPermissionList("a", "b", "c"));
        assertEquals(true, thrown.getMessage().contains("setPermission"), thrown.getMessage());
        assertEquals(List.of("kemloAclGetAcl"), StandInLibraries.functionsCalled());
    }

    /** A setter is looked up only to deliver: one looked up earlier would throw NoSuchMethodError here. */
    @Test
    void methodsThatDeliverNothingLookUpNoSetter() {
        assertEquals(0, auth.JNIZorvaInit("x"));
        assertEquals(0, auth.JNIChkToken("t"));
        assertEquals(0, auth.JNILogout("t"));
        assertEquals(List.of("kemloSessInit", "kemloAclInit", "kemloSessCheck", "kemloSessLogout"),
                StandInLibraries.functionsCalled());
    }
}
