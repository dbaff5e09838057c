package com.brivane.kalmora.testsupport;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.brivane.kalmora.standin.StandInLibraries;
import org.junit.jupiter.api.extension.AfterEachCallback;
import org.junit.jupiter.api.extension.BeforeEachCallback;
import org.junit.jupiter.api.extension.ExtensionContext;

/**
 * Each test starts from a reset double of the client libraries, and ends with every token and list it was handed
 * given back, and nothing given back that it never handed out. Use with {@code @ExtendWith(StandInChecks.class)}.
 */
public class StandInChecks implements BeforeEachCallback, AfterEachCallback {
    @Override
    public void beforeEach(ExtensionContext context) {
        StandInLibraries.reset();
    }

    @Override
    public void afterEach(ExtensionContext context) {
        try {
            assertEquals(0, StandInLibraries.outstandingTokens(), "tokens not given back");
            assertEquals(0, StandInLibraries.outstandingLists(), "lists not given back");
            assertEquals(0, StandInLibraries.foreignReleases(), "releases of pointers never handed out");
        } finally {
            StandInLibraries.reset();
        }
    }
}
