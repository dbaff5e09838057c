package com.brivane.kalmora.Ostrevo.Base.User;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.StandInChecks;
import java.util.HexFormat;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.NullAndEmptySource;

/** How a Java String reaches the client libraries, and when it cannot. */
@ExtendWith(StandInChecks.class)
class StringArgumentTest {
    private final PelnarZorvaAuth auth = new PelnarZorvaAuth();

    @ParameterizedTest(name = "{0} arrives as {1}")
    @CsvSource({
        "plain, 706c61696e",
        "caf\u00e9, 636166c3a9",
        "a\u0000b, 61c08062",
        "\ud83d\ude00, eda0bdedb880",
        "'\u0000', c080",
    })
    void reachesTheLibraryAsModifiedUtf8(String text, String expectedHex) {
        assertEquals(0, auth.JNIZorvaInit(text));
        StandInLibraries.Call init = StandInLibraries.calls().get(0);
        assertEquals("kemloSessInit", init.function());
        assertArrayEquals(HexFormat.of().parseHex(expectedHex), init.string(0));
    }

    @ParameterizedTest
    @NullAndEmptySource
    void nullOrEmptyFailsInTheBridgeWithoutCallingALibrary(String text) {
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, auth.JNIZorvaInit(text));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
    }

    @Test
    void aLongArgumentArrivesWhole() {
        String text = "k".repeat(1 << 20);
        assertEquals(0, auth.JNIZorvaInit(text));
        assertEquals(1 << 20, StandInLibraries.calls().get(0).string(0).length);
    }
}
