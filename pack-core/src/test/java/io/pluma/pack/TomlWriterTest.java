package io.pluma.pack;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

class TomlWriterTest {
    private static final Path WORK = Paths.get("/project/target/pluma");
    private static final List<String> JARS = Arrays.asList("lib/app-1.2.3-SNAPSHOT.jar", "lib/dep-1.0.jar");

    /** A project as the POM gives it, with no parameter set. */
    private static PackRequest project() {
        PackRequest r = new PackRequest();
        r.groupId = "com.acme";
        r.artifactId = "app";
        r.projectVersion = "1.2.3-SNAPSHOT";
        r.name = "Acme App";
        r.workDirectory = WORK;
        return r;
    }

    private static TomlWriter.Toml write(PackRequest r) {
        return TomlWriter.write(r, JARS, "9.9", "plmpack build app.toml -o ../app/app.exe");
    }

    @Test
    void aProjectWithoutParametersGivesNameClassPathAndVersionBlock() {
        PackRequest r = project();
        r.organization = "Acme Ltd";
        r.description = "  The Acme\n    application  ";
        assertEquals("# Written by pluma-maven-plugin 9.9 from the POM of com.acme:app:1.2.3-SNAPSHOT.\n"
                + "# Built again without Maven, from this folder: plmpack build app.toml -o ../app/app.exe\n"
                + "\n"
                + "[application]\n"
                + "name = \"Acme App\"\n"
                + "class_path = [\"lib/app-1.2.3-SNAPSHOT.jar\", \"lib/dep-1.0.jar\"]\n"
                + "\n"
                + "[resources.version]\n"
                + "file_version = \"1.2.3\"\n"
                + "company = \"Acme Ltd\"\n"
                + "description = \"The Acme application\"\n",
                write(r).text);
    }

    static Stream<Arguments> parameters() {
        return Stream.of(
            row("mainClass", r -> r.mainClass = "com.acme.Main", "[application]", "main_class = \"com.acme.Main\""),
            row("kind", r -> r.kind = "console", "[application]", "kind = \"console\""),
            row("vmOptions", r -> r.vmOptions = Arrays.asList("-Xmx1g", "-Dtitle=Two words"), "[application]",
                "vm_options = [\"-Xmx1g\", \"-Dtitle=Two words\"]"),
            row("arguments", r -> r.arguments = Collections.singletonList("--x"), "[application]", "arguments = [\"--x\"]"),
            row("workingDirectory", r -> r.workingDirectory = ".", "[application]", "working_directory = \".\""),
            row("vmoptionsFile", r -> r.vmoptionsFile = true, "[application]", "vmoptions_file = true"),
            row("singleInstance", r -> r.singleInstance = false, "[application]", "single_instance = false"),
            row("minVersion", r -> r.minVersion = "11", "[java]", "min_version = \"11\""),
            row("maxVersion", r -> r.maxVersion = "21", "[java]", "max_version = \"21\""),
            row("search", r -> r.search = Arrays.asList(SearchEntry.of("bundled", "jre"),
                    SearchEntry.of("folder", "C:\\Java\\jdk-17"), SearchEntry.of("env", "JAVA_HOME"),
                    SearchEntry.of("vendors", null), SearchEntry.of("registry", null), SearchEntry.of("path", null)),
                "[java]", "search = [{ bundled = \"jre\" }, { folder = \"C:\\\\Java\\\\jdk-17\" }, "
                    + "{ env = \"JAVA_HOME\" }, \"vendors\", \"registry\", \"path\"]"),
            row("jdkRequired", r -> r.jdkRequired = true, "[java]", "jdk_required = true"),
            row("allowPrerelease", r -> r.allowPrerelease = true, "[java]", "allow_prerelease = true"),
            row("downloadUrl", r -> r.downloadUrl = "https://example.com/", "[java]",
                "download_url = \"https://example.com/\""),
            row("icon", r -> r.icon = Paths.get("/project/src/app.ico"), "[resources]", "icon = \"../../src/app.ico\""),
            row("splash", r -> r.splash = WORK.resolve("splash.png"), "[resources]", "splash = \"splash.png\""),
            row("executionLevel", r -> r.executionLevel = "requireAdministrator", "[resources]",
                "execution_level = \"requireAdministrator\""),
            row("dpiAware", r -> r.dpiAware = "true", "[resources]", "dpi_aware = true"),
            row("dpiAware", r -> r.dpiAware = "permonitorv2", "[resources]", "dpi_aware = \"permonitorv2\""),
            row("embedJars", r -> r.embedJars = true, "[application]",
                "embedded_jars = [\"lib/app-1.2.3-SNAPSHOT.jar\", \"lib/dep-1.0.jar\"]"));
    }

    private static Arguments row(String parameter, Consumer<PackRequest> set, String table, String line) {
        return Arguments.of(parameter, set, table, line);
    }

    @ParameterizedTest(name = "{0}: {3}")
    @MethodSource("parameters")
    void eachParameterWritesItsKeyInItsTable(String parameter, Consumer<PackRequest> set, String table, String line) {
        PackRequest r = project();
        set.accept(r);
        TomlWriter.Toml toml = write(r);
        List<String> lines = Arrays.asList(toml.text.split("\n"));
        int at = lines.indexOf(line);
        assertTrue(at >= 0, "no line " + line + " in\n" + toml.text);
        int header = at;
        while (!lines.get(header).startsWith("[")) header--;
        assertEquals(table, lines.get(header));
        assertEquals("the parameter <" + parameter + ">", toml.origin(at + 1));
        assertEquals(line, toml.line(at + 1));
    }

    @Test
    void theVersionBlocksLinesComeFromThePom() {
        PackRequest r = project();
        r.organization = "Acme Ltd";
        TomlWriter.Toml toml = write(r);
        List<String> lines = Arrays.asList(toml.text.split("\n"));
        assertEquals("the POM's project.version", toml.origin(lines.indexOf("file_version = \"1.2.3\"") + 1));
        assertEquals("the POM's project.organization.name", toml.origin(lines.indexOf("company = \"Acme Ltd\"") + 1));
        assertNull(toml.origin(1));
        assertNull(toml.origin(lines.indexOf("[application]") + 1));
    }

    @ParameterizedTest(name = "{0} -> {1}")
    @CsvSource({
        "'1.2.3-SNAPSHOT', '1.2.3'",
        "'2', '2'",
        "'1.0-beta-2', '1.0'",
        "'1.2.3.4.5', '1.2.3.4'",
        "'10.20.30.40-rc1', '10.20.30.40'",
        "'2026.01', '2026.01'",
        "'SNAPSHOT', ",
        "'v1.2', ",
    })
    void theVersionBlockTakesTheLeadingNumbers(String projectVersion, String numbers) {
        assertEquals(numbers, TomlWriter.versionNumbers(projectVersion));
    }

    @Test
    void aVersionWithoutNumbersWritesNoVersionBlock() {
        PackRequest r = project();
        r.projectVersion = "SNAPSHOT";
        r.organization = "Acme Ltd";
        assertTrue(!write(r).text.contains("[resources.version]"), write(r).text);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a \"quoted\" name      | \"a \\\"quoted\\\" name\"",
        "C:\\Program Files      | \"C:\\\\Program Files\"",
        "Grüße, 日本             | \"Grüße, 日本\"",
    })
    void textsAreBasicStringsWithEscapes(String text, String written) {
        assertEquals(written, TomlWriter.string(text));
    }

    @Test
    void controlCharactersAreEscaped() {
        assertEquals("\"a\\tb\\nc\\u0001\\u007F\"", TomlWriter.string("a\tb\nc\u0001\u007f"));
    }
}
