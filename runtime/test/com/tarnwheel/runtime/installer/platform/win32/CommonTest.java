package com.tarnwheel.runtime.installer.platform.win32;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class CommonTest {
    @Test
    void withoutTheHelperLibraryEveryServiceAnswersFromJava() {
        // The launcher announces natives, but none are registered in this JVM.
        Common.initFromLauncher(true);
        assertTrue(Common.isStartedByLauncher());
        assertTrue(Common.hasNatives());
        assertEquals(ProcessHandle.current().pid(), Common.getProcessId());
        assertFalse(Common.hasNatives(), "a missing native is not tried again");
        String expected = System.getenv("SystemRoot") != null ? System.getenv("SystemRoot") : System.getenv("windir");
        assertEquals(expected, Common.getWindowsDirectory());
        assertNull(Common.getHelperLibraryPath());
    }

    @Test
    void aFailedRegistrationTurnsTheNativesOff() {
        Common.initFromLauncher(true);
        Common.initFromLauncher(false);
        assertFalse(Common.hasNatives());
        assertNull(Common.getHelperLibraryPath());
        assertEquals(ProcessHandle.current().pid(), Common.getProcessId());
    }
}
