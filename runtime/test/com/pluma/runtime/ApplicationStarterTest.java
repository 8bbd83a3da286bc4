package com.pluma.runtime;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class ApplicationStarterTest {
    /** The application: records its arguments, prints, throws on request. */
    public static class App {
        static String[] received;

        public static void main(String[] args) {
            received = args;
            System.out.println("out:" + String.join(",", args));
            System.err.println("err:" + String.join(",", args));
            if (args.length > 0 && args[0].equals("fail")) throw FAILURE;
        }
    }

    static final IllegalStateException FAILURE = new IllegalStateException("application failed");

    static class HiddenApp {
        static boolean ran;

        public static void main(String[] args) {
            ran = true;
        }
    }

    public static class InstanceMain {
        public void main(String[] args) {}
    }

    @FunctionalInterface
    interface Entry {
        void main(String[] args) throws Throwable;
    }

    @TempDir
    Path dir;

    private PrintStream savedOut;
    private PrintStream savedErr;

    @BeforeEach
    void saveStreams() {
        savedOut = System.out;
        savedErr = System.err;
        App.received = null;
    }

    @AfterEach
    void restoreStreams() {
        if (System.out != savedOut) System.out.close();
        if (System.err != savedErr) System.err.close();
        System.setOut(savedOut);
        System.setErr(savedErr);
    }

    private String[] launch(String err, String out, boolean append, String... appArgs) {
        String[] fixed = {"true", App.class.getName(), err, out, Boolean.toString(append),
            dir.resolve("app.exe").toString()};
        String[] all = Arrays.copyOf(fixed, fixed.length + appArgs.length);
        System.arraycopy(appArgs, 0, all, fixed.length, appArgs.length);
        return all;
    }

    private String read(Path file) throws IOException {
        return new String(Files.readAllBytes(file), Charset.defaultCharset());
    }

    static Stream<Arguments> entries() {
        return Stream.of(
                Arguments.of("pluma", (Entry) com.pluma.runtime.WinLauncher::main),
                Arguments.of("tarnwheel", (Entry) com.tarnwheel.runtime.launcher.WinLauncher::main));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("entries")
    void theApplicationGetsTheArgumentsAfterTheFixedOnes(String product, Entry entry) throws Throwable {
        String[] appArgs = {"-open", "file with blanks.txt", "", "\u00e9\u4e2d\ud83d\ude00", "-Dx=y"};
        entry.main(launch("", "", false, appArgs));
        assertArrayEquals(appArgs, App.received);
        LaunchArguments current = LaunchArguments.current();
        assertTrue(current.isGui());
        assertEquals(App.class.getName(), current.getMainClass());
        assertEquals(dir.resolve("app.exe").toString(), current.getProgramPath());
    }

    @Test
    void theApplicationsExceptionLeavesUnchanged() {
        Throwable thrown = assertThrows(Throwable.class, () -> ApplicationStarter.start(launch("", "", false, "fail")));
        assertSame(FAILURE, thrown);
    }

    @Test
    void missingOrUnusableMainClassesFail() {
        String[] missing = launch("", "", false);
        missing[1] = "com.example.Missing";
        assertThrows(ClassNotFoundException.class, () -> ApplicationStarter.start(missing));
        String[] instance = launch("", "", false);
        instance[1] = InstanceMain.class.getName();
        assertThrows(NoSuchMethodException.class, () -> ApplicationStarter.start(instance));
    }

    @Test
    void aMainClassNeedNotBePublic() throws Throwable {
        String[] args = launch("", "", false);
        args[1] = HiddenApp.class.getName();
        ApplicationStarter.start(args);
        assertTrue(HiddenApp.ran);
    }

    @Test
    void incompleteLauncherArgumentsAreRefused() {
        assertThrows(IllegalArgumentException.class, () -> LaunchArguments.parse(new String[] {"true", "A", "", ""}));
        assertThrows(IllegalArgumentException.class, () -> LaunchArguments.parse(null));
        assertThrows(IllegalArgumentException.class,
                () -> LaunchArguments.parse(new String[] {"false", "", "", "", "false", "p"}));
    }

    @Test
    void outputGoesToTheNamedFiles() throws Throwable {
        Path err = dir.resolve("logs/error.log");
        Path out = dir.resolve("output.log");
        ApplicationStarter.start(launch(err.toString(), out.toString(), false, "a"));
        System.out.flush();
        System.err.flush();
        assertEquals("out:a" + System.lineSeparator(), read(out));
        assertEquals("err:a" + System.lineSeparator(), read(err));
    }

    @Test
    void theFifthArgumentChoosesAppendOrReplace() throws Throwable {
        Path out = dir.resolve("output.log");
        Files.write(out, "old\n".getBytes(Charset.defaultCharset()));
        ApplicationStarter.start(launch("", out.toString(), true, "a"));
        restoreStreams();
        assertEquals("old\nout:a" + System.lineSeparator(), read(out));
        ApplicationStarter.start(launch("", out.toString(), false, "b"));
        restoreStreams();
        assertEquals("out:b" + System.lineSeparator(), read(out));
    }

    @Test
    void oneFileForBothStreamsKeepsBoth() throws Throwable {
        Path log = dir.resolve("all.log");
        ApplicationStarter.start(launch(log.toString(), log.toString(), false, "x"));
        restoreStreams();
        String text = read(log);
        assertTrue(text.contains("out:x") && text.contains("err:x"), text);
    }

    @Test
    void referencesAreResolvedFromPropertiesRelativeToTheProgram() throws Throwable {
        System.setProperty("starter.test.logdir", "resolved");
        try {
            ApplicationStarter.start(launch("${starter.test.logdir}/error.log", "", false, "r"));
            restoreStreams();
            assertEquals("err:r" + System.lineSeparator(), read(dir.resolve("resolved/error.log")));
        } finally {
            System.clearProperty("starter.test.logdir");
        }
    }

    @Test
    void anUnresolvedReferenceLeavesTheStreamAlone() throws Throwable {
        ApplicationStarter.start(launch("${starter.test.undefined}/error.log", "", false, "u"));
        assertSame(savedErr, System.err);
        assertEquals("u", App.received[0]);
    }

    @Test
    void anUnwritableFileLeavesTheStreamAlone() throws Throwable {
        Path blocker = dir.resolve("blocker");
        Files.write(blocker, new byte[0]);
        ApplicationStarter.start(launch(blocker.resolve("error.log").toString(), "", false, "w"));
        assertSame(savedErr, System.err);
        assertEquals("w", App.received[0]);
    }

    /** The classes a fresh JVM loads when it runs the launcher class with these launcher arguments. */
    private List<String> classesLoadedByTheEntry(String err, String out) throws Exception {
        String runtime = new File(WinLauncher.class.getProtectionDomain().getCodeSource().getLocation().toURI())
                .getPath();
        String tests = new File(App.class.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
        List<String> command = new ArrayList<>(Arrays.asList(
                System.getProperty("java.home") + File.separator + "bin" + File.separator + "java",
                "-Xlog:class+load=info:file=" + dir.resolve("classes.txt"),
                "-cp", runtime + File.pathSeparator + tests, WinLauncher.class.getName()));
        command.addAll(Arrays.asList(launch(err, out, false, "child")));
        Process child = new ProcessBuilder(command).redirectErrorStream(true)
                .redirectOutput(dir.resolve("child.txt").toFile()).start();
        assertEquals(0, child.waitFor(), read(dir.resolve("child.txt")));
        assertTrue(read(dir.resolve("child.txt")).contains("err:child"));
        List<String> names = new ArrayList<>();
        for (String line : Files.readAllLines(dir.resolve("classes.txt"))) {
            int start = line.indexOf("[class,load] ");
            if (start < 0) continue;
            int end = line.indexOf(' ', start + 13);
            names.add(line.substring(start + 13, end < 0 ? line.length() : end));
        }
        return names;
    }

    @Test
    void withoutOutputFilesTheEntryLoadsNoRedirectionNoPatternAndNoEnvironment() throws Exception {
        List<String> plain = classesLoadedByTheEntry("", "");
        assertTrue(plain.contains(App.class.getName()), plain.toString());
        for (String unwanted : new String[] {OutputRedirect.class.getName(), "java.util.regex.Pattern",
                "java.lang.ProcessEnvironment"}) {
            assertFalse(plain.contains(unwanted), unwanted);
        }
        // The same run with an output file does load the redirection: the list above is the real one.
        List<String> redirected = classesLoadedByTheEntry("", dir.resolve("o.log").toString());
        assertTrue(redirected.contains(OutputRedirect.class.getName()), redirected.toString());
    }
}
