package com.tarnwheel.runtime.launcher;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class FirstRunTest {
    static int runs;

    public static class Allow implements Callable<Boolean> {
        @Override
        public Boolean call() {
            ++runs;
            return true;
        }
    }

    public static class Refuse implements Callable<Boolean> {
        @Override
        public Boolean call() {
            ++runs;
            return false;
        }
    }

    public static class Answers42 implements Callable<Object> {
        @Override
        public Object call() {
            return 42;
        }
    }

    public static class Task implements Runnable {
        @Override
        public void run() {
            ++runs;
        }
    }

    static final IllegalStateException FAILURE = new IllegalStateException("setup failed");

    public static class Fails implements Runnable {
        @Override
        public void run() {
            throw FAILURE;
        }
    }

    public static class FailsToConstruct implements Runnable {
        public FailsToConstruct() {
            throw FAILURE;
        }

        @Override
        public void run() {}
    }

    public static class NotAnAction {}

    @TempDir
    Path dir;

    private File marker;

    @BeforeEach
    void reset() {
        runs = 0;
        marker = dir.resolve(FirstRun.MARKER_NAME).toFile();
    }

    private void writeMarker(String text) throws IOException {
        Files.write(marker.toPath(), text.getBytes(StandardCharsets.UTF_8));
    }

    private boolean run() throws Exception {
        return FirstRun.run(marker, getClass().getClassLoader());
    }

    @Test
    void withoutAMarkerTheApplicationStarts() throws Exception {
        assertTrue(run());
        assertEquals(0, runs);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "empty marker | '' | true | 0 | false",
        "blank lines | '\n  \n' | true | 0 | false",
        "callable true | Allow | true | 1 | false",
        "callable false | Refuse | false | 1 | true",
        "runnable | Task | true | 1 | false",
        "blank line first | '\nTask\n' | true | 1 | false",
    })
    void theMarkersActionDecides(String name, String content, boolean start, int expectedRuns, boolean kept)
            throws Exception {
        String action = content.trim().isEmpty() ? content : content.replace(content.trim(),
                FirstRunTest.class.getName() + "$" + content.trim());
        writeMarker(action);
        assertEquals(start, run());
        assertEquals(expectedRuns, runs);
        assertEquals(kept, marker.exists());
    }

    @Test
    void theStepRunsOnceOnceItAllowedTheStart() throws Exception {
        writeMarker(Allow.class.getName());
        assertTrue(run());
        assertTrue(run());
        assertEquals(1, runs);
    }

    @Test
    void aFailingActionStopsTheStartAndKeepsTheMarker() throws Exception {
        for (Class<?> action : new Class<?>[] {Fails.class, FailsToConstruct.class}) {
            writeMarker(action.getName());
            assertSame(FAILURE, assertThrows(IllegalStateException.class, this::run), action.getName());
            assertTrue(marker.exists());
        }
    }

    @Test
    void unusableActionsAreReported() throws Exception {
        writeMarker("com.example.NoSuchAction");
        assertThrows(ClassNotFoundException.class, this::run);
        writeMarker(NotAnAction.class.getName());
        assertThrows(IllegalArgumentException.class, this::run);
        writeMarker(Answers42.class.getName());
        assertThrows(IllegalStateException.class, this::run);
        assertTrue(marker.exists());
    }

    @Test
    void theLaunchersCallLooksBesideTheArchive() throws Exception {
        // The tests load FirstRun from twlruntime.jar, as an installation does.
        File archive = new File(FirstRun.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        assertEquals("twlruntime.jar", archive.getName());
        File beside = new File(archive.getParentFile(), FirstRun.MARKER_NAME);
        assertEquals(beside, FirstRun.defaultMarker());
        Files.write(beside.toPath(), Task.class.getName().getBytes(StandardCharsets.UTF_8));
        try {
            assertTrue(FirstRun.firstRun());
            assertEquals(1, runs);
            assertFalse(beside.exists());
        } finally {
            Files.deleteIfExists(beside.toPath());
        }
    }
}
