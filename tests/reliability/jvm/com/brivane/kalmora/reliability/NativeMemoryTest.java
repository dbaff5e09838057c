package com.brivane.kalmora.reliability;

import static org.junit.jupiter.api.Assertions.assertTrue;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import com.brivane.kalmora.standin.StandInLibraries;
import java.lang.management.ManagementFactory;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.management.ObjectName;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * What the JVM itself holds for the bridge, by HotSpot's Native Memory Tracking (run with
 * -XX:NativeMemoryTracking=summary): the characters of every String argument come from the JVM's heap, in its
 * "Internal" category, and must all go back to it. LeakSanitizer cannot see them, because its suppressions of the
 * JVM's own blocks cover them too.
 */
class NativeMemoryTest {
    static final int ROUNDS = 10_000;
    /** Arguments a round converts: one each for init, check, logout and list, two for login, three for permission. */
    static final int ARGUMENTS_A_ROUND = 9;

    private final PelnarZorvaAuth auth = new PelnarZorvaAuth();
    private final String text = "k".repeat(1000);

    @BeforeEach
    void quietStandIn() {
        StandInLibraries.reset();
        StandInLibraries.setRecording(false);
    }

    @AfterEach
    void resetStandIn() {
        StandInLibraries.reset();
    }

    @Test
    void everyArgumentsCharactersGoBackToTheJvm() throws Exception {
        calls(ROUNDS);
        nativeMemory("baseline");
        calls(ROUNDS);
        String diff = nativeMemory("summary.diff", "scale=KB");

        Matcher internal = Pattern.compile(
                        "Internal \\(reserved=[^\\n]*\\n\\s*\\(malloc=\\d+KB(?: ([+-]\\d+)KB)? #\\d+(?: ([+-]\\d+))?\\)")
                .matcher(diff);
        assertTrue(internal.find(), diff);
        long kilobytes = internal.group(1) == null ? 0 : Long.parseLong(internal.group(1));
        long blocks = internal.group(2) == null ? 0 : Long.parseLong(internal.group(2));
        System.out.printf("JVM's Internal memory after %d calls converting %d arguments: %+d KB, %+d blocks%n",
                ROUNDS * 6, ROUNDS * ARGUMENTS_A_ROUND, kilobytes, blocks);
        // One block kept per argument would be ROUNDS * ARGUMENTS_A_ROUND blocks, 90 MB of characters.
        assertTrue(blocks < ROUNDS / 10, "the JVM holds " + blocks + " more blocks\n" + diff);
    }

    private void calls(int rounds) {
        for (int i = 0; i < rounds; i++) {
            auth.JNIZorvaInit(text);
            auth.JNIAuthenticate(text, text);
            auth.JNIChkToken(text);
            auth.JNILogout(text);
            auth.JNIGetAclList(text);
            auth.JNIGetPermissionList(text, text, text);
        }
    }

    /** jcmd's VM.native_memory, run in this JVM. */
    private static String nativeMemory(String... arguments) throws Exception {
        return (String) ManagementFactory.getPlatformMBeanServer().invoke(
                new ObjectName("com.sun.management:type=DiagnosticCommand"), "vmNativeMemory",
                new Object[] {arguments}, new String[] {String[].class.getName()});
    }
}
