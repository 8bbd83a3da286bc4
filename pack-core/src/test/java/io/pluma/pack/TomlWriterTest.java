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
        r.tool = new TestTool();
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
        assertEquals("# Written by test-plugin 9.9 from the test project app 1.2.3-SNAPSHOT.\n"
                + "# Built again without Testtool, from this folder: plmpack build app.toml -o ../app/app.exe\n"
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
            row("service.name", r -> service(r).name = "acmesvc", "[service]", "name = \"acmesvc\""),
            row("service.displayName", r -> service(r).displayName = "Acme", "[service]", "display_name = \"Acme\""),
            row("service.description", r -> service(r).description = "Serves", "[service]",
                "description = \"Serves\""),
            row("service.start", r -> service(r).start = "delayed", "[service]", "start = \"delayed\""),
            row("service.account", r -> service(r).account = "NT AUTHORITY\\NetworkService", "[service]",
                "account = \"NT AUTHORITY\\\\NetworkService\""),
            row("service.stopMethod", r -> service(r).stopMethod = "com.acme.Main.stop", "[service]",
                "stop_method = \"com.acme.Main.stop\""),
            row("service.stopTimeout", r -> service(r).stopTimeout = 60, "[service]", "stop_timeout = 60"),
            row("service.dependencies", r -> service(r).dependencies = Arrays.asList("Tcpip", "Dnscache"), "[service]",
                "dependencies = [\"Tcpip\", \"Dnscache\"]"),
            row("service.restartCount", r -> {
                    service(r).restartCount = 3;
                    r.service.restartDelay = 10;
                    r.service.restartReset = 86400;
                }, "[service]", "restart_on_failure = { delay = 10, count = 3, reset = 86400 }"),
            row("service.restartCount", r -> service(r).restartCount = 1, "[service]",
                "restart_on_failure = { count = 1 }"),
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

    private static ServiceSettings service(PackRequest r) {
        if (r.service == null) r.service = new ServiceSettings();
        return r.service;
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
        assertEquals("setting " + parameter, toml.origin(at + 1));
        assertEquals(line, toml.line(at + 1));
    }

    @Test
    void theVersionBlocksLinesComeFromThePom() {
        PackRequest r = project();
        r.organization = "Acme Ltd";
        TomlWriter.Toml toml = write(r);
        List<String> lines = Arrays.asList(toml.text.split("\n"));
        assertEquals("the project's version", toml.origin(lines.indexOf("file_version = \"1.2.3\"") + 1));
        assertEquals("the project's organization", toml.origin(lines.indexOf("company = \"Acme Ltd\"") + 1));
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
    void aVersionWithoutNumbersKeepsTheCompanyAndTheDescriptionBesideTheDefaultVersion() {
        PackRequest r = project();
        r.projectVersion = "RELEASE-2";
        r.organization = "Acme Ltd";
        r.description = "The Acme application";
        TomlWriter.Toml toml = write(r);
        assertTrue(toml.text.endsWith("[resources.version]\n"
                + "file_version = \"1.0\"\n"
                + "company = \"Acme Ltd\"\n"
                + "description = \"The Acme application\"\n"), toml.text);
        List<String> lines = Arrays.asList(toml.text.split("\n"));
        assertEquals("the packer's default version, as the project's version \"RELEASE-2\" starts with no number",
                toml.origin(lines.indexOf("file_version = \"1.0\"") + 1));
    }

    @Test
    void aVersionWithoutNumbersAndNoTextsWritesNoVersionBlock() {
        PackRequest r = project();
        r.projectVersion = "SNAPSHOT";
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
