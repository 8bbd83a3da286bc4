package io.pluma.pack;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** A whole pack with a stand-in packer that writes down the command line it was given. */
class PackTest {
    @TempDir
    Path dir;
    private Path packer;
    private PackRequest request;

    @BeforeEach
    void project() throws IOException {
        packer = dir.resolve("plmpack");
        Files.write(packer, "#!/bin/sh\nprintf '%s\\n' \"$@\" >command.txt\n".getBytes(StandardCharsets.UTF_8));
        assertTrue(packer.toFile().setExecutable(true));
        request = new PackRequest();
        request.tool = new TestTool();
        request.groupId = "com.acme";
        request.artifactId = "zapp";
        request.projectVersion = "1.2.3-SNAPSHOT";
        request.name = "Acme";
        request.organization = "Acme Ltd";
        request.description = "The Acme application";
        // Name order would put the dependency first; the build tool's order is kept.
        request.jars.add(new PackRequest.Jar(jar("zapp-1.2.3-SNAPSHOT.jar", "com.acme.Main"), "com.acme"));
        request.jars.add(new PackRequest.Jar(jar("commons-lang3-3.12.0.jar", null), "org.apache.commons"));
        request.outputDirectory = dir.resolve("target/zapp");
        request.outputName = "zapp.exe";
        request.workDirectory = dir.resolve("target/pluma");
        Files.createDirectories(request.workDirectory);
    }

    private Path jar(String name, String mainClass) throws IOException {
        Manifest manifest = new Manifest();
        manifest.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
        if (mainClass != null) manifest.getMainAttributes().put(Attributes.Name.MAIN_CLASS, mainClass);
        Path jar = dir.resolve("jars").resolve(name);
        Files.createDirectories(jar.getParent());
        try (OutputStream out = new JarOutputStream(Files.newOutputStream(jar), manifest)) {
            out.flush();
        }
        return jar;
    }

    private List<String> command() throws IOException {
        return Files.readAllLines(request.workDirectory.resolve("command.txt"));
    }

    // With embedJars the jars go below the work folder and inside the executable,
    // without it into lib/ beside the executable; either way in the build tool's order.
    @ParameterizedTest(name = "embedJars {0}")
    @CsvSource({"false, --class-path-jar, target/zapp/lib", "true, --embed-jar, target/pluma/lib"})
    void aConfigFileGetsTheJarsInTheBuildToolsOrderAndTheProjectsVersionTexts(boolean embed, String option,
            String libFolder) throws Exception {
        request.configFile = Files.write(dir.resolve("app.toml"), new byte[0]);
        request.embedJars = embed;
        Packer.pack(request, packer, line -> {}, line -> {});
        Path lib = dir.resolve(libFolder);
        assertEquals(Arrays.asList("build", request.configFile.toString(),
                option, lib.resolve("zapp-1.2.3-SNAPSHOT.jar").toString(),
                option, lib.resolve("commons-lang3-3.12.0.jar").toString(),
                "--version-default", "file_version=1.2.3", "--version-default", "product_name=Acme",
                "--version-default", "company=Acme Ltd", "--version-default", "description=The Acme application",
                "-o", request.outputDirectory.resolve("zapp.exe").toString()), command());
        assertTrue(Files.isRegularFile(lib.resolve("commons-lang3-3.12.0.jar")));
        assertEquals(!embed, Files.exists(request.outputDirectory.resolve("lib")));
    }

    @Test
    void aConfigFileWithEmbeddedJarsRemovesTheLibFolderOfAnEarlierBuild() throws Exception {
        request.configFile = Files.write(dir.resolve("app.toml"), new byte[0]);
        Packer.pack(request, packer, l -> {}, l -> {});
        Path lib = request.outputDirectory.resolve("lib");
        assertTrue(Files.isRegularFile(lib.resolve("zapp-1.2.3-SNAPSHOT.jar")));
        request.embedJars = true;
        Packer.pack(request, packer, l -> {}, l -> {});
        assertFalse(Files.exists(lib));
        assertTrue(command().contains("--embed-jar"), command().toString());
        assertFalse(command().contains("--class-path-jar"), command().toString());
    }

    @Test
    void aProjectJarWithoutMainClassIsNamedWithTheSettingThatGivesOne() throws Exception {
        request.jars.set(0, new PackRequest.Jar(jar("zapp-1.2.3-SNAPSHOT.jar", null), "com.acme"));
        PackException e = assertThrows(PackException.class, () -> Packer.pack(request, packer, l -> {}, l -> {}));
        assertEquals("no main class: the manifest of zapp-1.2.3-SNAPSHOT.jar names no Main-Class; set set mainClass "
                + "to com.example.Main, or name it in the jar's manifest", e.getMessage());
        request.mainClass = "com.acme.Other";
        Packer.pack(request, packer, l -> {}, l -> {});
        assertTrue(Files.readAllLines(request.workDirectory.resolve("zapp.toml")).contains(
                "main_class = \"com.acme.Other\""));
    }

    @Test
    void embeddedJarsRemoveTheLibFolderOfAnEarlierBuild() throws Exception {
        Packer.pack(request, packer, l -> {}, l -> {});
        Path lib = request.outputDirectory.resolve("lib");
        assertTrue(Files.isRegularFile(lib.resolve("commons-lang3-3.12.0.jar")));
        request.embedJars = true;
        Packer.pack(request, packer, l -> {}, l -> {});
        assertFalse(Files.exists(lib));
        assertTrue(Files.isRegularFile(request.workDirectory.resolve("lib/zapp-1.2.3-SNAPSHOT.jar")));
        assertTrue(Files.readAllLines(request.workDirectory.resolve("zapp.toml")).contains(
                "embedded_jars = [\"lib/zapp-1.2.3-SNAPSHOT.jar\", \"lib/commons-lang3-3.12.0.jar\"]"));
    }

    @ParameterizedTest(name = "{0} -> {2}")
    @CsvSource({
        "knd, 'kind,mainClass,minVersion', kind",
        "mainclass, 'kind,mainClass,minVersion', mainClass",
        "minVerison, 'kind,mainClass,minVersion,maxVersion', minVersion",
        "embedJar, 'embedJars,icon', embedJars",
        "colour, 'kind,mainClass,icon', ",
        "x, 'kind,icon', ",
    })
    void theNearestKnownNameIsOneThatASlipExplains(String name, String known, String nearest) {
        assertEquals(nearest, Parameters.nearest(name, Arrays.asList(known.split(","))));
    }
}
