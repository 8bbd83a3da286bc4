package io.pluma.pack;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class PackerTest {
    private static PackRequest.Jar jar(String groupId, String path) {
        return new PackRequest.Jar(Paths.get(path), groupId);
    }

    @Test
    void libNamesAreFileNamesWithTheGroupInFrontOfARepeatedOne() {
        List<String> names = Packer.libNames(Arrays.asList(jar("com.acme", "/t/app-1.jar"),
                jar("org.a", "/m2/org/a/util/1/util-1.jar"), jar("org.b", "/m2/org/b/util/1/util-1.jar"),
                jar("org.b", "/other/util-1.jar")));
        assertEquals(Arrays.asList("app-1.jar", "util-1.jar", "org.b-util-1.jar", "org.b-2-util-1.jar"), names);
    }

    @Test
    void copiedJarsReplaceTheEarlierContentsOfLib(@TempDir Path dir) throws Exception {
        Path lib = dir.resolve("lib");
        Files.createDirectories(lib);
        Files.write(lib.resolve("old-0.9.jar"), new byte[] {1});
        Files.write(lib.resolve("notes.txt"), new byte[] {2});
        Path a = Files.write(dir.resolve("a-1.jar"), new byte[] {3});
        Path b = Files.write(dir.resolve("b-2.jar"), new byte[] {4});
        List<String> entries = Packer.copyJars(
                Arrays.asList(new PackRequest.Jar(a, "g"), new PackRequest.Jar(b, "g")), lib);
        assertEquals(Arrays.asList("lib/a-1.jar", "lib/b-2.jar"), entries);
        String[] left = lib.toFile().list();
        Arrays.sort(left);
        assertEquals(Arrays.asList("a-1.jar", "b-2.jar", "notes.txt"), Arrays.asList(left));
    }

    @Test
    void aRefusalShowsTheGeneratedLineAndTheParameterBehindIt() {
        PackRequest r = new PackRequest();
        r.tool = new TestTool();
        r.groupId = "g";
        r.artifactId = "app";
        r.projectVersion = "1";
        r.name = "App";
        r.kind = "windows";
        TomlWriter.Toml toml = TomlWriter.write(r, Collections.singletonList("lib/app-1.jar"), "1", "x");
        Path file = Paths.get("/p/target/pluma/app.toml");
        int line = Arrays.asList(toml.text.split("\n")).indexOf("kind = \"windows\"") + 1;
        String packerLine = "plmpack: " + file + ": line " + line + ": kind must be \"gui\" or \"console\"";
        String message = Packer.refusal(new Packer.Output(1, Collections.emptyList(),
                Collections.singletonList(packerLine)), file, toml);
        assertEquals("plmpack refused to pack the application:\n" + packerLine + "\n  line " + line
                + ": kind = \"windows\"\n  written from setting kind", message);
    }

    @Test
    void aRefusalAboutAnotherFileIsPassedOnAsItIs() {
        String packerLine = "plmpack: /p/src/app.ico: not an icon file";
        assertEquals("plmpack refused to pack the application:\n" + packerLine,
                Packer.refusal(new Packer.Output(1, Collections.emptyList(), Collections.singletonList(packerLine)),
                        Paths.get("/p/target/pluma/app.toml"), null));
        assertEquals("plmpack refused to pack the application: it ended with exit code 3",
                Packer.refusal(new Packer.Output(3, Collections.emptyList(), Collections.emptyList()), null, null));
    }

    @ParameterizedTest(name = "{0} {1} -> {2}")
    @CsvSource({
        "Linux, amd64, linux-x64",
        "Linux, x86_64, linux-x64",
        "Windows 11, amd64, windows-x64",
        "Windows Server 2022, amd64, windows-x64",
        "Linux, aarch64, ",
        "Mac OS X, x86_64, ",
        "Windows 10, x86, ",
        "FreeBSD, amd64, ",
    })
    void thePluginCarriesAPackerForLinuxAndWindowsOnX64(String os, String arch, String platform) {
        assertEquals(platform, PackerTools.platform(os, arch));
    }

    @Test
    void onAnotherSystemTheMessageNamesTheParameterForAPackerBuiltThere(@TempDir Path dir) {
        PackException e = assertThrows(PackException.class,
                () -> PackerTools.prepare(new TestTool(), dir, null, "Mac OS X", "aarch64"));
        assertTrue(e.getMessage().startsWith("test-plugin carries plmpack for Linux x64 and Windows x64, not for "
                + "Mac OS X aarch64: build plmpack on this system and name it with set plmpackExecutable to PATH, "),
                e.getMessage());
        assertEquals(0, dir.toFile().list().length);
    }

    @Test
    void aNamedPackerIsUsedAsItIs(@TempDir Path dir) throws IOException, PackException {
        Path packer = Files.write(dir.resolve("plmpack"), new byte[] {0});
        assertEquals(packer, PackerTools.prepare(new TestTool(), dir.resolve("work"), packer, "Mac OS X", "aarch64"));
        PackException e = assertThrows(PackException.class,
                () -> PackerTools.prepare(new TestTool(), dir, dir.resolve("missing"), "Linux", "amd64"));
        assertTrue(e.getMessage().startsWith("plmpackExecutable names "), e.getMessage());
        assertNull(dir.resolve("work").toFile().list());
    }
}
