package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import com.brivane.kalmora.testsupport.StandInChecks;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;

/**
 * An argument longer than 2^31 - 1 bytes in modified UTF-8, which JDK 17 cuts to 2^31 - 2 bytes without a word:
 * refused by the bridge on every JDK. Needs about 4 GiB: the string (1.4 GiB of Java heap) and the JVM's characters
 * (2.1 GiB native).
 */
@ExtendWith(StandInChecks.class)
class LongArgumentTest {
    @Test
    void aTokenOf2148000000BytesIsRefusedBeforeTheLibrary() {
        String token = "\u0800".repeat(716_000_000);
        assertEquals(PelnarZorvaAuth.BRIDGE_FAILURE, new PelnarZorvaAuth().JNIChkToken(token));
        assertEquals(List.of(), StandInLibraries.functionsCalled());
    }
}
